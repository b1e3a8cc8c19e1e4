# System libraries, all from Debian packages installed by .ci/install-deps.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
if(HALVO_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
