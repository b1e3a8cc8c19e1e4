// libFuzzer entry: a reader choice, a load choice and a stored mesh's stream, cooked for collisions.
#include "Tests/Dynamics/Support/MeshCookFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeshCookFuzz::CookMeshInput(data, size);
    return 0;
}
