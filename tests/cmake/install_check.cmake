# Installs a finished build into a fresh prefix and checks what came out: exactly the expected
# files, the resources where the installed program looks for them, and programs that run from
# there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DHEADLESS=ON|OFF -DIMAGE=<small image>
#         -DAPPSTREAM_ID=... -DRESOURCES_FROM_BINDIR=... -P install_check.cmake
foreach(var BUILD_DIR PREFIX IMAGE APPSTREAM_ID RESOURCES_FROM_BINDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_check.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)
pelmora_installed_files(expected "${HEADLESS}" ${APPSTREAM_ID})

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()
pelmora_compare_file_list("${PREFIX}" "${expected}" "Installed files")

if(NOT HEADLESS)
  file(READ "${PREFIX}/share/applications/pelmora.desktop" entry)
  if(NOT entry MATCHES "\nExec=${PREFIX}/bin/pelmora %f\n")
    message(FATAL_ERROR "The desktop entry does not start the installed program:\n${entry}")
  endif()
  # The folder the program computes from its own (identity's relative path) holds the resources,
  # and the fonts are there to read (Lato through its link to the system's file).
  cmake_path(APPEND PREFIX bin ${RESOURCES_FROM_BINDIR} OUTPUT_VARIABLE resources)
  cmake_path(NORMAL_PATH resources)
  foreach(file eula.txt licenses.txt fonts/Lato-Semibold.ttf fonts/Oxanium-Medium.ttf)
    file(SIZE "${resources}/${file}" size)  # follows links; fails on a missing or broken one
    if(size EQUAL 0)
      message(FATAL_ERROR "The installed program cannot read ${resources}/${file}")
    endif()
  endforeach()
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
list(LENGTH expected count)
message(STATUS "Installed the ${count} expected files; both programs run from the prefix")
