// libFuzzer entry: the input is a whole managed assembly image.
#include "Tests/Mono/Support/AssemblyCheckFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AssemblyCheckFuzz::CheckAssemblyInput(data, size);
    return 0;
}
