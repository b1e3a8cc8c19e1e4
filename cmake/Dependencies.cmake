# System libraries, all from Debian packages installed by .ci/install-deps.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
if(HALVO_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
