// Writes the well-formed seed inputs of the audio clip fuzz program into a folder; sound files
// named after it are written as stored clips too, for the kept corpus.
#include "Tests/Audio/Support/AudioClipFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc < 2)
        return WriteFuzzSeedsMain(argc, argv, AudioClipFuzz::AudioClipSeeds());
    std::vector<std::vector<uint8_t>> seeds = AudioClipFuzz::AudioClipSeeds();
    for (int i = 2; i < argc; ++i)
    {
        std::ifstream file(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::vector<std::vector<uint8_t>> inputs = AudioClipFuzz::SoundFileInputs(bytes);
        if (!file || inputs.empty())
        {
            std::fprintf(stderr, "audio_clip_fuzz_seeds: %s is no Ogg Vorbis or MP3 file\n", argv[i]);
            return 1;
        }
        seeds.insert(seeds.end(), inputs.begin(), inputs.end());
    }
    return WriteFuzzSeeds(argv[0], argv[1], seeds);
}
