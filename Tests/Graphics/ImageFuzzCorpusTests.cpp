/*
 * Feeds stored and deliberately damaged image bytes to the image loader's fuzz target as part of
 * an ordinary test run. The first test replays a corpus folder; the second cuts and alters each
 * seed in memory.
 */
#include "Tests/Graphics/Support/ImageFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

TEST(ImageFuzzCorpus, KeptInputsReplay)
{
    LogCapture quiet;
    ReplayFuzzCorpus("Graphics/corpus/image_load", &ImageFuzz::LoadImageInput);
}

// Each seed, cuts of it and bytes replaced three ways (every seventh, the files being larger).
TEST(ImageFuzzCorpus, DamagedSeedsLoadOrGiveThePlaceholder)
{
    LogCapture quiet;
    for (const std::vector<uint8_t>& seed : ImageFuzz::ImageSeeds())
    {
        ImageFuzz::LoadImageInput(seed.data(), seed.size());
        // Length 0 comes first, so empty input is covered too.
        for (size_t length = 0; length < seed.size(); length += 13)
            ImageFuzz::LoadImageInput(seed.data(), length);
        for (size_t i = 0; i < seed.size(); i += 7)
        {
            // The third value is the byte plus one, which wraps from 0xFF to 0.
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] + 1)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                ImageFuzz::LoadImageInput(damaged.data(), damaged.size());
            }
        }
        quiet.Clear();
    }
}
