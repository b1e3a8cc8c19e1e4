// libFuzzer entry: any bytes loaded into a texture as a downloaded or script-given image.
#include "Tests/Graphics/Support/ImageFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageFuzz::LoadImageInput(data, size);
    return 0;
}
