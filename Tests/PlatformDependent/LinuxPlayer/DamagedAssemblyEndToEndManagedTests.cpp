// The real player on bundles with one damaged assembly: the domain's and the engine's stop it
// with status 1, the game's scripts are left out; the runtime itself never opens one.
#include "Tests/Mono/Support/DamagedAssemblies.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(DamagedAssemblies, TheDomainAndEngineAssembliesStopThePlayerAndTheGamesScriptsAreLeftOut)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {bundle}, &output, &errors), 0) << output << errors;

    const struct
    {
        const char* file;
        AssemblyDamage damage;
        int status;
        // What the player says after refusing it.
        const char* then;
    } cases[] = {
        {"HalvoDomainLoad.exe", kModuleName, 1, "mono intialization failed"},
        {"HalvoEngine.dll", kModuleName, 1, "the engine's script assembly"},
        {"HalvoEngine.dll", kZeroedStart, 1, "the engine's script assembly"},
        {"GameScripts.dll", kModuleName, 0, "Loading script assembly \"GameScripts.dll\" failed!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + DamagePhrase(c.damage));
        const std::string path = bundle + "/Data/" + c.file;
        std::string original;
        ASSERT_TRUE(ReadWholeFile(path, original));
        const std::vector<uint8_t> damaged = DamagedBuiltAssembly(c.file, c.damage);
        ASSERT_FALSE(damaged.empty());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));

        const int status = RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "5", bundle}, &output, &errors);
        const std::string said = output + errors;
        EXPECT_EQ(status, c.status) << said;
        EXPECT_NE(said.find(std::string(c.file) + "' is damaged and is not loaded: " + DamagePhrase(c.damage)), std::string::npos) << said;
        EXPECT_NE(said.find(c.then), std::string::npos) << said;
        EXPECT_EQ(said.find("Assertion"), std::string::npos) << said;
        ASSERT_TRUE(WriteTextFile(path, original));
    }
}
