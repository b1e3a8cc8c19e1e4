// libFuzzer entry: two bytes choosing a chunk size, then a web data file fed as it would arrive.
#include "Tests/Misc/Support/WebStreamFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamFuzz::FeedWebStreamInput(data, size);
    return 0;
}
