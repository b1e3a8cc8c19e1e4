#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>

#include "Tests/Serialize/Support/SerializedFileFuzzTarget.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The inputs the asset-file fuzzer kept, beside its program.
std::vector<std::vector<UInt8>> KeptInputs()
{
    std::string source = __FILE__;
    std::string folder = source.substr(0, source.rfind("/Tests/")) + "/Fuzz/Serialize/corpus/serialized_file";
    std::vector<std::vector<UInt8>> files;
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

void ReadInput(const std::vector<UInt8>& input)
{
    SerializedFileFuzz::ReadAssetFileInput(input.data(), input.size());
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
    std::vector<std::vector<UInt8>> inputs = KeptInputs();
    EXPECT_FALSE(inputs.empty());
    LogCapture quiet;
    QuietConsole console;
    for (const std::vector<UInt8>& input : inputs)
        ReadInput(input);
}

// Each seed as written, every truncation of it, and every byte replaced three ways: a
// deterministic sweep of the damage a file can take.
TEST(SerializedFileFuzzCorpus, DamagedSeedsNeitherCrashNorLeaveObjectsBehind)
{
    LogCapture quiet;
    QuietConsole console;
    const size_t liveBefore = Object::GetLiveObjectCount();
    for (const std::vector<UInt8>& seed : SerializedFileFuzz::AssetFileSeeds())
    {
        ReadInput(seed);
        for (size_t length = 0; length < seed.size(); ++length)
            ReadInput(std::vector<UInt8>(seed.begin(), seed.begin() + length));
        for (size_t i = 0; i < seed.size(); ++i)
        {
            for (UInt8 value : {(UInt8)0xFF, (UInt8)0x80, (UInt8)(seed[i] ^ 1)})
            {
                std::vector<UInt8> damaged = seed;
                damaged[i] = value;
                ReadInput(damaged);
            }
        }
        quiet.Clear();
    }
    EXPECT_EQ(Object::GetLiveObjectCount(), liveBefore);
}
