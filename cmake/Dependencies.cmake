# System libraries, all from Debian packages installed by .ci/install-deps.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
# Screenshots are written as PNG files.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
# OpenGL ES 1.1, for the graphics device.
pkg_check_modules(GLESV1 REQUIRED IMPORTED_TARGET glesv1_cm)
if(HALVO_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
