#include "PlatformDependent/LinuxPlayer/HostOptions.h"
#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
struct GoodCase
{
    std::vector<std::string> arguments;
    std::string bundle;
    bool headless;
    long frames;
    std::string input;
    std::string prefs;
    bool fixedClock;
    std::string screenshot;
    bool timing = false;
    std::string sound = "";
};

TEST(HostOptionsTest, ReadsEveryOptionAroundTheBundleFolder)
{
    const GoodCase cases[] = {
        {{"bundle"}, "bundle", false, -1, "", "", false, ""},
        {{"--headless", "--frames", "300", "b"}, "b", true, 300, "", "", false, ""},
        {{"b", "--frames", "0"}, "b", false, 0, "", "", false, ""},
        {{"--input", "in.txt", "--prefs", "p.prefs", "--fixed-clock", "b"}, "b", false, -1, "in.txt", "p.prefs", true, ""},
        {{"--screenshot", "shot.png", "--headless", "b"}, "b", true, -1, "", "", false, "shot.png"},
        // After "--" a folder may look like an option.
        {{"--headless", "--", "--odd-folder"}, "--odd-folder", true, -1, "", "", false, ""},
        {{"--frames", "2147483647", "b"}, "b", false, 2147483647L, "", "", false, ""},
        {{"b", "--timing", "--headless"}, "b", true, -1, "", "", false, "", true},
        {{"--fixed-clock", "--record-sound", "game.wav", "b"}, "b", false, -1, "", "", true, "", false, "game.wav"},
        {{"--record-sound", "game.wav", "b", "--fixed-clock"}, "b", false, -1, "", "", true, "", false, "game.wav"},
    };
    for (const GoodCase& c : cases)
    {
        HostOptions options;
        std::string error;
        ASSERT_TRUE(ParseHostOptions(c.arguments, options, error)) << c.arguments[0] << ": " << error;
        EXPECT_EQ(options.bundleFolder, c.bundle);
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.frameLimit, c.frames);
        EXPECT_EQ(options.inputFile, c.input);
        EXPECT_EQ(options.prefsFile, c.prefs);
        EXPECT_EQ(options.fixedClock, c.fixedClock);
        EXPECT_EQ(options.screenshotFile, c.screenshot);
        EXPECT_EQ(options.timing, c.timing);
        EXPECT_EQ(options.soundFile, c.sound);
        EXPECT_FALSE(options.help);
    }
}

TEST(HostOptionsTest, RefusesNonsenseWithAMessage)
{
    const struct
    {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {{}, "no bundle folder"},
        {{"--headless"}, "no bundle folder"},
        {{"a", "b"}, "only one bundle folder"},
        {{"--bogus", "b"}, "unknown option --bogus"},
        {{"b", "--frames"}, "--frames needs a value"},
        {{"--frames", "-1", "b"}, "--frames needs a whole number"},
        {{"--frames", "ten", "b"}, "--frames needs a whole number"},
        {{"--frames", "12x", "b"}, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999", "b"}, "--frames needs a whole number"},
        {{"--frames", "2147483648", "b"}, "--frames needs a whole number"},
        {{"--input", "", "b"}, "--input needs a file name"},
        {{"b", "--prefs"}, "--prefs needs a value"},
        // A run on the wall's clock is recorded by OpenAL Soft's own wave-file backend.
        {{"--record-sound", "game.wav", "b"}, "--record-sound needs --fixed-clock"},
        {{"--fixed-clock", "--record-sound", "", "b"}, "--record-sound needs a file name"},
        {{"--fixed-clock", "b", "--record-sound"}, "--record-sound needs a value"},
    };
    for (const auto& c : cases)
    {
        HostOptions options;
        std::string error;
        EXPECT_FALSE(ParseHostOptions(c.arguments, options, error)) << c.expected;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(HostOptionsTest, HelpNeedsNothingElseAndNamesEveryOption)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostOptions({"--help"}, options, error));
    EXPECT_TRUE(options.help);
    ASSERT_TRUE(ParseHostOptions({"--headless", "--help", "--bogus"}, options, error));
    EXPECT_TRUE(options.help);

    const std::string usage = GetHostUsage();
    for (const char* option : {"--headless", "--frames N", "--input FILE", "--prefs FILE", "--fixed-clock", "--screenshot FILE", "--record-sound FILE", "--timing", "--help",
             "BUNDLE_DIR"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// The statuses a sentence beginning "Exit status:" lists, each a number standing alone, up to the
// sentence's full stop; lines are joined first, as the README wraps them.
std::set<int> ListedExitStatuses(std::string text)
{
    for (char& c : text)
        c = c == '\n' ? ' ' : c;
    std::set<int> statuses;
    const size_t start = text.find("Exit status:");
    if (start == std::string::npos)
        return statuses;
    const size_t end = text.find(". ", start) == std::string::npos ? text.size() : text.find(". ", start);
    std::istringstream words(text.substr(start, end - start));
    std::string word;
    while (words >> word)
    {
        if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])) && word.size() == 1)
            statuses.insert(word[0] - '0');
    }
    return statuses;
}

// "--help" lists every exit status the README lists, the host's own among them.
TEST(HostOptionsTest, HelpListsEveryExitStatusTheReadmeLists)
{
    std::ifstream file(SourceTreePath("README.md"));
    std::stringstream readme;
    readme << file.rdbuf();
    const std::set<int> documented = ListedExitStatuses(readme.str());
    EXPECT_EQ(documented, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(ListedExitStatuses(GetHostUsage()), documented) << GetHostUsage();
    EXPECT_EQ(documented.count(kHostExitUsage), 1u);
    EXPECT_EQ(documented.count(kHostExitScreenshot), 1u);
}
}
