// libFuzzer entry: a stored texture read, checked and uploaded to a recording device.
#include "Tests/Graphics/Support/TextureFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextureFuzz::ReadTextureInput(data, size);
    return 0;
}
