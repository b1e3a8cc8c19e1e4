#include "Tests/Dynamics/Support/StoredJointsFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(StoredJointsFuzzCorpus, KeptInputsReplay)
{
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Dynamics/corpus/stored_joints", &StoredJointsFuzz::LoadJointedBodies);
    testing::internal::GetCapturedStdout();
}

// The seeds load every joint they store, and all but the last make their kit joints: in the last,
// the hinge, the spring joint and the configurable joint hold values the kit refuses, each named
// in a line, while the character joints' limits are brought into range as they load.
TEST(StoredJointsFuzzCorpus, SeedsMakeTheirKitJointsUnlessTheKitRefusesTheirValues)
{
    const std::vector<std::vector<uint8_t>> seeds = StoredJointsFuzz::StoredJointSeeds();
    ASSERT_GE(seeds.size(), 2u);
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        SCOPED_TRACE("seed " + std::to_string(i));
        const StoredJointsFuzz::LoadedJoints loaded = StoredJointsFuzz::LoadJointedBodies(seeds[i].data(), seeds[i].size());
        EXPECT_GE(loaded.joints, 1);
        if (i + 1 < seeds.size())
            EXPECT_EQ(loaded.kitJoints, loaded.joints);
        else
        {
            EXPECT_EQ(loaded.joints, 5);
            EXPECT_EQ(loaded.kitJoints, 2);
        }
    }
    const std::string log = testing::internal::GetCapturedStdout();
    for (const char* refused : {"The HingeJoint of 'Paddle' gets no physics joint", "The SpringJoint of 'Weight' gets no physics joint",
             "The ConfigurableJoint of 'Block' gets no physics joint"})
        EXPECT_NE(log.find(refused), std::string::npos) << refused;
    EXPECT_EQ(log.find("CharacterJoint of"), std::string::npos);
}

// The seeds cut short and with bytes replaced load safely or not at all.
TEST(StoredJointsFuzzCorpus, DamagedSeedsLoadSafelyOrNotAtAll)
{
    const std::vector<std::vector<uint8_t>> seeds = StoredJointsFuzz::StoredJointSeeds();
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : {seeds.front(), seeds.back()})
    {
        for (size_t length = 0; length < seed.size(); length += 509)
            StoredJointsFuzz::LoadJointedBodies(seed.data(), length);
        for (size_t i = 0; i < seed.size(); i += 37)
        {
            for (uint8_t replacement : {uint8_t(0), uint8_t(0xFF), uint8_t(seed[i] ^ 0x40)})
            {
                std::vector<uint8_t> damaged = seed;
                damaged[i] = replacement;
                StoredJointsFuzz::LoadJointedBodies(damaged.data(), damaged.size());
            }
        }
    }
    testing::internal::GetCapturedStdout();
}
