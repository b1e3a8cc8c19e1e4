#include "Tests/Shaders/Support/ShaderParseFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// What the child prints is of no use. Not googletest's capture: its file, made in /tmp, would
// outlive the child's _exit.
void SilenceStandardOutput()
{
    fflush(stdout);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0)
    {
        dup2(quiet, STDOUT_FILENO);
        close(quiet);
    }
}
}

// Parses register property names, keywords and program texts for the whole process; the replays
// run in a child of their own so that the other tests of the program see none of it.

TEST(ShaderParseFuzzCorpus, KeptInputsReplay)
{
    const std::vector<std::vector<uint8_t>> inputs = ReadFuzzCorpus("Shaders/corpus/shader_parse");
    EXPECT_FALSE(inputs.empty());
    EXPECT_EXIT(
        {
            LogCapture quiet;
            SilenceStandardOutput();
            ReplayFuzzInputs(inputs, [&quiet](const uint8_t* data, size_t size) {
                ShaderParseFuzz::ParseShaderInput(data, size);
                quiet.Clear();
            });
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Each seed cut short every few bytes, and with bytes replaced: every prefix of a shader is a
// text that ends inside some construct.
TEST(ShaderParseFuzzCorpus, DamagedSeedsAreRefusedSafely)
{
    EXPECT_EXIT(
        {
            LogCapture quiet;
            SilenceStandardOutput();
            for (const std::vector<uint8_t>& seed : ShaderParseFuzz::ShaderSeeds())
            {
                ShaderParseFuzz::ParseShaderInput(seed.data(), seed.size());
                for (size_t length = 0; length < seed.size(); length += 3)
                    ShaderParseFuzz::ParseShaderInput(seed.data(), length);
                for (size_t i = 0; i < seed.size(); i += 7)
                {
                    for (uint8_t replacement : {uint8_t(0), uint8_t('}'), uint8_t('"'), uint8_t(0xFF)})
                    {
                        std::vector<uint8_t> damaged = seed;
                        damaged[i] = replacement;
                        ShaderParseFuzz::ParseShaderInput(damaged.data(), damaged.size());
                    }
                }
                quiet.Clear();
            }
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}
