// The real player on bundles with one damaged assembly: the domain's and the engine's stop it
// with status 1, the game's scripts are left out; the runtime itself never opens one. The damage is
// named once, though the game's scripts need the engine's assembly too.
#include "Tests/Mono/Support/DamagedAssemblies.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace
{
// How many of the lines that begin with the prefix go on to hold the text.
long CountLines(const std::string& output, const std::string& prefix, const std::string& text)
{
    const std::vector<std::string> lines = LinesAfter(output, prefix);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}
}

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
        EXPECT_EQ(CountLines(output, "The assembly '", std::string(c.file) + "' is damaged and is not loaded: " + DamagePhrase(c.damage)), 1) << said;
        EXPECT_EQ(CountLines(output, "Failed loading assembly ", c.file), 1) << said;
        EXPECT_NE(said.find(c.then), std::string::npos) << said;
        EXPECT_EQ(said.find("Assertion"), std::string::npos) << said;
        ASSERT_TRUE(WriteTextFile(path, original));
    }
}
