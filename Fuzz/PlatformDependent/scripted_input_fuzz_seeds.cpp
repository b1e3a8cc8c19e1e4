// Writes the seed inputs of the input-file fuzz program into a folder.
#include "Tests/PlatformDependent/Support/ScriptedInputFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string& seed : ScriptedInputFuzz::ScriptedInputSeeds())
        seeds.emplace_back(seed.begin(), seed.end());
    return WriteFuzzSeedsMain(argc, argv, seeds);
}
