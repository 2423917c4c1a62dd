# Third-party libraries, all installed from Debian by scripts/install-deps.sh.
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
if(PELMORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Image codecs
find_package(TIFF REQUIRED)                     # TIFF::TIFF
find_package(libjpeg-turbo REQUIRED)            # libjpeg-turbo::turbojpeg (TurboJPEG 2 API)
find_path(LODEPNG_INCLUDE_DIR lodepng.h REQUIRED)
find_library(LODEPNG_LIBRARY lodepng REQUIRED)  # no pkg-config file nor CMake package
add_library(lodepng::lodepng UNKNOWN IMPORTED)
set_target_properties(lodepng::lodepng PROPERTIES
  IMPORTED_LOCATION "${LODEPNG_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LODEPNG_INCLUDE_DIR}")
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library(LIBDEFLATE_LIBRARY deflate REQUIRED)  # PNG inflate behind LodePNG's zlib hook
add_library(libdeflate::libdeflate UNKNOWN IMPORTED)
set_target_properties(libdeflate::libdeflate PROPERTIES
  IMPORTED_LOCATION "${LIBDEFLATE_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LIBDEFLATE_INCLUDE_DIR}")

# Delaunay triangulation. Header-only; link it PRIVATE to the one library that uses it, so
# that its headers and its -frounding-math stay inside that library.
find_package(CGAL 5.5 REQUIRED)

# Command-line options
find_package(cxxopts 3 REQUIRED)

# Colour quantisation (the palette of a colour tracing)
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMAGEQUANT REQUIRED IMPORTED_TARGET imagequant)  # PkgConfig::IMAGEQUANT

# The TIFF codec and the colour quantiser serve only some inputs: the programs open them at run
# time (stdutils::SharedLibrary) by the sonames found here, so that a start maps and relocates
# neither them nor the libraries they bring (libtiff alone brings seven). Their headers are used
# as usual.
function(pelmora_soname library out)
  file(REAL_PATH "${library}" real)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${real}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT dump MATCHES "\n +SONAME +([^\n ]+)")
    message(FATAL_ERROR "No soname found in ${real}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
if(TIFF_LIBRARY_RELEASE)
  set(PELMORA_TIFF_LIBRARY "${TIFF_LIBRARY_RELEASE}")
else()
  set(PELMORA_TIFF_LIBRARY "${TIFF_LIBRARY}")
endif()
pelmora_soname("${PELMORA_TIFF_LIBRARY}" PELMORA_TIFF_SONAME)
find_library(IMAGEQUANT_LIBRARY imagequant HINTS ${IMAGEQUANT_LIBRARY_DIRS} REQUIRED)
pelmora_soname("${IMAGEQUANT_LIBRARY}" PELMORA_IMAGEQUANT_SONAME)

# Update check (HTTP GET)
find_package(CURL REQUIRED)                     # CURL::libcurl

# Window, OpenGL and user interface: only outside headless builds.
if(NOT PELMORA_HEADLESS_ONLY)
  find_package(PkgConfig REQUIRED)
  find_package(glfw3 3.3 REQUIRED)                          # glfw
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)   # PkgConfig::EPOXY, the GL loader
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)   # PkgConfig::IMGUI (-limgui -lstb)

  # Dear ImGui's GLFW and OpenGL 3 back ends, compiled from the sources Debian installs, with GL
  # functions from epoxy. Where the sources are missing, the back ends inside libimgui.a serve
  # (they load GL themselves).
  set(IMGUI_BACKEND_SRC_DIR "/usr/share/doc/libimgui-dev/examples/backends" CACHE PATH
    "Folder of imgui_impl_glfw.cpp and imgui_impl_opengl3.cpp")
  set(IMGUI_BACKEND_INC_DIR "/usr/include/imgui/backends")
  if(EXISTS "${IMGUI_BACKEND_SRC_DIR}/imgui_impl_opengl3.cpp")
    add_library(imgui_backends STATIC
      "${IMGUI_BACKEND_SRC_DIR}/imgui_impl_glfw.cpp" "${IMGUI_BACKEND_SRC_DIR}/imgui_impl_opengl3.cpp")
    target_include_directories(imgui_backends SYSTEM PUBLIC "${IMGUI_BACKEND_INC_DIR}")
    target_compile_definitions(imgui_backends PRIVATE IMGUI_IMPL_OPENGL_LOADER_CUSTOM)
    set_source_files_properties("${IMGUI_BACKEND_SRC_DIR}/imgui_impl_opengl3.cpp"
      PROPERTIES COMPILE_OPTIONS "-include;epoxy/gl.h")
    target_link_libraries(imgui_backends PUBLIC PkgConfig::IMGUI glfw PkgConfig::EPOXY)
  else()
    add_library(imgui_backends INTERFACE)
    target_include_directories(imgui_backends SYSTEM INTERFACE "${IMGUI_BACKEND_INC_DIR}")
    target_link_libraries(imgui_backends INTERFACE PkgConfig::IMGUI glfw PkgConfig::EPOXY ${CMAKE_DL_LIBS})
  endif()

  # Fonts copied into Resources/fonts: Lato from Debian, Oxanium from the cache that
  # scripts/fetch-fonts.sh fills.
  set(PELMORA_LATO_FONT "/usr/share/fonts/truetype/lato/Lato-Semibold.ttf" CACHE FILEPATH "Lato-Semibold.ttf")
  if(DEFINED ENV{PELMORA_FONT_CACHE})
    set(_font_cache "$ENV{PELMORA_FONT_CACHE}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_font_cache "$ENV{XDG_CACHE_HOME}/pelmora/fonts")
  else()
    set(_font_cache "$ENV{HOME}/.cache/pelmora/fonts")
  endif()
  set(PELMORA_OXANIUM_FONT "${_font_cache}/Oxanium-Medium.ttf" CACHE FILEPATH "Oxanium-Medium.ttf")
endif()
