// libFuzzer entry: a stored audio clip read, checked and played through the music player on a
// decoding fake queue, or through the Ogg Vorbis decoder.
#include "Tests/Audio/Support/AudioClipFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every refused input logs; keep the console for the fuzzer's own report.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioClipFuzz::ReadAudioClipInput(data, size);
    return 0;
}
