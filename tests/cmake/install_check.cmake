# Installs a finished build into a fresh prefix and checks what came out: exactly the expected
# files, and programs that run from there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DHEADLESS=ON|OFF -DIMAGE=<small image> -P install_check.cmake
foreach(var BUILD_DIR PREFIX IMAGE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_check.cmake needs -D${var}=...")
  endif()
endforeach()

set(expected
  bin/pelmora
  bin/pelmora-trace
  share/man/man1/pelmora-trace.1)
if(NOT HEADLESS)
  list(APPEND expected
    Resources/eula.txt
    Resources/fonts/Lato-Semibold.ttf
    Resources/fonts/Oxanium-Medium.ttf
    Resources/licenses.txt
    share/applications/pelmora.desktop)
  foreach(size 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/pelmora.png)
  endforeach()
endif()
list(SORT expected)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  message(FATAL_ERROR "Installed files differ from the expected list.\n"
                      "  not expected: ${extra}\n  missing: ${missing}")
endif()

if(NOT HEADLESS)
  file(READ "${PREFIX}/share/applications/pelmora.desktop" entry)
  if(NOT entry MATCHES "\nExec=${PREFIX}/bin/pelmora %f\n")
    message(FATAL_ERROR "The desktop entry does not start the installed program:\n${entry}")
  endif()
endif()

execute_process(COMMAND "${PREFIX}/bin/pelmora" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Pelmora [0-9]+\\.[0-9]+\\.[0-9]+")
  message(FATAL_ERROR "Installed pelmora --version: exit ${status}, output \"${out}${err}\"")
endif()

execute_process(COMMAND "${PREFIX}/bin/pelmora-trace" --color FFFFFF -o - "${IMAGE}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "<svg[^>]*>.*<path ")
  message(FATAL_ERROR "Installed pelmora-trace: exit ${status}, stderr \"${err}\"")
endif()
file(REMOVE_RECURSE "${PREFIX}")
list(LENGTH installed count)
message(STATUS "Installed the ${count} expected files; both programs run from the prefix")
