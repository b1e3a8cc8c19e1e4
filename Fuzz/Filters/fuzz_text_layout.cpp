// libFuzzer entry: the input is the layout's settings followed by the text in UTF-8.
#include "Tests/Filters/Support/TextLayoutFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextLayoutFuzz::LayOutTextInput(data, size);
    return 0;
}
