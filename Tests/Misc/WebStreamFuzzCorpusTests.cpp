#include "Tests/Misc/Support/WebStreamFuzzTarget.h"

#include "Tests/Misc/Support/BundleTestSupport.h"
#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(WebStreamFuzzCorpus, KeptInputsReplay)
{
    ReplayFuzzCorpus("Misc/corpus/web_stream", &WebStreamFuzz::FeedWebStreamInput);
    ReplayFuzzCorpus("Misc/corpus/asset_bundle", &WebStreamFuzz::MountAssetBundleInput);
}

class WebStreamSeeds : public BundleFixture
{
};

// Each seed cut short at every seventh length, and with each byte of its header, its coder's
// header and its first body bytes damaged three ways.
TEST_F(WebStreamSeeds, DamagedSeedsAreRefusedSafely)
{
    for (const std::vector<uint8_t>& seed : WebStreamFuzz::WebStreamSeeds())
    {
        for (size_t length = 0; length <= seed.size(); length += 7)
        {
            std::vector<uint8_t> input = {0, 3};
            input.insert(input.end(), seed.begin(), seed.begin() + long(length));
            WebStreamFuzz::FeedWebStreamInput(input.data(), input.size());
        }
        for (size_t i = 0; i < std::min<size_t>(seed.size(), 160); ++i)
        {
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xff), uint8_t(seed[i] + 1)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                WebStreamFuzz::MountAssetBundleInput(damaged.data(), damaged.size());
            }
        }
    }
}
