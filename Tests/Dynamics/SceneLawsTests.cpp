// Scenes drawn from seeds, and the failing ones found before, shrunk and kept, each run on the
// components beside the Bullet library alone and held to the laws every scene keeps
// (SceneLaws.h).
#include "Tests/Dynamics/Support/SceneLaws.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/TestProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kCorpus = "Fuzz/Dynamics/corpus/scene_laws";

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every kept scene keeps every law, but one kept for a fault not mended yet, which must still
// break one: once it keeps them all, its mark goes.
TEST(SceneLaws, KeptScenesKeepTheLaws)
{
    int scenes = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(SourceTreePath(kCorpus)))
    {
        SceneLaws::Scene scene;
        const std::string name = entry.path().filename().string();
        ASSERT_TRUE(SceneLaws::ReadScene(ReadText(entry.path()), scene)) << name;
        const SceneLaws::Verdict verdict = SceneLaws::JudgeScene(scene);
        std::printf("%s%s\n%s", name.c_str(), scene.known != 0 ? (", known fault " + std::to_string(scene.known)).c_str() : "",
            verdict.Report().c_str());
        if (scene.known == 0)
            EXPECT_FALSE(verdict.Any()) << name << "\n" << verdict.Report();
        else
            EXPECT_TRUE(verdict.Any()) << name << " keeps every law now: take its known mark off";
        ++scenes;
        Halvo::NoteTestProgress();
    }
    EXPECT_GT(scenes, 0);
}

// A scene read back from its text is the scene: the same text, to the last bit of every number.
TEST(SceneLaws, TextFormReadsBackTheScene)
{
    for (uint64_t seed = 1; seed <= 200; ++seed)
    {
        SceneLaws::Scene scene = SceneLaws::DrawScene(seed), read;
        scene.note = "seed " + std::to_string(seed);
        const std::string text = SceneLaws::WriteScene(scene);
        ASSERT_TRUE(SceneLaws::ReadScene(text, read)) << text;
        EXPECT_EQ(SceneLaws::WriteScene(read), text);
    }
    SceneLaws::Scene scene;
    for (const char* broken : {"", "scene lively steps 0 friction 0.5 bounce 0 ground 1\n",
             "scene lively steps 10 friction 0.5 bounce 0 ground 1\njoint ball 0 to world 0 anchor 0 0 0 axis 1 0 0 set 0 0 0 0\n",
             "scene lively steps 10 friction 0.5 bounce 0 ground 1\nbody box 1 1 1 0.5 1 0 at 0 1 0 turn 0 0 0 1 mass 1 speed 0 0 0 spin 0 0 0 extra\n",
             "scene lively steps 10 friction 0.5 bounce 0 ground 1\nbody box 1 1 1 0.5 1 3 at 0 1 0 turn 0 0 0 1 mass 1 speed 0 0 0 spin 0 0 0\n",
             "scene lively steps 10 friction 0.5 bounce 0 ground 1\nbody box 1 1 1 0.5 1 0 at 0 1 0 turn 0 0 0 0 mass 1 speed 0 0 0 spin 0 0 0\n",
             "scene lively steps 10 friction 0.5 bounce 0 ground 1\nbody box 1 1 1 0.5 1 0 at 0 nan 0 turn 0 0 0 1 mass 1 speed 0 0 0 spin 0 0 0\n"})
        EXPECT_FALSE(SceneLaws::ReadScene(broken, scene)) << broken;
}

// A fixed range of seeds, new scenes the kept ones do not hold, in batches the test program's
// shards share out.
const int kBatches = 8;
const int kSeedsPerBatch = 12;

// The seeds of the range that break a law for a fault not mended yet, each with what its shrunk
// scene shows: each must still break one, and comes off once it keeps them all.
struct KnownSeed
{
    uint64_t seed;
    const char* fault;
};
const KnownSeed kKnownSeeds[] = {
    {12, "a capsule on a limb joint to a still kinematic body gains 827 J and ends 1.7 from where it ends on a wall in its place"},
    {34, "a lone turned capsule of 89 kg dropped at bounce 1 gains 24% of its energy"},
    {36, "a body of two boxes at 133 units a second goes through the ground (not swept; raw Bullet's too)"},
    {42, "a body of two boxes at 180 units a second goes through the ground (not swept; raw Bullet's too)"},
    {53, "a body of two boxes at 133 units a second goes through the ground (not swept; raw Bullet's too)"},
    {63, "a 68 kg body of two boxes hinged to a kinematic body a script moves and turns at 2.4 radians a second takes 1602 J, raw Bullet's 1161"},
    {93, "two bodies of a tumbling heap end 0.08 in each other, raw Bullet's not at all"},
    {96, "a body of two boxes at 88 units a second goes through the ground (not swept; raw Bullet's too)"},
};

class DrawnScenes : public testing::TestWithParam<int>
{
};

TEST_P(DrawnScenes, KeepTheLaws)
{
    for (int i = 0; i < kSeedsPerBatch; ++i)
    {
        const uint64_t seed = uint64_t(GetParam() * kSeedsPerBatch + i + 1);
        const SceneLaws::Scene scene = SceneLaws::DrawScene(seed);
        const SceneLaws::Verdict verdict = SceneLaws::JudgeScene(scene);
        const char* known = nullptr;
        for (const KnownSeed& k : kKnownSeeds)
            known = k.seed == seed ? k.fault : known;
        if (known == nullptr)
            EXPECT_FALSE(verdict.Any()) << "seed " << seed << "\n" << verdict.Report() << SceneLaws::WriteScene(scene);
        else
        {
            std::printf("seed %llu, known: %s\n%s", static_cast<unsigned long long>(seed), known, verdict.Report().c_str());
            EXPECT_TRUE(verdict.Any()) << "seed " << seed << " keeps every law now: take it off the known seeds";
        }
        Halvo::NoteTestProgress();
    }
}

INSTANTIATE_TEST_SUITE_P(SceneLaws, DrawnScenes, testing::Range(0, kBatches));

// A longer run by hand (README, Fuzzing): HALVO_SCENE_SEEDS=FIRST:COUNT draws those seeds,
// prints each failing one with the laws it breaks, and with HALVO_SCENE_FOUND=FOLDER writes each,
// shrunk for the first law it breaks, to the folder as seed-<seed>; HALVO_SCENE_FILES=FOLDER
// judges the scenes written there instead.
TEST(SceneLaws, DISABLED_Hunt)
{
    const char* range = std::getenv("HALVO_SCENE_SEEDS");
    const char* found = std::getenv("HALVO_SCENE_FOUND");
    unsigned long long first = 1000, count = 100;
    if (range != nullptr && std::sscanf(range, "%llu:%llu", &first, &count) != 2)
        FAIL() << "HALVO_SCENE_SEEDS is FIRST:COUNT, not " << range;
    if (found != nullptr)
        std::filesystem::create_directories(found);
    // Or the scenes of a folder, each judged and shrunk as a seed's is.
    if (const char* folder = std::getenv("HALVO_SCENE_FILES"))
    {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        {
            SceneLaws::Scene scene;
            ASSERT_TRUE(SceneLaws::ReadScene(ReadText(entry.path()), scene)) << entry.path();
            std::printf("%s:\n%s", entry.path().filename().c_str(), SceneLaws::JudgeScene(scene).Report().c_str());
        }
        return;
    }
    int failing = 0;
    int byLaw[SceneLaws::kLawCount] = {};
    for (unsigned long long seed = first; seed < first + count; ++seed)
    {
        const SceneLaws::Scene scene = SceneLaws::DrawScene(seed);
        const SceneLaws::Verdict verdict = SceneLaws::JudgeScene(scene);
        Halvo::NoteTestProgress();
        if (!verdict.Any())
            continue;
        ++failing;
        std::printf("seed %llu (%s, %d bodies, %d joints, %d kinematic):\n%s", seed, scene.atRest ? "at rest" : "lively", int(scene.bodies.size()),
            int(scene.links.size()), int(scene.movers.size()), verdict.Report().c_str());
        std::fflush(stdout);
        int law = 0;
        while (!verdict.broken[law])
            ++law;
        for (int l = 0; l < SceneLaws::kLawCount; ++l)
            byLaw[l] += verdict.broken[l] ? 1 : 0;
        if (found != nullptr)
        {
            SceneLaws::Scene small = SceneLaws::ShrinkScene(scene, SceneLaws::Law(law));
            small.note = "seed " + std::to_string(seed) + ", shrunk for '" + SceneLaws::kLawNames[law] + "'\n"
                + SceneLaws::JudgeScene(small).Report();
            std::ofstream(std::filesystem::path(found) / ("seed-" + std::to_string(seed))) << SceneLaws::WriteScene(small);
        }
    }
    std::printf("%d of %llu seeds break a law\n", failing, count);
    for (int l = 0; l < SceneLaws::kLawCount; ++l)
        std::printf("  %-36s %d\n", SceneLaws::kLawNames[l], byLaw[l]);
}
}
