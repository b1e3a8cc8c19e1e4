// libFuzzer entry: the input is a whole input file of the Linux host.
#include "Tests/PlatformDependent/Support/ScriptedInputFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedInputFuzz::ParseScriptedInput(data, size);
    return 0;
}
