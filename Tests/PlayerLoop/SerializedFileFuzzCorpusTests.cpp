#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/PlayerLoop/Support/SerializedFileFuzzTarget.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"

namespace
{
void ReadInput(const std::vector<UInt8>& input)
{
    SerializedFileFuzz::ReadObjects(input.data(), input.size());
}

// Every load prints its time to the console; thousands of them would only bury a failure.
struct QuietConsole
{
    QuietConsole() { testing::internal::CaptureStdout(); }
    ~QuietConsole() { testing::internal::GetCapturedStdout(); }
};
}

TEST(SerializedFileFuzzCorpus, KeptInputsReplay)
{
    LogCapture quiet;
    QuietConsole console;
    ReplayFuzzCorpus("PlayerLoop/corpus/serialized_file", &SerializedFileFuzz::ReadAssetFileInput);
}

// Each seed as written, every truncation of it, and every byte replaced three ways: a
// deterministic sweep of the damage a file can take. The sweep reads the objects only; the kept
// inputs above also go through a level load. It is the longest test of the suite under the
// sanitizers, so it is cut into slices that the test processes share between them.
namespace
{
const int kDamageSweepSlices = 12;

const std::vector<std::vector<UInt8>>& DamageSweepSeeds()
{
    static const std::vector<std::vector<UInt8>> seeds = SerializedFileFuzz::AssetFileSeeds();
    return seeds;
}

class SerializedFileDamageSweep : public testing::TestWithParam<int>
{
};
}

TEST_P(SerializedFileDamageSweep, NeitherCrashesNorLeavesObjectsBehind)
{
    const std::vector<std::vector<UInt8>>& seeds = DamageSweepSeeds();
    LogCapture quiet;
    QuietConsole console;
    // Materials read from the seeds draw with the default shader, made once and kept.
    Shader::GetDefault();
    const size_t liveBefore = Object::GetLiveObjectCount();
    // Inputs are numbered across the whole sweep; this slice reads every n-th of them.
    size_t number = 0;
    auto read = [&](const std::vector<UInt8>& input) {
        if (number++ % kDamageSweepSlices == size_t(GetParam()))
            ReadInput(input);
    };
    for (const std::vector<UInt8>& seed : seeds)
    {
        read(seed);
        for (size_t length = 0; length < seed.size(); ++length)
            read(std::vector<UInt8>(seed.begin(), seed.begin() + length));
        for (size_t i = 0; i < seed.size(); ++i)
        {
            for (UInt8 value : {(UInt8)0xFF, (UInt8)0x80, (UInt8)(seed[i] ^ 1)})
            {
                std::vector<UInt8> damaged = seed;
                damaged[i] = value;
                read(damaged);
            }
        }
        quiet.Clear();
    }
    EXPECT_EQ(Object::GetLiveObjectCount(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(SerializedFileFuzzCorpus, SerializedFileDamageSweep, testing::Range(0, kDamageSweepSlices));
