// Writes the well-formed seed inputs of the preferences fuzz program into a folder.
#include "Tests/Misc/Support/PreferencesFuzzTarget.h"

#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string& seed : PreferencesFuzz::PreferencesSeeds())
        seeds.emplace_back(seed.begin(), seed.end());
    return WriteFuzzSeedsMain(argc, argv, seeds);
}
