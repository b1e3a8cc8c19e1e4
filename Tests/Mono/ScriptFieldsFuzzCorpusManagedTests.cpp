/*
 * Replays the kept inputs and damaged copies of the seeds through the script-fields reader,
 * capturing standard output and dropping it so that anything printed on the way stays out of the
 * test log.
 */
#include "Tests/Mono/Support/ScriptFieldsFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

TEST(ScriptFieldsFuzzCorpus, KeptInputsReplay)
{
    testing::internal::CaptureStdout();
    ReplayFuzzCorpus("Mono/corpus/script_fields", &ScriptFieldsFuzz::ReadScriptFieldsInput);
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
