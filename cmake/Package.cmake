# The Debian package, made by CPack from the install rules: `cpack -G DEB` in the build folder
# writes pelmora_<version>_<arch>.deb. The programs are installed under /usr (bin,
# share/man, share/pelmora/Resources, share/applications, share/icons, share/metainfo,
# share/doc/pelmora). The maintainer is the one of the changelog's first entry
# (cmake/Changelog.cmake).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${PELMORA_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${PELMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trace bitmap images into vector paths")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install rules write the installation prefix into the desktop entry: CPack must install
# with the prefix /usr under DESTDIR, not into a prefix inside its staging folder.
set(CPACK_SET_DESTDIR ON)
# The programs are stripped as Debian's dh_strip strips them: symbols, and the sections that
# only name the compilers (cmake/StripPrograms.cmake runs on the staged files).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripPrograms.cmake)
set(CPACK_PELMORA_STRIP "${CMAKE_STRIP}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # pelmora_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELMORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PELMORA_WEB_HOST}/")
# The extended description, after the summary (CPack indents it and marks the empty line).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pelmora turns a bitmap image (PNG, JPEG, BMP, TGA or TIFF) into vector paths:
pick the colour of a region and a tolerance, and the boundary of that region
is rebuilt as nested cubic Bezier curves, drawn over the image and saved as
an SVG file or exported as a PNG rendering.

The package also holds pelmora-trace, the same tracer on the command line,
for scripts and pipes.")
# The libraries come from dpkg-shlibdeps; the Lato font is the system's when the install links
# to it (packaging/CMakeLists.txt); the dialogs and message boxes need zenity (or kdialog), web
# links the desktop's URL opener.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(depends "${PELMORA_LATO_FROM_PACKAGE}")
# libtiff and libimagequant are opened at run time, not linked, so dpkg-shlibdeps cannot see
# them: the packages that hold the library files are named here, with their versions.
find_program(DPKG_QUERY dpkg-query)
foreach(library "${PELMORA_TIFF_LIBRARY}" "${IMAGEQUANT_LIBRARY}")
  file(REAL_PATH "${library}" real)
  execute_process(COMMAND "${DPKG_QUERY}" -S "${real}" OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
  if(NOT DPKG_QUERY OR NOT status EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)")
    message(WARNING "No Debian package holds ${real}: the package will not depend on it")
    continue()
  endif()
  set(package "${CMAKE_MATCH_1}")
  execute_process(COMMAND "${DPKG_QUERY}" -W "-f=\${Version}" "${package}" OUTPUT_VARIABLE version)
  list(APPEND depends "${package} (>= ${version})")
endforeach()
list(JOIN depends ", " depends)
if(depends)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
if(NOT PELMORA_HEADLESS_ONLY)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog, xdg-utils")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
