#include "PlatformDependent/LinuxPlayer/HostOptions.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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
        // Which of two values was meant cannot be known, and a flag twice is a slip as well.
        {{"--frames", "5", "--frames", "7", "b"}, "--frames is given twice"},
        {{"--frames", "5", "b", "--frames", "5"}, "--frames is given twice"},
        {{"--prefs", "a.prefs", "--input", "in.txt", "--prefs", "b.prefs", "b"}, "--prefs is given twice"},
        {{"--screenshot", "a.png", "--screenshot", "a.png", "b"}, "--screenshot is given twice"},
        {{"--fixed-clock", "--record-sound", "a.wav", "--record-sound", "b.wav", "b"}, "--record-sound is given twice"},
        {{"--input", "a.txt", "--input", "b.txt", "b"}, "--input is given twice"},
        {{"--headless", "b", "--headless"}, "--headless is given twice"},
        {{"--fixed-clock", "--fixed-clock", "b"}, "--fixed-clock is given twice"},
        {{"--timing", "--timing", "b"}, "--timing is given twice"},
    };
    for (const auto& c : cases)
    {
        HostOptions options;
        std::string error;
        EXPECT_FALSE(ParseHostOptions(c.arguments, options, error)) << c.expected;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// The files a run writes are checked before it starts, each the same way: the folder, the file,
// and that the system makes or opens it for writing; nothing is left behind or changed. Where the
// writing would remove or replace what stands there, only a regular file may.
TEST(HostOptionsTest, AFileTheRunWritesIsCheckedBeforeItStarts)
{
    TemporaryFolder folder;
    const std::string kept = folder.Join("kept.png");
    TemporaryFolder::Write(kept, "what was there");
    const std::string pipe = folder.Join("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string tooLong = folder.Join(std::string(300, 'n') + ".png");
    const bool root = geteuid() == 0;
    const std::string locked = folder.Join("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    TemporaryFolder::Write(locked + "/kept.prefs", "a=1");
    ASSERT_EQ(chmod((locked + "/kept.prefs").c_str(), 0600), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
    const std::string removed = ", not a regular file, and the run would remove it if its writing failed";
    const std::string replaced = ", not a regular file, and the run would put a file in its place";
    const struct
    {
        std::string path;
        OutputFileWriting writing;
        // The start of why it is refused; "" when it is taken.
        std::string refused;
    } cases[] = {
        {folder.Join("new.png"), kRemovedOnFailure, ""},
        {folder.Join("new.wav"), kWrittenInPlace, ""},
        {folder.Join("new.prefs"), kReplacedFromBeside, ""},
        {kept, kWrittenInPlace, ""},
        {kept, kRemovedOnFailure, ""},
        {kept, kReplacedFromBeside, ""},
        // A device takes what is written in place; whether it keeps it is found out when it is.
        {"/dev/null", kWrittenInPlace, ""},
        {"/dev/null", kRemovedOnFailure, "it is a device" + removed},
        {"/dev/null", kReplacedFromBeside, "it is a device" + replaced},
        {folder.Join("missing/shot.png"), kRemovedOnFailure, "the folder '" + folder.Join("missing") + "' does not exist"},
        {kept + "/shot.png", kWrittenInPlace, "'" + kept + "' is not a folder"},
        {folder.GetPath(), kRemovedOnFailure, "it is a folder"},
        {folder.GetPath(), kReplacedFromBeside, "it is a folder"},
        {pipe, kWrittenInPlace, "it is a named pipe (FIFO) that nothing reads"},
        {pipe, kRemovedOnFailure, "it is a named pipe (FIFO)" + removed},
        {tooLong, kRemovedOnFailure, "it cannot be made: File name too long"},
        // A file of the kernel's own takes a write as a command and keeps none of it, even when
        // this user may write it.
        {"/proc/self/comm", kWrittenInPlace, "it is a file of the kernel's own"},
        {"/proc/self/comm", kRemovedOnFailure, "it is a file of the kernel's own"},
        // The system's own files, which not even the superuser makes.
        {"/proc/self/shot.png", kRemovedOnFailure, "it cannot be made: "},
        // A folder this user may not write in.
        {locked + "/new.png", kRemovedOnFailure, root ? "" : "it cannot be made: Permission denied"},
        {locked + "/kept.prefs", kWrittenInPlace, ""},
        {locked + "/kept.prefs", kReplacedFromBeside, root ? "" : "no file can be made beside it to take its place: Permission denied"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path + " written " + std::to_string(int(c.writing)));
        const std::string why = CheckOutputFile(c.path, c.writing);
        if (c.refused.empty())
            EXPECT_EQ(why, "");
        else
            EXPECT_EQ(why.compare(0, c.refused.size(), c.refused), 0) << why;
    }
    // Nothing made is left, and nothing there was changed.
    struct stat info;
    for (const char* made : {"new.png", "new.wav", "new.prefs"})
        EXPECT_NE(stat(folder.Join(made).c_str(), &info), 0) << made;
    EXPECT_NE(stat((locked + "/new.png").c_str(), &info), 0);
    EXPECT_EQ(TemporaryFolder::Contents(kept), "what was there");
    EXPECT_EQ(TemporaryFolder::Contents(locked + "/kept.prefs"), "a=1");
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    ASSERT_EQ(chmod(locked.c_str(), 0700), 0);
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
