// The real player on bundles with one damaged or missing assembly: the domain's and the engine's
// stop it with status 1, the scripts of the others are left out; the runtime itself never opens a
// damaged one. The damage or the loss is named once, though other assemblies need the file too.
#include "Tests/Mono/Support/DamagedAssemblies.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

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

// The data builder keeps the check's verdict beside each assembly it writes, and the player takes
// it in place of checking every method again while the bytes are those it was kept for. An
// assembly changed after that, or one it uses, is checked again, with one line naming the verdict
// that no longer holds, and refused when it is damaged; so is one whose verdict file is no verdict.
TEST(DamagedAssemblies, AnAssemblyChangedAfterItsVerdictWasKeptIsCheckedAgain)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--test-scripts", GetBuiltAssemblyPath("DamageProbe.dll"), bundle}, &output, &errors), 0)
        << output << errors;
    const std::string data = bundle + "/Data/";
    for (const char* assembly : {"HalvoDomainLoad.exe", "HalvoEngine.dll", "GameScripts.dll", "DamageProbe.dll"})
        EXPECT_TRUE(std::filesystem::is_regular_file(data + assembly + ".verdict")) << assembly;
    std::string testFlavour;
    ASSERT_TRUE(ReadWholeFile(GetBuiltAssemblyPath(kEngineTestFlavourAssembly), testFlavour));
    const std::vector<uint8_t> damaged = DamagedBuiltAssembly("DamageProbe.dll", kMarkerInstruction);
    ASSERT_FALSE(damaged.empty());
    const std::string kept = "was kept for other bytes of the assembly";
    const struct
    {
        const char* name;
        // The file changed, and its new bytes.
        const char* file;
        std::string bytes;
        // The verdict files named, each with why it is set aside.
        std::vector<std::pair<std::string, std::string>> named;
        // The assembly refused, with the check's phrase; none when empty.
        std::string refused;
    } cases[] = {
        {"nothing changed", nullptr, "", {}, ""},
        {"the probes damaged", "DamageProbe.dll", std::string(damaged.begin(), damaged.end()), {{"DamageProbe.dll", kept}},
            "The assembly 'DamageProbe.dll' is damaged and is not loaded: " + std::string(DamagePhrase(kMarkerInstruction))},
        {"the engine another sound build", "HalvoEngine.dll", testFlavour,
            {{"HalvoEngine.dll", kept}, {"GameScripts.dll", kept + " 'HalvoEngine' it uses"}}, ""},
        {"the game's verdict no verdict", "GameScripts.dll.verdict", "sound\n", {{"GameScripts.dll", "is no verdict file"}}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = c.file != nullptr ? data + c.file : std::string();
        std::string original;
        if (c.file != nullptr)
        {
            ASSERT_TRUE(ReadWholeFile(path, original));
            ASSERT_TRUE(WriteTextFile(path, c.bytes));
        }
        const int status = RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "30", bundle}, &output, &errors);
        if (c.file != nullptr)
        {
            ASSERT_TRUE(WriteTextFile(path, original));
        }
        const std::string said = output + errors;
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(CountLines(output, "The verdict file '", ""), long(c.named.size())) << said;
        for (const auto& named : c.named)
        {
            EXPECT_EQ(CountLines(output, "The verdict file '", named.first + ".verdict' " + named.second + ": it is ignored, and the assembly is checked again"), 1)
                << named.first << "\n" << said;
        }
        EXPECT_EQ(CountLines(output, "The assembly '", ""), c.refused.empty() ? 0 : 1) << said;
        if (!c.refused.empty())
        {
            EXPECT_EQ(CountLines(output, "The assembly '", c.refused.substr(std::string("The assembly '").size())), 1) << said;
        }
        // The game started: its start-up scene's scripts loaded the menu after "mainData".
        EXPECT_EQ(LinesAfter(output, "End Load File completely").size(), 2u) << said;
        EXPECT_EQ(said.find("Assertion"), std::string::npos) << said;
    }
}

// Each assembly file the player loads, taken away in turn: it is named as missing once, and the
// player ends as the stage that needed it says, the start-up failed or its scripts left out;
// nothing else is blamed for the loss.
TEST(MissingAssemblies, EachIsNamedOnceWithTheStageThatFailed)
{
    TemporaryFolder folder;
    const std::string sample = folder.Join("sample"), probed = folder.Join("probed");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {sample}, &output, &errors), 0) << output << errors;
    // A second script assembly, whose probe runs in the start-up scene, and the one it refers to for
    // the engine's calls that some probes make (the runtime names it when one is made without it).
    std::vector<std::string> arguments = ProbeArguments({"0:SoundStartProbe"});
    arguments.push_back(probed);
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, arguments, &output, &errors), 0) << output << errors;
    std::string error;
    ASSERT_TRUE(CopyAssemblyFile(GetBuiltAssemblyPath("PlayerTestEngineCalls.dll"), probed + "/Data", &error)) << error;

    const std::string stoppedAtEngine = "' could not be loaded\n   gfx intialization failed\n";
    const struct
    {
        const char* file;
        const std::string& bundle;
        int status;
        // The line naming it missing, after the Data folder's path, and what follows it.
        const char* named;
        std::string then;
    } cases[] = {
        {"HalvoDomainLoad.exe", sample, 1, "HalvoDomainLoad.exe' does not exist", "   mono intialization failed\n"},
        {"HalvoEngine.dll", sample, 1, "HalvoEngine.dll' does not exist",
            "PlayerInitEngineGraphics: the engine's script assembly '" + sample + "/Data/HalvoEngine.dll" + stoppedAtEngine},
        {"GameScripts.dll", sample, 0, "GameScripts.dll' does not exist",
            "Couldn't load the script \"DeviceSetup\": its assembly 'GameScripts.dll' is not loaded."},
        {"PlayerTestScripts.dll", probed, 0, "PlayerTestScripts.dll' does not exist",
            "Couldn't load the script \"SoundStartProbe\": its assembly 'PlayerTestScripts.dll' is not loaded."},
        // Needed by the probes' assembly first, which cannot be read without it, then by the game's
        // scripts of the start-up scene.
        {"GameScripts.dll", probed, 0, "needs the assembly 'GameScripts', which does not exist",
            "Couldn't load the script \"DeviceSetup\": its assembly 'GameScripts.dll' is not loaded."},
    };
    for (const auto& c : cases)
    {
        const std::string path = c.bundle + "/Data/" + c.file;
        SCOPED_TRACE(path);
        const std::string away = folder.Join("away");
        ASSERT_EQ(std::rename(path.c_str(), away.c_str()), 0);
        const int status = RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "5", c.bundle}, &output, &errors);
        ASSERT_EQ(std::rename(away.c_str(), path.c_str()), 0);
        const std::string said = output + errors;
        EXPECT_EQ(status, c.status) << said;
        EXPECT_EQ(CountLines(output, "The assembly '", c.named), 1) << said;
        const size_t named = said.find(c.named);
        EXPECT_NE(said.find(c.then, named), std::string::npos) << c.then << "\n--- got:\n" << said;
        for (const char* misleading : {"is damaged", "doesn't match the class name", "cannot be read", "Assertion"})
            EXPECT_EQ(said.find(misleading), std::string::npos) << misleading << "\n--- got:\n" << said;
        // A stopped start-up tries nothing more; a player without some scripts runs to its quit.
        if (c.status != 0)
            EXPECT_EQ(said.find("GameScripts"), std::string::npos) << said;
        else
            EXPECT_NE(output.find("-> applicationWillTerminate()"), std::string::npos) << said;
    }
}

// The game's scripts naming what the engine they are built against, or the runtime's core library,
// does not have. A class it lacks is found as the assembly is checked, which is then refused by
// name; a method it lacks is found only when a call needs it, each time, and is named once with
// the script's class and assembly rather than once a frame.
TEST(DamagedAssemblies, WhatTheEngineLacksIsNamedOnceWithTheScriptsAssembly)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {bundle}, &output, &errors), 0) << output << errors;
    const std::string path = bundle + "/Data/GameScripts.dll";
    std::string original;
    ASSERT_TRUE(ReadWholeFile(path, original));
    const struct
    {
        AssemblyDamage damage;
        // The line's start, and its count over the run.
        std::string line;
        int count;
    } cases[] = {
        {kTypeReferenceName, "The assembly 'GameScripts.dll' is not loaded: " + std::string(DamagePhrase(kTypeReferenceName)), 1},
        {kCorlibTypeReferenceName, "The assembly 'GameScripts.dll' is not loaded: " + std::string(DamagePhrase(kCorlibTypeReferenceName)), 1},
        // The menu's buttons, drawn every frame.
        {kMemberReferenceName,
            "The script class 'MainMenu' of the assembly 'GameScripts.dll' uses a type or member its assemblies do not hold: each call that "
            "needs it fails, and only the first is logged. " + std::string(DamagePhrase(kMemberReferenceName)),
            1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const std::vector<uint8_t> damaged = DamagedBuiltAssembly("GameScripts.dll", c.damage);
        ASSERT_FALSE(damaged.empty());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        const int status = RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "70", bundle}, &output, &errors);
        ASSERT_TRUE(WriteTextFile(path, original));
        EXPECT_EQ(status, 0) << output << errors;
        const std::vector<std::string> lines = LinesAfter(output, c.line.substr(0, 4));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return ("The " + line).rfind(c.line, 0) == 0; }), c.count)
            << output;
        EXPECT_EQ(output.find("TypeLoadException"), std::string::npos) << output;
        EXPECT_EQ(output.find("Assertion"), std::string::npos) << output;
    }
}

// An assembly's symbol file, which the runtime would read itself as the assembly loads, is read
// as the assembly is: one that is no file it can read, not the assembly's or not whole, is skipped
// with one line, and the game runs on; a named pipe there kept the player from ever showing a frame.
TEST(DamagedAssemblies, ASymbolFileThatIsNoneIsSkippedWithALineAndTheGameRunsOn)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {bundle}, &output, &errors), 0) << output << errors;
    const std::string data = bundle + "/Data/";
    std::string engineSymbols, gameSymbols;
    ASSERT_TRUE(ReadWholeFile(data + "HalvoEngine.dll.mdb", engineSymbols));
    ASSERT_TRUE(ReadWholeFile(data + "GameScripts.dll.mdb", gameSymbols));
    const std::string gameSymbolsCut = gameSymbols.substr(0, gameSymbols.size() * 3 / 5);
    const std::string engineSymbolsCut = engineSymbols.substr(0, engineSymbols.size() / 2);
    const struct
    {
        const char* assembly;
        std::function<bool(const std::string&)> make;
        std::string why;
    } cases[] = {
        {"HalvoDomainLoad.exe", [](const std::string& at) { return mkfifo(at.c_str(), 0600) == 0; }, "is a named pipe (FIFO), not a regular file"},
        {"HalvoEngine.dll", [](const std::string& at) { return mkfifo(at.c_str(), 0600) == 0; }, "is a named pipe (FIFO), not a regular file"},
        {"GameScripts.dll", [](const std::string& at) { return mkfifo(at.c_str(), 0600) == 0; }, "is a named pipe (FIFO), not a regular file"},
        {"GameScripts.dll", [](const std::string& at) { return symlink("/dev/zero", at.c_str()) == 0; }, "is a device, not a regular file"},
        {"GameScripts.dll", [](const std::string& at) { return WriteTextFile(at, std::string(300, 'x')); }, "is no symbol file"},
        {"GameScripts.dll", [&](const std::string& at) { return WriteTextFile(at, engineSymbols); }, "is the symbol file of another build of the assembly"},
        // Taken in silence before, and exceptions lost their files and lines.
        {"GameScripts.dll", [&](const std::string& at) { return WriteTextFile(at, gameSymbolsCut); },
            "is cut short: it holds " + std::to_string(gameSymbolsCut.size()) + " of the " + std::to_string(gameSymbols.size()) + " bytes its header gives"},
        {"HalvoEngine.dll", [&](const std::string& at) { return WriteTextFile(at, engineSymbolsCut); },
            "is cut short: it holds " + std::to_string(engineSymbolsCut.size()) + " of the " + std::to_string(engineSymbols.size()) + " bytes its header gives"},
    };
    for (const auto& c : cases)
    {
        const std::string symbols = data + c.assembly + ".mdb";
        SCOPED_TRACE(symbols + " " + c.why);
        std::string original;
        ASSERT_TRUE(ReadWholeFile(symbols, original));
        ASSERT_EQ(std::remove(symbols.c_str()), 0);
        ASSERT_TRUE(c.make(symbols));
        ChildProcess player;
        ASSERT_TRUE(player.Start(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "30", bundle}));
        const bool ended = player.WaitAtMost(60.0);
        if (!ended)
            player.Signal(SIGKILL);
        std::remove(symbols.c_str());
        ASSERT_TRUE(WriteTextFile(symbols, original));
        ASSERT_TRUE(ended) << "the player never ended";
        EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStdout() << player.GetStderr();
        EXPECT_EQ(CountLines(player.GetStdout(), "The symbol file '", symbols + "' " + c.why
                + ": it is skipped, and the assembly's exceptions name no file or line"), 1)
            << player.GetStdout();
        EXPECT_EQ(CountLines(player.GetStdout(), "The symbol file '", ""), 1) << player.GetStdout();
        // The game started: its start-up scene's scripts loaded the menu after "mainData".
        EXPECT_EQ(LinesAfter(player.GetStdout(), "End Load File completely").size(), 2u) << player.GetStdout();
        EXPECT_EQ(player.GetStderr().find("ymbol"), std::string::npos) << player.GetStderr();
    }
}

// A native library beside an assembly, under the name the managed runtime looks for compiled code
// by: the player runs its assemblies by its own compiler and never loads it, so nothing in it
// runs, and the game starts as without it. Loaded, it wrote its mark and the player crashed.
TEST(DamagedAssemblies, ANativeLibraryBesideAnAssemblyIsNeverLoaded)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {bundle}, &output, &errors), 0) << output << errors;
    std::string library;
    ASSERT_TRUE(ReadWholeFile(HALVO_STRAY_NATIVE_IMAGE_PATH, library));
    const std::string mark = folder.Join("mark");
    for (const char* assembly : {"HalvoDomainLoad.exe", "HalvoEngine.dll", "GameScripts.dll"})
    {
        const std::string beside = bundle + "/Data/" + assembly + ".so";
        SCOPED_TRACE(beside);
        ASSERT_TRUE(WriteTextFile(beside, library));
        const int status = RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "30", bundle}, &output, &errors,
            {"HALVO_STRAY_IMAGE_MARK=" + mark});
        std::string marked;
        const bool loaded = ReadWholeFile(mark, marked);
        std::remove(mark.c_str());
        ASSERT_EQ(std::remove(beside.c_str()), 0);
        EXPECT_FALSE(loaded) << marked;
        EXPECT_EQ(status, 0) << output << errors;
        // The game started: its start-up scene's scripts loaded the menu after "mainData".
        EXPECT_EQ(LinesAfter(output, "End Load File completely").size(), 2u) << output;
    }
}
