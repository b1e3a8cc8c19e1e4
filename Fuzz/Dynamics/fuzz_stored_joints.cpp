// libFuzzer entry: an asset file of jointed bodies, loaded on Bullet, stepped, driven and destroyed.
#include <cstdio>

#include "Tests/Dynamics/Support/StoredJointsFuzzTarget.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/EveryEngineClass.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused joint logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    // The colliders are named in the files only: kept as the player keeps them.
    SetEngineClassPreparation(&KeepEveryEngineClass);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StoredJointsFuzz::LoadJointedBodies(data, size);
    return 0;
}
