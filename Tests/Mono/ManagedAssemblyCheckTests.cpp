// The check every assembly passes before the managed runtime opens it.
#include "Runtime/Mono/ManagedAssemblyCheck.h"
#include "Tests/Mono/Support/DamagedAssemblies.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
}

TEST(ManagedAssemblyCheck, EveryAssemblyTheBuildMakesAndTheClassLibraryPass)
{
    std::vector<std::string> paths;
    for (const char* name : {"HalvoDomainLoad.exe", "HalvoEngine.dll", "TestFlavour/HalvoEngine.dll", "GameScripts.dll", "TestScripts.dll",
             "PlayerTestScripts.dll", "DamageProbe.dll", "DamageProbeUser.dll"})
        paths.push_back(GetBuiltAssemblyPath(name));
    // Written by another compiler, with tables and signatures the build's own do not use.
    paths.push_back(HALVO_MSCORLIB_PATH);
    for (const std::string& path : paths)
    {
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        EXPECT_EQ(CheckManagedAssemblyImage(bytes.data(), bytes.size()), "") << path;
    }
}

TEST(ManagedAssemblyCheck, AWholeImageNamesTheAssembliesItRefersTo)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(GetBuiltAssemblyPath("DamageProbeUser.dll"));
    std::vector<std::string> references;
    ASSERT_EQ(CheckManagedAssemblyImage(bytes.data(), bytes.size(), &references), "");
    EXPECT_EQ(references, (std::vector<std::string>{"DamageProbe", "mscorlib"}));
}

TEST(ManagedAssemblyCheck, EachKindOfDamageIsRefusedWithWhatIsWrong)
{
    for (AssemblyDamage damage : {kZeroedStart, kTruncated, kMetadataSignature, kStringStreamName, kModuleRowCount, kModuleName, kModuleGuid})
    {
        for (const char* name : {"HalvoEngine.dll", "HalvoDomainLoad.exe", "GameScripts.dll"})
        {
            const std::vector<uint8_t> bytes = DamagedBuiltAssembly(name, damage);
            ASSERT_FALSE(bytes.empty());
            std::vector<std::string> references{"left as it was"};
            const std::string problem = CheckManagedAssemblyImage(bytes.data(), bytes.size(), &references);
            EXPECT_NE(problem.find(DamagePhrase(damage)), std::string::npos) << name << ": " << problem;
            EXPECT_EQ(references, std::vector<std::string>{"left as it was"});
        }
    }
    EXPECT_EQ(CheckManagedAssemblyImage(nullptr, 0), "it is empty");
    const uint8_t tiny[] = {'M', 'Z'};
    EXPECT_EQ(CheckManagedAssemblyImage(tiny, sizeof(tiny)), "it does not begin as an executable image");
}
