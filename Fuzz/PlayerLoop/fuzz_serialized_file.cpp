// libFuzzer entry: the input is an asset file held in memory; every object in it is read.
#include <cstdio>

#include "Tests/PlayerLoop/Support/SerializedFileFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedFileFuzz::ReadAssetFileInput(data, size);
    return 0;
}
