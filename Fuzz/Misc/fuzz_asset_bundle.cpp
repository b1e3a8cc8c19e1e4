// libFuzzer entry: a web data file mounted as a bundle, every object of its files loaded.
#include "Tests/Misc/Support/WebStreamFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamFuzz::MountAssetBundleInput(data, size);
    return 0;
}
