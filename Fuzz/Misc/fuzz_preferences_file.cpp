// libFuzzer entry: the input is a whole preferences file.
#include "Tests/Misc/Support/PreferencesFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PreferencesFuzz::DecodePreferencesInput(data, size);
    return 0;
}
