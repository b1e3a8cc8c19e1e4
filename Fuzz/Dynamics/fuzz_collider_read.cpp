// libFuzzer entry: a stored collider or physic material read into a physics world and stepped.
#include "Tests/Dynamics/Support/ColliderReadFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ColliderReadFuzz::ReadColliderInput(data, size);
    return 0;
}
