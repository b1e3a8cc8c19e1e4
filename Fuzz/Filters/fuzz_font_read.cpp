// libFuzzer entry: a stored font read, asked for every character and laid out.
#include "Tests/Filters/Support/FontReadFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FontReadFuzz::ReadFontInput(data, size);
    return 0;
}
