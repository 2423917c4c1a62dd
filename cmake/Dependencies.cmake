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

# Delaunay triangulation. Header-only; link it PRIVATE to the one library that uses it, so
# that its headers and its -frounding-math stay inside that library.
find_package(CGAL 5.5 REQUIRED)

# Command-line options
find_package(cxxopts 3 REQUIRED)
