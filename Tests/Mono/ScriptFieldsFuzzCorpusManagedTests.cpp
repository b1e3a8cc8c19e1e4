#include "Tests/Mono/Support/ScriptFieldsFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(ScriptFieldsFuzzCorpus, KeptInputsReplay)
{
    const std::vector<std::vector<uint8_t>> inputs = ReadFuzzCorpus("Mono/corpus/script_fields");
    EXPECT_FALSE(inputs.empty());
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& input : inputs)
        ScriptFieldsFuzz::ReadScriptFieldsInput(input.data(), input.size());
    testing::internal::GetCapturedStdout();
}

// The script data of every kept script as made and filled, damaged.
TEST(ScriptFieldsFuzzCorpus, DamagedScriptDataIsReadSafely)
{
    testing::internal::CaptureStdout();
    for (const std::vector<uint8_t>& seed : ScriptFieldsFuzz::ScriptFieldsSeeds())
        ReplayDamagedSeed(seed, &ScriptFieldsFuzz::ReadScriptFieldsInput, 64, 127);
    testing::internal::GetCapturedStdout();
}
