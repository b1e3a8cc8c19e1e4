#include "Tests/Misc/Support/WebStreamFuzzTarget.h"

#include "Tests/Misc/Support/BundleTestSupport.h"
#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(WebStreamFuzzCorpus, KeptInputsReplay)
{
    const std::vector<std::vector<uint8_t>> streams = ReadFuzzCorpus("Misc/corpus/web_stream");
    EXPECT_FALSE(streams.empty());
    for (const std::vector<uint8_t>& input : streams)
        WebStreamFuzz::FeedWebStreamInput(input.data(), input.size());
    const std::vector<std::vector<uint8_t>> bundles = ReadFuzzCorpus("Misc/corpus/asset_bundle");
    EXPECT_FALSE(bundles.empty());
    for (const std::vector<uint8_t>& input : bundles)
        WebStreamFuzz::MountAssetBundleInput(input.data(), input.size());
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
