// The real halvo-player, run headless on bundle folders the data builder wrote.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/UserDefaults.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/VirtualDisplay.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/TestProgram.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kPlayer = HALVO_PLAYER_PATH;
const char* const kDataBuilder = HALVO_DATABUILDER_PATH;

struct PlayerRun
{
    int status;
    std::string output;
    std::string errors;
};

PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
{
    PlayerRun run;
    run.status = RunProgram(kPlayer, arguments, &run.output, &run.errors, environment);
    return run;
}

// The player's output without the line printed for every class kept.
std::vector<std::string> HostLines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.rfind("->", 0) == 0 || line.rfind("WARNING ->", 0) == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::count(lines.begin(), lines.end(), line));
}

class PlayerEndToEndTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_Folder.GetPath().empty()); }

    // The game, or with the showcase in place of its start-up.
    std::string WriteSampleBundle(const std::string& name = "bundle", bool showcase = false)
    {
        const std::string bundle = m_Folder.Join(name);
        std::vector<std::string> arguments = {bundle};
        if (showcase)
            arguments.insert(arguments.begin(), "--showcase");
        std::string output, errors;
        EXPECT_EQ(RunProgram(kDataBuilder, arguments, &output, &errors), 0) << output << errors;
        return bundle;
    }

    TemporaryFolder m_Folder;
};

TEST_F(PlayerEndToEndTest, RunsTheSampleBundleWithScriptedInputAndQuitsCleanly)
{
    const std::string bundle = WriteSampleBundle();
    const std::string input = m_Folder.Join("input.txt");
    ASSERT_TRUE(WriteTextFile(input,
        "frame 10 touch-begin id=1 x=160 y=240\n"
        "frame 11 touch-begin id=2 x=20 y=30\n"
        "frame 12 touch-move id=1 x=170 y=250\n"
        "frame 20 touch-end id=1\n"
        "frame 21 touch-cancel id=2\n"
        "frame 40 pause\n"
        "frame 50 resume\n"
        "frame 100 accel 0 -1 0\n"
        "frame 101 accel 0.1 -0.9 0\n"));
    // A preference from an earlier run must come through this one.
    const std::string prefs = m_Folder.Join("player.prefs");
    {
        UserDefaults earlier(prefs);
        earlier.SetString("Earlier", "kept");
        ASSERT_TRUE(earlier.Synchronize());
    }
    const std::string screenshot = m_Folder.Join("frame.png");

    // 200 frames presented: the first tick has nothing to present yet.
    const PlayerRun run = RunPlayer({"--headless", "--frames", "201", "--fixed-clock", "--input", input, "--prefs", prefs,
        "--screenshot", screenshot, bundle});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    // The graphics device set GL up, reset it after the first level load and presented every
    // frame without a single GL error.
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;

    // The phone's start-up lines, then the run, then the quit. Without samples the watchdog forces
    // a registration on the first tick and 90 ticks later; the samples of frame 100 silence it.
    const std::vector<std::string> expected = {
        "-> registered halvo classes",
        "-> registered mono modules",
        "-> applicationDidFinishLaunching()",
        "-> applicationDidBecomeActive()",
        "-> force accelerometer registration",
        "-> applicationDidResignActive()",
        "-> applicationDidBecomeActive()",
        "-> force accelerometer registration",
        "-> applicationWillTerminate()",
    };
    EXPECT_EQ(HostLines(run.output), expected) << run.output;
    EXPECT_LT(run.output.find("Halvo runtime class registered"), run.output.find("-> registered halvo classes"));
    EXPECT_EQ(run.output.find("Stale touch detected!"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
    // The physics kit started and loaded the sample's settings and default material.
    EXPECT_EQ(run.output.find("Couldn't load physics"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Physics is not available"), std::string::npos) << run.output;
    // The script host loads the game's scripts and finds every class it needs.
    for (const char* complaint : {"Failed loading assembly", "Loading script assembly", "Couldn't load the script", "couldn't be found"})
        EXPECT_EQ(run.output.find(complaint), std::string::npos) << complaint << "\n" << run.output;

    UserDefaults after(prefs);
    std::string value;
    ASSERT_TRUE(after.GetStringValue("Earlier", &value)) << "the preferences file is gone or unreadable";
    EXPECT_EQ(value, "kept");

    std::string png;
    ASSERT_TRUE(ReadWholeFile(screenshot, png));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\x40\0\0\x01\xe0", 8)) << "a 320 x 480 frame";
}

// The showcase as the player draws it at frame 30: the camera's background, the pitch under
// the sun, the crate and the ball falling just before it hits. The clock is fixed, so a second run
// draws the same frame. (The scene at rest is checked with the crate's runs.)
TEST_F(PlayerEndToEndTest, TheStartUpSceneIsDrawnTheSameOnEveryRun)
{
    const std::string bundle = WriteSampleBundle("bundle", true);
    std::vector<uint8_t> first;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const std::string screenshot = m_Folder.Join("frame-" + std::to_string(run) + ".png");
        const PlayerRun result = RunPlayer({"--headless", "--frames", "30", "--fixed-clock", "--screenshot", screenshot, bundle});
        ASSERT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(result.output.find("(Error: "), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("OpenGLES error"), std::string::npos) << result.output;
        PNGFile file;
        ASSERT_TRUE(ReadPNGFile(screenshot, file));
        ASSERT_EQ(file.width, 320);
        ASSERT_EQ(file.height, 480);
        const std::vector<uint8_t> pixels = OpaqueRGBAPixels(file);
        if (run == 0)
        {
            EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/StartUpScene.png", pixels, file.width, file.height,
                kScreenshotTolerance));
            first = pixels;
        }
        else
            EXPECT_TRUE(pixels == first) << "a second run drew another frame";
    }
}

TEST_F(PlayerEndToEndTest, ZeroFramesStartsAndQuits)
{
    const PlayerRun run = RunPlayer({"--headless", "--frames", "0", "--fixed-clock", WriteSampleBundle()});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    const std::vector<std::string> lines = HostLines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
    EXPECT_EQ(CountOf(lines, "-> force accelerometer registration"), 0u);
    EXPECT_EQ(run.output.find("start-up:"), std::string::npos) << "timed without --timing";
}

// "--timing" prints one line at the first frame presented (a frame shows at the start of the
// next), the start-up split into parts that add up to it; a run that presents nothing says so at
// the quit. Headless and in a window (SDL's offscreen driver: no display needed).
TEST_F(PlayerEndToEndTest, TimingReportsStartUpAtTheFirstFramePresented)
{
    const std::string bundle = WriteSampleBundle();
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"headless", {"--headless", "--fixed-clock"}, {}},
        {"window", {}, {"SDL_VIDEODRIVER=offscreen"}},
    };
    const char* const kParts[] = {"file reading", "awakening", "script instances", "managed collection", "texture upload",
        "assembly check", "managed runtime start", "engine start", "window and GL context", "first level load", "first frame", "other"};
    std::string pattern = "start-up: ([0-9]+)\\.([0-9]) ms to the first frame presented \\(";
    for (const char* part : kParts)
        pattern += std::string(part == kParts[0] ? "" : ", ") + part + " ([0-9]+)\\.([0-9]) ms";
    const std::regex line(pattern + "\\)\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--frames", "3", "--timing", bundle});
        const PlayerRun run = RunPlayer(arguments, c.environment);
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        std::smatch found;
        ASSERT_TRUE(std::regex_search(run.output, found, line)) << run.output;
        EXPECT_EQ(run.output.find("start-up:"), run.output.rfind("start-up:")) << "reported more than once";
        EXPECT_LT(size_t(found.position(0)), run.output.find("-> applicationWillTerminate()"));
        // In tenths of a millisecond: the total, then each part in the order above.
        std::vector<long> figures;
        for (size_t i = 1; i + 1 < found.size(); i += 2)
            figures.push_back(std::stol(found[i]) * 10 + std::stol(found[i + 1]));
        ASSERT_EQ(figures.size(), std::size(kParts) + 1);
        std::map<std::string, long> parts;
        long sum = 0;
        for (size_t i = 0; i < std::size(kParts); ++i)
        {
            parts[kParts[i]] = figures[i + 1];
            sum += figures[i + 1];
        }
        const long total = figures[0];
        EXPECT_GT(total, 0);
        // The parts are disjoint and the rest is "other": they add up to the total as printed.
        EXPECT_EQ(sum, total) << found[0];
        // The bundle's files are read and its textures uploaded before anything is drawn, and every
        // stage of the start-up takes some time.
        for (const char* part : {"file reading", "texture upload", "assembly check", "managed runtime start", "engine start", "window and GL context",
                 "first frame"})
            EXPECT_GT(parts[part], 0) << part << " in " << found[0];
        // The named parts are where the start-up goes; what none of them counts (the host's own
        // preparation, the wait for the next tick) is the lesser part.
        EXPECT_LT(parts["other"] * 2, total) << found[0];
    }

    const PlayerRun unseen = RunPlayer({"--headless", "--frames", "1", "--fixed-clock", "--timing", bundle});
    ASSERT_EQ(unseen.status, 0) << unseen.output << unseen.errors;
    EXPECT_NE(unseen.output.find("start-up: no frame was presented\n"), std::string::npos) << unseen.output;
}

// With "--timing", each level loaded after the start-up's is reported once, at its first frame
// presented, in time from the start of the program: the sample's start-up scene asks for the menu
// (level 1) in its first frame, the menu loads and is drawn in the second, and that frame shows at
// the start of the third. Rows by the frames run.
TEST_F(PlayerEndToEndTest, TimingReportsALaterLevelAtItsFirstFramePresented)
{
    const std::string bundle = WriteSampleBundle();
    const std::regex startup("start-up: ([0-9]+)\\.([0-9]) ms to the first frame presented");
    const std::regex level("level ([0-9]+) \"([^\"]+)\": ([0-9]+)\\.([0-9]) ms to its first frame presented\n");
    const struct
    {
        int frames;
        bool menuShown;
    } cases[] = {{2, false}, {3, true}, {40, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        const PlayerRun run = RunPlayer({"--headless", "--fixed-clock", "--frames", std::to_string(c.frames), "--timing", bundle});
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        std::smatch started;
        ASSERT_TRUE(std::regex_search(run.output, started, startup)) << run.output;
        const auto lines = std::sregex_iterator(run.output.begin(), run.output.end(), level);
        ASSERT_EQ(size_t(std::distance(lines, std::sregex_iterator())), c.menuShown ? 1u : 0u) << run.output;
        if (!c.menuShown)
            continue;
        const std::smatch& menu = *lines;
        EXPECT_EQ(menu[1], "1") << menu[0];
        EXPECT_GT(size_t(menu.position(0)), size_t(started.position(0))) << run.output;
        // In tenths of a millisecond: the menu comes after everything the start-up line counts.
        const long menuTenths = std::stol(menu[3]) * 10 + std::stol(menu[4]);
        const long startupTenths = std::stol(started[1]) * 10 + std::stol(started[2]);
        EXPECT_GT(menuTenths, startupTenths) << run.output;
    }
}

// Writes a bundle like the builder's but with the global manager of a slot missing, or stored
// as one of another class.
std::string WriteBundleWithoutManager(const std::string& bundle, int slot, int wrongClassSlot = -1)
{
    EnsureMessageHandlersBuilt();
    InitializeEngineNoGraphics();
    const std::string data = AppendPathName(bundle, "Data");
    mkdir(bundle.c_str(), 0700);
    mkdir(data.c_str(), 0700);
    std::string copyError;
    EXPECT_TRUE(CopyManagedAssemblies(data, GetPlayerAssemblies(), &copyError)) << copyError;
    DataFolderBuilder builder(data);
    builder.AddScene("Assets/Only.scene");
    builder.AddSceneObject(0, CreateGameObject("Main Camera", "Transform", "Camera", nullptr));
    Object* wrong = nullptr;
    if (wrongClassSlot >= 0)
    {
        wrong = Object::Produce(Object::StringToClassID(ManagerContext::GetSlotClassName(wrongClassSlot)));
        if (wrong != nullptr)
            wrong->Reset();
    }
    builder.SetGlobalManager(slot, wrong);
    std::string error;
    EXPECT_TRUE(builder.Write(&error)) << error;
    return bundle;
}

TEST_F(PlayerEndToEndTest, ABrokenBundleEndsWithStatus1AndTheStageThatFailed)
{
    struct Case
    {
        const char* name;
        std::function<std::string(const std::string&)> make;
        std::vector<std::string> messages;
    };
    auto truncated = [this](long size) {
        return [this, size](const std::string& name) {
            const std::string bundle = WriteSampleBundle(name);
            EXPECT_EQ(truncate(AppendPathName(bundle, "Data/mainData").c_str(), size), 0);
            return bundle;
        };
    };
    auto withoutManager = [this](int slot) {
        return [this, slot](const std::string& name) { return WriteBundleWithoutManager(m_Folder.Join(name), slot); };
    };
    const std::string settingsFailed = "PlayerInitEngineNoGraphics settings: Could not preload global game manager #";
    const Case cases[] = {
        // The script host starts first, on the domain-load assembly of the data folder.
        {"empty", [this](const std::string& name) {
             const std::string bundle = m_Folder.Join(name);
             mkdir(bundle.c_str(), 0700);
             return bundle; },
            {"   mono intialization failed\n"}},
        {"no-domain-load-assembly", [this](const std::string& name) {
             const std::string bundle = WriteSampleBundle(name);
             EXPECT_EQ(unlink(AppendPathName(bundle, "Data/HalvoDomainLoad.exe").c_str()), 0);
             return bundle; },
            {"   mono intialization failed\n"}},
        {"no-mainData", [this](const std::string& name) {
             const std::string bundle = WriteSampleBundle(name);
             EXPECT_EQ(unlink(AppendPathName(bundle, "Data/mainData").c_str()), 0);
             return bundle; },
            {"No mainData file was found, quitting player!\n   engine intialization failed\n"}},
        {"mainData-folder", [this](const std::string& name) {
             const std::string bundle = WriteSampleBundle(name);
             const std::string mainData = AppendPathName(bundle, "Data/mainData");
             EXPECT_EQ(unlink(mainData.c_str()), 0);
             EXPECT_EQ(mkdir(mainData.c_str(), 0700), 0);
             return bundle; },
            {"/Data/mainData' is a folder, not a file", "No mainData file was found, quitting player!\n   engine intialization failed\n"}},
        {"mainData-fifo", [this](const std::string& name) {
             const std::string bundle = WriteSampleBundle(name);
             const std::string mainData = AppendPathName(bundle, "Data/mainData");
             EXPECT_EQ(unlink(mainData.c_str()), 0);
             EXPECT_EQ(mkfifo(mainData.c_str(), 0600), 0);
             return bundle; },
            {"/Data/mainData' is a named pipe (FIFO), not a regular file",
                "No mainData file was found, quitting player!\n   engine intialization failed\n"}},
        {"truncated-empty", truncated(0), {"/Data/mainData' cannot be read: it is empty", settingsFailed + "0\n   engine intialization failed\n"}},
        {"truncated-header", truncated(20),
            {"/Data/mainData' cannot be read: it is truncated: 20 bytes where its header says", settingsFailed + "0\n   engine intialization failed\n"}},
        {"truncated-half", truncated(8000),
            {"/Data/mainData' cannot be read: it is truncated: 8000 bytes", settingsFailed, "   engine intialization failed\n"}},
        {"no-player-settings", withoutManager(ManagerContext::kPlayerSettings),
            {"/Data/mainData' holds no readable object with file ID 1, the PlayerSettings", settingsFailed + "0\n   engine intialization failed\n"}},
        {"no-input-manager", withoutManager(ManagerContext::kInputManager), {settingsFailed + "1\n   engine intialization failed\n"}},
        {"no-render-manager", withoutManager(ManagerContext::kRenderManager), {settingsFailed + "6\n   engine intialization failed\n"}},
        {"no-build-settings", withoutManager(ManagerContext::kBuildSettings), {settingsFailed + "11\n   engine intialization failed\n"}},
        {"no-quality-settings", withoutManager(ManagerContext::kQualitySettings), {settingsFailed + "13\n   engine intialization failed\n"}},
        {"wrong-class-manager", [this](const std::string& name) {
             return WriteBundleWithoutManager(m_Folder.Join(name), ManagerContext::kDelayedCallManager, ManagerContext::kTimeManager); },
            {"PlayerInitEngineGraphics: Could not load global game manager #9\n", "   gfx intialization failed\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bundle = c.make(c.name);
        const PlayerRun run = RunPlayer({"--headless", "--frames", "10", "--fixed-clock", bundle});
        EXPECT_EQ(run.status, 1) << run.output << run.errors;
        // The line naming the file and the reason comes before the stage's own.
        size_t after = 0;
        for (const std::string& message : c.messages)
        {
            const size_t at = run.output.find(message, after);
            EXPECT_NE(at, std::string::npos) << message << "\n--- got:\n" << run.output;
            after = at != std::string::npos ? at + message.size() : after;
        }
        // Start-up ends the process before the host's loop.
        const std::vector<std::string> lines = HostLines(run.output);
        EXPECT_EQ(CountOf(lines, "-> applicationDidBecomeActive()"), 0u);
        EXPECT_EQ(CountOf(lines, "-> applicationWillTerminate()"), 0u);
    }
}

// Assemblies are code shipped with the bundle: a damaged script assembly is refused with lines
// naming it and the script whose class it held, blaming the assembly rather than the script, and
// the player runs on without scripts.
TEST_F(PlayerEndToEndTest, ADamagedScriptAssemblyIsReportedAndThePlayerRunsOn)
{
    const std::string bundle = WriteSampleBundle("bundle", true);
    const std::string assembly = AppendPathName(bundle, "Data/GameScripts.dll");
    struct stat info;
    ASSERT_EQ(stat(assembly.c_str(), &info), 0);
    ASSERT_EQ(truncate(assembly.c_str(), info.st_size / 2), 0);
    const PlayerRun run = RunPlayer({"--headless", "--frames", "10", "--fixed-clock", bundle});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    for (const char* line : {"Failed loading assembly GameScripts.dll\n", "Loading script assembly \"GameScripts.dll\" failed!",
             "Couldn't load the script \"Mover\": its assembly 'GameScripts.dll' is not loaded."})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n--- got:\n" << run.output;
    EXPECT_EQ(run.output.find("file name doesn't match the class name"), std::string::npos) << run.output;
    const std::vector<std::string> lines = HostLines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
}

// A file of the bundle that is missing, or a folder in its place, is named with what goes with
// it, once, and the player runs on: a listed level asked for by the menu's play button ("level0"
// is level 1, "level1" level 2), the game's script assembly. Without the scripts' assets of
// "sharedData" the start-up scene cannot start the game: the start-up stops there, with status 1.
TEST_F(PlayerEndToEndTest, AMissingDataFileIsNamedWithWhatGoesWithIt)
{
    const std::string sample = WriteSampleBundle("sample");
    const std::string input = m_Folder.Join("play.txt");
    ASSERT_TRUE(WriteTextFile(input, "frame 5 touch-begin id=1 x=96 y=182\nframe 6 touch-end id=1\n"));
    auto removed = [](const std::string& path) { EXPECT_TRUE(std::filesystem::remove(path)) << path; };
    auto folder = [](const std::string& path) {
        EXPECT_TRUE(std::filesystem::remove(path)) << path;
        EXPECT_TRUE(std::filesystem::create_directory(path)) << path; };
    struct Case
    {
        const char* file;
        std::function<void(const std::string&)> damage;
        // The line, around the file's absolute path.
        const char* before;
        const char* after;
        int status = 0;
        // The host's last line.
        const char* last = "-> applicationWillTerminate()";
    };
    const Case cases[] = {
        {"sharedData", removed, "The asset file '",
            "' that 'mainData' refers to does not exist; 'mainData' loses the scripts of 2 script components, which do not run, and the ", 1,
            "-> applicationDidFinishLaunching()"},
        {"level0", removed, "Level 1 couldn't be loaded: its file '", "' does not exist"},
        {"level1", removed, "Level 2 couldn't be loaded: its file '", "' does not exist"},
        {"level1", folder, "Level 2 couldn't be loaded: its file '", "' is a folder, not a file"},
        {"GameScripts.dll", folder, "The assembly '", "' is a folder, not a file"},
    };
    int made = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + c.after);
        const std::string bundle = m_Folder.Join("bundle" + std::to_string(++made));
        std::filesystem::copy(sample, bundle, std::filesystem::copy_options::recursive);
        const std::string file = AppendPathName(bundle, std::string("Data/") + c.file);
        c.damage(file);
        const PlayerRun run = RunPlayer({"--headless", "--frames", "12", "--fixed-clock", "--input", input, bundle});
        EXPECT_EQ(run.status, c.status) << run.output << run.errors;
        if (c.status != 0)
        {
            EXPECT_NE(run.output.find("   first level load failed\n"), std::string::npos) << run.output;
        }
        const std::string line = c.before + file + c.after;
        const size_t at = run.output.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n--- got:\n" << run.output;
        EXPECT_EQ(run.output.find(line, at + 1), std::string::npos) << "named twice\n" << run.output;
        EXPECT_EQ(run.output.find("not added to the build settings"), std::string::npos) << run.output;
        const std::vector<std::string> lines = HostLines(run.output);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
    }
}

TEST_F(PlayerEndToEndTest, AGlobalManagerBeyondTheSettingsIsMadeFreshWhenMissing)
{
    const PlayerRun run = RunPlayer({"--headless", "--frames", "5", "--fixed-clock",
        WriteBundleWithoutManager(m_Folder.Join("no-time-manager"), ManagerContext::kTimeManager)});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
}

// A "mainData" that stores no script manager has no scripts to run, and plays without them; an
// engine assembly that is missing or damaged still stops the player, naming it.
TEST_F(PlayerEndToEndTest, WithoutAScriptManagerThePlayerRunsWithoutScriptsButNeverWithoutItsEngineAssembly)
{
    auto engineAssembly = [](const std::string& bundle) { return AppendPathName(bundle, "Data/HalvoEngine.dll"); };
    struct Case
    {
        const char* name;
        std::function<std::string(const std::string&)> make;
        int status;
    };
    const Case cases[] = {
        {"no-script-manager", [this](const std::string& name) { return WriteBundleWithoutManager(m_Folder.Join(name), ManagerContext::kMonoManager); }, 0},
        {"no-engine-assembly", [&](const std::string& name) {
             const std::string bundle = WriteSampleBundle(name);
             EXPECT_EQ(unlink(engineAssembly(bundle).c_str()), 0);
             return bundle; },
            1},
        {"damaged-engine-assembly", [&](const std::string& name) {
             const std::string bundle = WriteSampleBundle(name);
             struct stat info;
             EXPECT_EQ(stat(engineAssembly(bundle).c_str(), &info), 0);
             EXPECT_EQ(truncate(engineAssembly(bundle).c_str(), info.st_size / 2), 0);
             return bundle; },
            1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bundle = c.make(c.name);
        const PlayerRun run = RunPlayer({"--headless", "--frames", "10", "--fixed-clock", bundle});
        EXPECT_EQ(run.status, c.status) << run.output << run.errors;
        const std::string refused = "PlayerInitEngineGraphics: the engine's script assembly '" + engineAssembly(bundle)
            + "' could not be loaded\n   gfx intialization failed\n";
        const std::vector<std::string> lines = HostLines(run.output);
        if (c.status == 0)
        {
            EXPECT_NE(run.output.find("'mainData' stores no script manager; the player runs without scripts"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("script assembly"), std::string::npos) << run.output;
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
        }
        else
        {
            EXPECT_NE(run.output.find(refused), std::string::npos) << run.output;
            EXPECT_EQ(CountOf(lines, "-> applicationDidBecomeActive()"), 0u);
        }
    }
}

TEST_F(PlayerEndToEndTest, RefusesABadCommandLineOrInputFileBeforeStarting)
{
    const std::string bundle = WriteSampleBundle();
    const std::string badInput = m_Folder.Join("bad.txt");
    ASSERT_TRUE(WriteTextFile(badInput, "frame 1 touch-begin id=1 x=1 y=1\nframe 2 touch-wiggle id=1\n"));
    const std::string pipe = m_Folder.Join("pipe.txt");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string tooMany = m_Folder.Join("fingers.txt");
    std::string fingers;
    for (int id = 1; id <= 100; ++id)
        fingers += "frame 1 touch-begin id=" + std::to_string(id) + " x=1 y=1\n";
    ASSERT_TRUE(WriteTextFile(tooMany, fingers));
    const struct
    {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{}, "halvo-player: no bundle folder given\nTry 'halvo-player --help'.\n"},
        {{"--frames", "many", bundle}, "--frames needs a whole number"},
        {{"--warp", bundle}, "unknown option --warp"},
        {{"--headless", "--input", badInput, bundle}, badInput + ":2: unknown event \"touch-wiggle\""},
        {{"--headless", "--input", m_Folder.Join("none.txt"), bundle}, "none.txt: does not exist"},
        {{"--headless", "--input", pipe, bundle}, pipe + ": is a named pipe (FIFO), not a regular file"},
        {{"--headless", "--input", "/dev/zero", bundle}, "/dev/zero: is a device, not a regular file"},
        {{"--headless", "--input", tooMany, bundle}, tooMany + ":65: touch 65 would be finger 65 down at once"},
        {{"--headless", m_Folder.Join("nowhere")}, "the bundle folder '" + m_Folder.Join("nowhere") + "' does not exist"},
        {{"--headless", badInput}, "the bundle folder '" + badInput + "' is not a folder"},
        // The bundle's own "Data" folder, with or without a slash after it.
        {{"--headless", bundle + "/Data"}, "the bundle folder '" + bundle + "/Data' holds no \"Data\" folder but a bundle's data itself: "
            "a bundle is the folder that holds \"Data\" ('" + bundle + "' here)"},
        {{"--headless", bundle + "/Data/"}, "('" + bundle + "' here)"},
        {{"--headless", "--screenshot", m_Folder.Join("no/such/folder.png"), bundle},
            "cannot write the screenshot " + m_Folder.Join("no/such/folder.png") + ": the folder '" + m_Folder.Join("no/such")
                + "' does not exist"},
        // The screenshot's name is taken by a folder.
        {{"--headless", "--screenshot", m_Folder.GetPath(), bundle}, "cannot write the screenshot " + m_Folder.GetPath() + ": it is a folder"},
        // Every file the run writes is refused alike before it starts, not after the run.
        {{"--headless", "--screenshot", "/proc/self/shot.png", bundle}, "cannot write the screenshot /proc/self/shot.png: it cannot be made: "},
        {{"--headless", "--screenshot", m_Folder.Join(std::string(300, 'n') + ".png"), bundle}, "it cannot be made: File name too long"},
        // A file the run may write that keeps none of it: the picture would be lost with status 0.
        {{"--headless", "--screenshot", "/proc/self/comm", bundle}, "cannot write the screenshot /proc/self/comm: it is a file of the kernel's own"},
        {{"--headless", "--prefs", m_Folder.GetPath(), bundle}, "cannot write the preferences " + m_Folder.GetPath() + ": it is a folder"},
        {{"--headless", "--prefs", "/proc/self/player.prefs", bundle}, "cannot write the preferences /proc/self/player.prefs: it cannot be made: "},
        {{"--headless", "--prefs", m_Folder.Join("no/such/player.prefs"), bundle},
            "cannot write the preferences " + m_Folder.Join("no/such/player.prefs") + ": the folder '" + m_Folder.Join("no/such") + "' does not exist"},
        {{"--headless", "--fixed-clock", "--record-sound", "/proc/self/sound.wav", bundle},
            "cannot write the sound recording /proc/self/sound.wav: it cannot be made: "},
        // Which of two values was meant cannot be known.
        {{"--headless", "--frames", "5", "--frames", "7", bundle}, "--frames is given twice"},
        // A window needs a display; without one the line points at the way out.
        {{"--frames", "5", bundle}, "no display to open a window on (DISPLAY is not set); run with --headless"},
    };
    for (const auto& c : cases)
    {
        const PlayerRun run = RunPlayer(c.arguments, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
        EXPECT_EQ(run.status, 2) << c.expected;
        EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "") << "nothing may start";
    }

    const PlayerRun help = RunPlayer({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.find("Usage: halvo-player [options] BUNDLE_DIR"), 0u) << help.output;
}

// The player runs on without its built-in resources, but says which file it could not use and
// why; nothing waits on a FIFO in the file's place.
TEST_F(PlayerEndToEndTest, BuiltInResourcesThatCannotBeReadAreReportedByName)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> damage;
        std::string line;
    };
    const Case cases[] = {
        {"missing", [](const std::string& path) { EXPECT_EQ(unlink(path.c_str()), 0); },
            "' does not exist: built-in shaders, textures, fonts and meshes are missing"},
        {"empty", [](const std::string& path) { EXPECT_EQ(truncate(path.c_str(), 0), 0); }, "' cannot be read: it is empty"},
        {"garbage", [](const std::string& path) { EXPECT_TRUE(WriteTextFile(path, std::string(400, 'g'))); },
            "' cannot be read: its header is invalid"},
        {"fifo", [](const std::string& path) {
             EXPECT_EQ(unlink(path.c_str()), 0);
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0); },
            "' is a named pipe (FIFO), not a regular file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bundle = WriteSampleBundle(c.name);
        const std::string resources = AppendPathName(bundle, "Data/halvo default resources");
        c.damage(resources);
        const PlayerRun run = RunPlayer({"--headless", "--frames", "3", "--fixed-clock", bundle});
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_NE(run.output.find("'" + resources + c.line), std::string::npos) << run.output;
    }
}

// Without its built-in resources, or with them damaged, the player says once what it misses, and
// the GUI runs on without a skin or a font: the showcase's form takes a name in a focused field.
TEST_F(PlayerEndToEndTest, UnreadableBuiltInResourcesAreReportedOnceAndTheGUIRunsWithoutThem)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> damage;
        std::string line;
    };
    const Case cases[] = {
        {"removed", [](const std::string& path) { EXPECT_EQ(unlink(path.c_str()), 0); }, "' does not exist"},
        // Bytes in the middle of the type trees: the file's header is refused.
        {"damaged", [](const std::string& path) {
             std::string bytes;
             ASSERT_TRUE(ReadWholeFile(path, bytes));
             ASSERT_GT(bytes.size(), 8u);
             const size_t metadataSize = size_t(UInt8(bytes[0])) << 24 | size_t(UInt8(bytes[1])) << 16 | size_t(UInt8(bytes[2])) << 8 | UInt8(bytes[3]);
             ASSERT_LT(metadataSize, bytes.size());
             bytes.replace(bytes.size() - metadataSize / 2, 64, 64, '\xff');
             ASSERT_TRUE(WriteTextFile(path, bytes)); },
            "' cannot be read: its header is invalid"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bundle = WriteSampleBundle(c.name, true);
        const std::string resources = AppendPathName(bundle, "Data/halvo default resources");
        c.damage(resources);
        const PlayerRun run = RunPlayer({"--headless", "--frames", "40", "--fixed-clock", "--input", SourceTreePath("Game/Input/TypeAName.txt"), bundle});
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_NE(run.output.find("'" + resources + c.line), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("The resource Arial Rounded Bold.ttf could not be loaded from the resource file!"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        // Every logged line once.
        std::map<std::string, int> logged;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.find(" (Filename: ") != std::string::npos)
                ++logged[line];
        }
        for (const auto& line : logged)
            EXPECT_EQ(line.second, 1) << line.first;
    }
}

// What can only be found out at the end: a folder that went during the run, or no frame to show.
// The run itself quits cleanly, and no picture is left behind.
TEST_F(PlayerEndToEndTest, AScreenshotThatCannotBeWrittenEndsTheRunWithStatus3)
{
    const std::string bundle = WriteSampleBundle();
    const std::string shot = m_Folder.Join("shot.png");
    {
        SCOPED_TRACE("no frame");
        const PlayerRun run = RunPlayer({"--headless", "--frames", "0", "--fixed-clock", "--screenshot", shot, bundle});
        EXPECT_EQ(run.status, 3) << run.output << run.errors;
        EXPECT_NE(run.errors.find("halvo-player: no frame was drawn, so no screenshot is written to " + shot + "\n"), std::string::npos)
            << run.errors;
        struct stat info;
        EXPECT_NE(stat(shot.c_str(), &info), 0);
        const std::vector<std::string> lines = HostLines(run.output);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
    }
    {
        // Checked and there at the start, gone by the end: the run's frames outlast the wait for
        // its start, however busy the machine, and at least one is drawn.
        SCOPED_TRACE("a folder that went");
        const std::string gone = m_Folder.Join("gone");
        ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
        const std::string file = gone + "/shot.png";
        ChildProcess player;
        ASSERT_TRUE(player.Start(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "600", "--screenshot", file, bundle}));
        ASSERT_TRUE(player.WaitForOutput("-> applicationDidBecomeActive()")) << player.GetStdout() << player.GetStderr();
        EXPECT_EQ(rmdir(gone.c_str()), 0);
        ASSERT_TRUE(player.Wait());
        EXPECT_EQ(player.GetExitStatus(), 3) << player.GetStdout() << player.GetStderr();
        EXPECT_NE(player.GetStderr().find("halvo-player: cannot write " + file), std::string::npos) << player.GetStderr();
        struct stat info;
        EXPECT_NE(stat(file.c_str(), &info), 0);
        const std::vector<std::string> lines = HostLines(player.GetStdout());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
    }
}

TEST_F(PlayerEndToEndTest, AQuitSignalGoesThroughThePlayersCleanUp)
{
    const std::string bundle = WriteSampleBundle();
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        ChildProcess player;
        ASSERT_TRUE(player.Start(kPlayer, {"--headless", bundle}));
        ASSERT_TRUE(player.WaitForOutput("-> applicationDidBecomeActive()\n")) << player.GetStdout();
        player.Signal(signal);
        ASSERT_TRUE(player.Wait());
        EXPECT_TRUE(player.Exited()) << "ended by signal " << player.GetTermSignal();
        EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStdout() << player.GetStderr();
        const std::vector<std::string> lines = HostLines(player.GetStdout());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
    }
}

// The clean quit waits for the frame to end; a frame that never ends leaves it to a second
// signal, which ends the process at once.
TEST_F(PlayerEndToEndTest, ASecondQuitSignalEndsAPlayerWhoseFrameNeverEnds)
{
    const std::string bundle = m_Folder.Join("endless");
    std::vector<std::string> arguments = ProbeArguments({"0:EndlessFrame"});
    arguments.push_back(bundle);
    std::string output, errors;
    ASSERT_EQ(RunProgram(kDataBuilder, arguments, &output, &errors), 0) << output << errors;
    ChildProcess player;
    ASSERT_TRUE(player.Start(kPlayer, {"--headless", "--fixed-clock", bundle}));
    ASSERT_TRUE(player.WaitForOutput("EndlessFrame: this frame never ends")) << player.GetStdout();
    player.Signal(SIGTERM);
    // Two seconds of the stuck frame: the first signal asked for the quit, which cannot come.
    player.ReadFor(2.0);
    EXPECT_EQ(player.GetStdout().find("-> applicationWillTerminate()"), std::string::npos);
    EXPECT_FALSE(player.Exited()) << player.GetStdout();
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.Wait());
    EXPECT_FALSE(player.Exited()) << "exited with " << player.GetExitStatus();
    EXPECT_EQ(player.GetTermSignal(), SIGTERM);
    EXPECT_EQ(CountOf(HostLines(player.GetStdout()), "-> applicationWillTerminate()"), 0u);
}

TEST_F(PlayerEndToEndTest, AWindowThatCannotBeOpenedFailsTheGraphicsDeviceStage)
{
    const PlayerRun run = RunPlayer({"--frames", "5", WriteSampleBundle()}, {"SDL_VIDEODRIVER=no-such-driver"});
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_NE(run.output.find("   gfx device intialization failed\n"), std::string::npos) << run.output;
    EXPECT_NE(run.errors.find("halvo-player: SDL could not start its video"), std::string::npos) << run.errors;
    EXPECT_EQ(CountOf(HostLines(run.output), "-> applicationDidBecomeActive()"), 0u);
}

// A window opens on the display the environment names or not at all: SDL would fall back to a
// window nobody sees and run on. A display that is not there is named and ends the run as a bad
// command line does, before anything starts; a video driver chosen through SDL's own variable is
// the user's call.
TEST_F(PlayerEndToEndTest, AWindowOpensOnTheDisplayNamedOrTheRunEndsNamingIt)
{
    const std::string bundle = WriteSampleBundle();
    // A display number no server holds: neither its socket nor its lock file is there.
    std::string absent;
    for (int number = 4242; absent.empty(); ++number)
    {
        const std::string n = std::to_string(number);
        if (access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0 && access(("/tmp/.X" + n + "-lock").c_str(), F_OK) != 0)
            absent = ":" + n;
    }
    VirtualDisplay display;
    const bool haveServer = display.Start();
    const std::string refused = " for a window; run with --headless to draw off-screen\n";
    const struct
    {
        const char* name;
        std::vector<std::string> environment;
        int status;
        std::string line;
    } cases[] = {
        {"no X server", {"DISPLAY=" + absent, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 2,
            "halvo-player: cannot open the display '" + absent + "' (DISPLAY)" + refused},
        {"no Wayland server", {"DISPLAY=", "WAYLAND_DISPLAY=halvo-no-such-display", "SDL_VIDEODRIVER="}, 2,
            "halvo-player: cannot open the display 'halvo-no-such-display' (WAYLAND_DISPLAY)" + refused},
        {"neither", {"DISPLAY=" + absent, "WAYLAND_DISPLAY=halvo-no-such-display", "SDL_VIDEODRIVER="}, 2,
            "halvo-player: cannot open the display '" + absent + "' (DISPLAY) nor the display 'halvo-no-such-display' (WAYLAND_DISPLAY)" + refused},
        {"a driver of the user's", {"DISPLAY=" + absent, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"}, 0, ""},
        {"an X server", {display.Environment(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.environment[0] == display.Environment() && !haveServer)
            continue;
        const PlayerRun run = RunPlayer({"--frames", "5", bundle}, c.environment);
        EXPECT_EQ(run.status, c.status) << run.output << run.errors;
        if (c.status != 0)
        {
            EXPECT_NE(run.errors.find(c.line), std::string::npos) << run.errors;
            EXPECT_EQ(run.output, "") << "nothing may start";
            continue;
        }
        const std::vector<std::string> lines = HostLines(run.output);
        ASSERT_FALSE(lines.empty()) << run.errors;
        EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
    }
}

// The windowed path without a display: SDL's offscreen video driver also gives an ES 1.1 context.
TEST_F(PlayerEndToEndTest, RunsInAnSDLWindow)
{
    const std::string screenshot = m_Folder.Join("window.png");
    const PlayerRun run = RunPlayer({"--frames", "201", "--screenshot", screenshot, WriteSampleBundle()}, {"SDL_VIDEODRIVER=offscreen"});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find("OpenGLES error"), std::string::npos) << run.output;
    const std::vector<std::string> lines = HostLines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
    std::string png;
    ASSERT_TRUE(ReadWholeFile(screenshot, png));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\x40\0\0\x01\xe0", 8));
}

// A real window on an X server: the focus pauses and resumes the player, the mouse is a finger,
// and a quit signal still ends in the player's clean-up.
TEST_F(PlayerEndToEndTest, AWindowsFocusPausesAndResumesAndTheMouseIsAFinger)
{
    VirtualDisplay display;
    if (!display.Start())
        GTEST_SKIP() << "no Xvfb and xdotool on this machine";

    ChildProcess player;
    ASSERT_TRUE(player.Start(kPlayer, {WriteSampleBundle()}, {display.Environment()}));
    ASSERT_TRUE(player.WaitForOutput("-> applicationDidBecomeActive()\n")) << player.GetStdout() << player.GetStderr();

    const std::string window = display.Xdotool({"search", "--sync", "--name", "^Halvo$"});
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(display.Xdotool({"getwindowgeometry", window}).find("Window " + window), 0u);
    const std::string root = display.Xdotool({"search", "--maxdepth", "0", "--name", ""});
    ASSERT_FALSE(root.empty());

    display.Xdotool({"windowfocus", "--sync", window});
    // A press and a drag inside the window, then the focus goes elsewhere with the finger down.
    display.Xdotool({"mousemove", "--window", window, "100", "100", "mousedown", "1", "mousemove", "--window", window, "140", "180"});
    display.Xdotool({"windowfocus", "--sync", root});
    EXPECT_TRUE(player.WaitForOutput("-> applicationDidResignActive()\n")) << player.GetStdout();
    display.Xdotool({"mouseup", "1"});
    display.Xdotool({"windowfocus", "--sync", window});
    // The second "active" line, after the resign.
    const std::string resumed = "-> applicationDidBecomeActive()\n";
    const size_t resigned = player.GetStdout().find("-> applicationDidResignActive()\n");
    EXPECT_TRUE(player.WaitForOutput(resumed, resigned)) << player.GetStdout();
    display.Xdotool({"mousemove", "--window", window, "50", "60", "click", "1"});

    player.Signal(SIGTERM);
    ASSERT_TRUE(player.Wait());
    EXPECT_TRUE(player.Exited()) << "ended by signal " << player.GetTermSignal() << "\n" << player.GetStderr();
    EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStdout() << player.GetStderr();
    const std::vector<std::string> lines = HostLines(player.GetStdout());
    EXPECT_EQ(CountOf(lines, "-> applicationDidResignActive()"), 1u) << player.GetStdout();
    EXPECT_EQ(CountOf(lines, "-> applicationDidBecomeActive()"), 2u) << player.GetStdout();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
    // The mouse's finger (cancelled with the focus, its late release dropped) left the engine's
    // touch slots consistent.
    EXPECT_EQ(player.GetStdout().find("Stale touch detected!"), std::string::npos) << player.GetStdout();
    EXPECT_EQ(player.GetStdout().find("Touch "), std::string::npos) << player.GetStdout();
}

// Whether every pixel of an RGB picture has the first one's colour.
bool IsOneColour(const std::vector<uint8_t>& rgb)
{
    for (size_t i = 3; i < rgb.size(); ++i)
        if (rgb[i] != rgb[i % 3])
            return false;
    return true;
}

// A paused player draws no frame, yet its window must show the frame drawn last whenever the
// system has it redraw: after the window is mapped again (which clears it to black) and after a
// window moved over it and away (which leaves that window's picture). The showcase moves every
// frame, so a picture that stays the same from the pause to the quit's screenshot shows that no
// frame ran meanwhile.
TEST_F(PlayerEndToEndTest, APausedWindowShowsItsLastFrameWhenTheSystemHasItRedrawn)
{
    VirtualDisplay display;
    if (!display.Start())
        GTEST_SKIP() << "no Xvfb and xdotool on this machine";

    const std::string screenshot = m_Folder.Join("paused.png");
    ChildProcess player;
    ASSERT_TRUE(player.Start(kPlayer, {"--screenshot", screenshot, WriteSampleBundle("showcase", true)}, {display.Environment()}));
    ASSERT_TRUE(player.WaitForOutput("-> applicationDidBecomeActive()\n")) << player.GetStdout() << player.GetStderr();
    const std::string window = display.Xdotool({"search", "--sync", "--name", "^Halvo$"});
    ASSERT_FALSE(window.empty());
    const std::string root = display.Xdotool({"search", "--maxdepth", "0", "--name", ""});
    ASSERT_FALSE(root.empty());
    const int width = 320, height = 480;
    auto read = [&] { return display.ReadWindowPixels(window, width, height); };
    // Polls the window while the player runs on; the output is read meanwhile.
    auto waitFor = [&](const std::function<bool(const std::vector<uint8_t>&)>& wanted, std::vector<uint8_t>& seen) {
        for (;;)
        {
            seen = read();
            if (wanted(seen))
                return true;
            if (Halvo::SecondsLeftToWait() <= 0.0)
                return false;
            player.ReadFor(0.1);
        }
    };

    // Running, the window changes from frame to frame.
    display.Xdotool({"windowfocus", "--sync", window});
    std::vector<uint8_t> running;
    ASSERT_TRUE(waitFor([](const std::vector<uint8_t>& rgb) { return !rgb.empty() && !IsOneColour(rgb); }, running))
        << "the running window shows no frame";
    std::vector<uint8_t> later;
    ASSERT_TRUE(waitFor([&](const std::vector<uint8_t>& rgb) { return !rgb.empty() && rgb != running; }, later))
        << "the showcase does not move";

    display.Xdotool({"windowfocus", "--sync", root});
    ASSERT_TRUE(player.WaitForOutput("-> applicationDidResignActive()\n")) << player.GetStdout();

    struct Redraw
    {
        const char* name;
        std::function<bool()> ask;
    };
    const Redraw redraws[] = {
        {"the window mapped again",
            [&] {
                display.Xdotool({"windowunmap", "--sync", window});
                display.Xdotool({"windowmap", "--sync", window});
                return true;
            }},
        {"a window over it and away", [&] { return display.PassWindowOverScreen(); }},
        {"the window mapped once more",
            [&] {
                display.Xdotool({"windowunmap", "--sync", window});
                display.Xdotool({"windowmap", "--sync", window});
                return true;
            }},
    };
    std::vector<uint8_t> paused;
    for (const Redraw& redraw : redraws)
    {
        SCOPED_TRACE(redraw.name);
        ASSERT_TRUE(redraw.ask());
        std::vector<uint8_t> shown;
        // The first redraw shows the frame kept at the pause; every later one the same frame.
        if (paused.empty())
        {
            EXPECT_TRUE(waitFor([](const std::vector<uint8_t>& rgb) { return !rgb.empty() && !IsOneColour(rgb); }, shown))
                << "the window stays " << (shown.size() >= 3 ? int(shown[0]) : -1);
            paused = shown;
        }
        else
            EXPECT_TRUE(waitFor([&](const std::vector<uint8_t>& rgb) { return rgb == paused; }, shown))
                << "the window shows another picture than at the first redraw";
    }

    player.Signal(SIGTERM);
    ASSERT_TRUE(player.Wait());
    EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStdout() << player.GetStderr();
    EXPECT_EQ(CountOf(HostLines(player.GetStdout()), "-> applicationDidBecomeActive()"), 1u) << player.GetStdout();
    EXPECT_EQ(player.GetStderr().find("halvo-player:"), std::string::npos) << player.GetStderr();
    // The frame drawn last, which the quit writes, is the one the window showed while paused.
    PNGFile png;
    ASSERT_TRUE(ReadPNGFile(screenshot, png));
    ASSERT_EQ(png.width, width);
    ASSERT_EQ(png.height, height);
    ASSERT_FALSE(png.hasAlpha);
    EXPECT_TRUE(png.pixels == paused) << "the window did not show the last frame drawn";
}

TEST_F(PlayerEndToEndTest, ClosingTheWindowQuitsThroughThePlayersCleanUp)
{
    VirtualDisplay display;
    if (!display.Start())
        GTEST_SKIP() << "no Xvfb and xdotool on this machine";

    ChildProcess player;
    ASSERT_TRUE(player.Start(kPlayer, {WriteSampleBundle()}, {display.Environment()}));
    ASSERT_TRUE(player.WaitForOutput("-> applicationDidBecomeActive()\n")) << player.GetStdout() << player.GetStderr();
    const std::string window = display.Xdotool({"search", "--sync", "--name", "^Halvo$"});
    ASSERT_FALSE(window.empty());

    ASSERT_TRUE(display.AskWindowToClose(window));
    ASSERT_TRUE(player.Wait());
    EXPECT_TRUE(player.Exited()) << "ended by signal " << player.GetTermSignal() << "\n" << player.GetStderr();
    EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStdout() << player.GetStderr();
    const std::vector<std::string> lines = HostLines(player.GetStdout());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "-> applicationWillTerminate()");
}
}
