// The text layout's fuzz inputs: the kept corpus, and settings no file should hold laid out with
// every font.
#include "Tests/Filters/Support/TextLayoutFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <limits>

TEST(TextLayoutFuzzCorpus, KeptInputsReplay)
{
    ReplayFuzzCorpus("Filters/corpus/text_layout", &TextLayoutFuzz::LayOutTextInput);
}

// Each float setting in turn at values that break arithmetic, under every font, anchor row and
// clip mode, with tabs and line feeds to go through every branch.
TEST(TextLayoutFuzzCorpus, SettingsOutOfAnyRangeLayOutSafely)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float extremes[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, 1e-38f, 0.0f, -1.0f};
    for (size_t field = 0; field < 7; ++field)
    {
        for (float extreme : extremes)
        {
            for (uint8_t font = 0; font < 3; ++font)
            {
                TextLayoutFuzz::Settings settings = {font, int8_t(4 + font), int8_t(font), uint8_t(1 | (font << 1)), 1.0f, 1.0f, 4.0f, 0.0f, 5.0f, 5.0f, 0.0f};
                float* floats[] = {&settings.characterSize, &settings.lineSpacing, &settings.tabSize, &settings.extraSpacing,
                    &settings.clipWidth, &settings.clipHeight, &settings.offsetZ};
                *floats[field] = extreme;
                const std::vector<uint8_t> input = TextLayoutFuzz::MakeInput(settings, "ab\tc\n\td W\n\n x\t");
                TextLayoutFuzz::LayOutTextInput(input.data(), input.size());
            }
        }
    }
    // Every truncation of a seed, settings included.
    const std::vector<uint8_t> seed = TextLayoutFuzz::TextLayoutSeeds().front();
    for (size_t length = 0; length <= seed.size(); ++length)
        TextLayoutFuzz::LayOutTextInput(seed.data(), length);
}
