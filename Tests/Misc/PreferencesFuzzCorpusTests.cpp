#include "Tests/Misc/Support/PreferencesFuzzTarget.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <iterator>

namespace
{
// The inputs the preferences fuzzer kept, beside its program.
std::vector<std::string> KeptInputs()
{
    const std::string source = __FILE__;
    const std::string folder = source.substr(0, source.rfind("/Tests/")) + "/Fuzz/Misc/corpus/preferences_file";
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return files;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    closedir(dir);
    return files;
}

void Decode(const std::string& input)
{
    PreferencesFuzz::DecodePreferencesInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
}

TEST(PreferencesFuzzCorpus, KeptInputsReplay)
{
    const std::vector<std::string> inputs = KeptInputs();
    EXPECT_FALSE(inputs.empty());
    for (const std::string& input : inputs)
        Decode(input);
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
            for (char replacement : {'\0', '\xff', char(seed[i] + 1)})
            {
                std::string damaged = seed;
                damaged[i] = replacement;
                Decode(damaged);
            }
        }
    }
}
