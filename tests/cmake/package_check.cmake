# Makes the Debian package of a finished build and checks it as a user would meet it: unpacked
# into a throwaway folder (dpkg-deb -x), it holds exactly the expected files under /usr, its
# programs run from there, its control fields name the dependencies, and the distribution's
# checkers accept it: lintian (no error), hardening-check on both programs,
# desktop-file-validate on the desktop entry and appstreamcli on the metainfo.
#   cmake -DBUILD_DIR=... -DWORK=<throwaway folder> -DVERSION=... -DIMAGE=<small image>
#         -DAPPSTREAM_ID=... -DRESOURCES_FROM_BINDIR=... -P package_check.cmake
foreach(var BUILD_DIR WORK VERSION IMAGE APPSTREAM_ID RESOURCES_FROM_BINDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_check.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)

# Runs a command; fails with its output unless it exits with 0. Sets <out_var> to the output.
function(run out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: exit ${status}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

foreach(tool dpkg dpkg-deb lintian hardening-check desktop-file-validate appstreamcli)
  string(MAKE_C_IDENTIFIER "${tool}" id)
  find_program(${id}_exe ${tool})
  if(NOT ${id}_exe)
    message(FATAL_ERROR "${tool} not found: scripts/install-deps.sh installs it")
  endif()
endforeach()
cmake_path(GET CMAKE_COMMAND PARENT_PATH cmake_bin)  # cpack is beside cmake

# -- The package -----------------------------------------------------------------------------------

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
run(out "${cmake_bin}/cpack" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB -B "${WORK}")
run(arch ${dpkg_exe} --print-architecture)
string(STRIP "${arch}" arch)
set(deb "${WORK}/pelmora_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${WORK}/*.deb")
  message(FATAL_ERROR "cpack made ${made}, not ${deb}:\n${out}")
endif()

# The files, unpacked as dpkg would install them.
set(root "${WORK}/root")
run(out ${dpkg_deb_exe} -x "${deb}" "${root}")
pelmora_installed_files(files OFF ${APPSTREAM_ID})
list(TRANSFORM files PREPEND "usr/")
pelmora_compare_file_list("${root}" "${files}" "The package's files")

# The control fields: the libraries from dpkg-shlibdeps, the system's Lato, the dialogs.
foreach(field Package Version Architecture Depends Recommends Section)
  run(value ${dpkg_deb_exe} --field "${deb}" ${field})
  string(STRIP "${value}" ${field})
endforeach()
if(NOT Package STREQUAL "pelmora" OR NOT Version STREQUAL VERSION OR NOT Architecture STREQUAL arch
   OR NOT Section STREQUAL "graphics")
  message(FATAL_ERROR "Control fields: ${Package} ${Version} ${Architecture} ${Section}")
endif()
foreach(dependency "libc6 \\(>= " "libcurl4 \\(>= " "libglfw3 \\(>= " "libtiff6 \\(>= " "libimagequant0 \\(>= " "fonts-lato")
  if(NOT Depends MATCHES "(^|, )${dependency}")
    message(FATAL_ERROR "Depends lacks ${dependency}: ${Depends}")
  endif()
endforeach()
if(NOT Recommends STREQUAL "zenity | kdialog, xdg-utils")
  message(FATAL_ERROR "Recommends: ${Recommends}")
endif()

# The desktop entry starts the packaged program; Lato is a relative link to Debian's file; the
# folder the program computes from its own holds the resources.
file(READ "${root}/usr/share/applications/pelmora.desktop" entry)
if(NOT entry MATCHES "\nExec=/usr/bin/pelmora %f\n")
  message(FATAL_ERROR "The desktop entry does not start /usr/bin/pelmora:\n${entry}")
endif()
set(fonts usr/share/pelmora/Resources/fonts)
file(READ_SYMLINK "${root}/${fonts}/Lato-Semibold.ttf" lato)
cmake_path(ABSOLUTE_PATH lato BASE_DIRECTORY "/${fonts}" NORMALIZE OUTPUT_VARIABLE lato_installed)
if(IS_ABSOLUTE "${lato}" OR NOT EXISTS "${lato_installed}")
  message(FATAL_ERROR "Lato links to \"${lato}\", which is not a relative link to an existing file")
endif()
cmake_path(APPEND root usr bin ${RESOURCES_FROM_BINDIR} OUTPUT_VARIABLE resources)
cmake_path(NORMAL_PATH resources)
foreach(file eula.txt licenses.txt fonts/Oxanium-Medium.ttf)
  if(NOT EXISTS "${resources}/${file}")
    message(FATAL_ERROR "The packaged program looks for ${file} in ${resources}, where it is not")
  endif()
endforeach()

# The programs run from the unpacked folder.
run(out "${root}/usr/bin/pelmora" --version)
if(NOT out MATCHES "^Pelmora ${VERSION} ")
  message(FATAL_ERROR "pelmora --version: ${out}")
endif()
execute_process(COMMAND "${root}/usr/bin/pelmora-trace" --color FFFFFF -o - "${IMAGE}"
                RESULT_VARIABLE status OUTPUT_VARIABLE svg ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT svg MATCHES "<svg[^>]*>.*<path ")
  message(FATAL_ERROR "pelmora-trace from the package: exit ${status}, stderr \"${err}\"")
endif()

# -- The distribution's checks ---------------------------------------------------------------------

# Control-flow protection is compiled in (-fcf-protection), but Debian 12's C start files
# (Scrt1.o, crti.o of libc6-dev) carry no IBT/SHSTK property, so the linker marks no program of
# this distribution with it: hardening-check is told not to ask.
run(out ${hardening_check_exe} --nocfprotection "${root}/usr/bin/pelmora" "${root}/usr/bin/pelmora-trace")
message(STATUS "hardening-check:\n${out}")
run(out ${desktop_file_validate_exe} "${root}/usr/share/applications/pelmora.desktop")
run(out ${appstreamcli_exe} validate --no-net --pedantic "${root}/usr/share/metainfo/${APPSTREAM_ID}.metainfo.xml")
message(STATUS "appstreamcli validate --no-net --pedantic:\n${out}")
run(out ${lintian_exe} --fail-on error --info --display-info --pedantic "${deb}")
message(STATUS "lintian:\n${out}")

file(REMOVE_RECURSE "${WORK}")
list(LENGTH files count)
message(STATUS "pelmora_${VERSION}_${arch}.deb: the ${count} expected files, both programs run, the checks pass")
