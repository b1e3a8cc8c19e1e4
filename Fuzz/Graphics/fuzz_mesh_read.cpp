// libFuzzer entry: a reader choice and a stored mesh's stream.
#include "Tests/Graphics/Support/MeshFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeshFuzz::ReadMeshInput(data, size);
    return 0;
}
