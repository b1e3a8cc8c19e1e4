// libFuzzer entry: a stored tree with object data, read safely and streamed.
#include <cstdio>

#include "Tests/Serialize/Support/SerializeFuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializeFuzz::SafeReadInput(data, size);
    return 0;
}
