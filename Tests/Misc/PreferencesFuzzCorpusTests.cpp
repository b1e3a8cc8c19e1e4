/*
 * Sends preference inputs, kept ones and seeds damaged in a regular pattern, through the same
 * decoding entry point. The damage test compares no result, so it passes as long as each decode
 * returns without a crash or a failure raised inside the target.
 */
#include "Tests/Misc/Support/PreferencesFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

namespace
{
void Decode(const std::string& input)
{
    PreferencesFuzz::DecodePreferencesInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
}

TEST(PreferencesFuzzCorpus, KeptInputsReplay)
{
    ReplayFuzzCorpus("Misc/corpus/preferences_file", &PreferencesFuzz::DecodePreferencesInput);
}

// Each seed, every truncation of it and every byte replaced three ways.
TEST(PreferencesFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    for (const std::string& seed : PreferencesFuzz::PreferencesSeeds())
    {
        Decode(seed);
        for (size_t length = 0; length < seed.size(); ++length)
            Decode(seed.substr(0, length));
        for (size_t i = 0; i < seed.size(); ++i)
        {
            // A byte 'a' becomes 0, 0xff and 'b' in turn; 0xff plus one wraps to 0.
            for (char replacement : {'\0', '\xff', char(seed[i] + 1)})
            {
                std::string damaged = seed;
                damaged[i] = replacement;
                Decode(damaged);
            }
        }
    }
}
