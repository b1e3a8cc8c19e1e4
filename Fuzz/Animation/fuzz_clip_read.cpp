// libFuzzer entry: a reader choice and a stored clip's stream.
#include "Tests/Animation/Support/ClipFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClipFuzz::ReadClipInput(data, size);
    return 0;
}
