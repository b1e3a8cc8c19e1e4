// libFuzzer entry: a stored material or shader read, its sheet built and every pass drawn.
#include "Tests/Shaders/Support/MaterialReadFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MaterialReadFuzz::ReadMaterialInput(data, size);
    return 0;
}
