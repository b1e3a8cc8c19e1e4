/*
 * Tests the preferences store against real files in temporary folders. Most cases follow one path:
 * set values, call Synchronize, then open a second store on the same file, which can only know
 * what reached the disk. Others give the store files it must refuse, saves that must fail and
 * environments that decide the default path, with LogCapture counting the reports. The last test
 * works on the process-wide standard store, whose file path is shared state, unlike the local
 * stores used before it.
 */
#include "Runtime/Misc/UserDefaults.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Sorted, because a directory iterator gives its entries in no set order and the tests compare
// whole lists.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TextOf(UserDefaults& store, const std::string& key)
{
    std::string text;
    return store.GetStringValue(key, &text) ? text : "<none>";
}

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        m_HadValue = old != nullptr;
        // Copied at once: the pointer from getenv may stop being valid when setenv or unsetenv
        // runs.
        if (m_HadValue)
            m_Old = old;
        // A null value removes the variable, which is a different case from setting it to an empty
        // string.
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_HadValue)
            setenv(m_Name, m_Old.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the callers here pass
    // string literals.
    const char* m_Name;
    bool m_HadValue;
    std::string m_Old;
};
}

TEST(UserDefaults, ValuesSurviveARestartWithTheirKinds)
{
    TemporaryFolder folder;
    const std::string path = folder.Join("nested/deeper/player.prefs");
    {
        UserDefaults store(path);
        store.SetInt("int", 7);
        store.SetFloat("float", 0.1f);
        // The explicit length keeps the zero byte in the middle, which must come back from the
        // file as well.
        store.SetString("text", std::string("a\0b", 3));
        store.SetString("gone", "x");
        store.Remove("gone");
        EXPECT_TRUE(store.HasUnsavedChanges());
        EXPECT_TRUE(store.Synchronize());
        EXPECT_FALSE(store.HasUnsavedChanges());
    }
    // The write leaves only the file itself behind, in folders made for it.
    EXPECT_EQ(FolderEntries(folder.Join("nested/deeper")), std::vector<std::string>{"player.prefs"});

    // Read by a new store, so these answers come from the file and not from the first store's
    // memory. The keys are expected in sorted order, not in the order they were set.
    UserDefaults restarted(path);
    EXPECT_EQ(restarted.GetAllKeys(), (std::vector<std::string>{"float", "int", "text"}));
    EXPECT_EQ(TextOf(restarted, "int"), "7");
    // 0.1f is not exactly 0.1, yet its text has to be the short form and not a long run of digits.
    EXPECT_EQ(TextOf(restarted, "float"), "0.1");
    EXPECT_EQ(TextOf(restarted, "text"), std::string("a\0b", 3));
    EXPECT_EQ(TextOf(restarted, "gone"), "<none>");
}

TEST(UserDefaults, NothingIsWrittenUntilSomethingChanges)
{
    TemporaryFolder folder;
    const std::string path = folder.Join("player.prefs");
    UserDefaults store(path);
    // A save with nothing to write succeeds and does not create the file, so merely running leaves
    // no trace.
    EXPECT_TRUE(store.Synchronize());
    EXPECT_FALSE(std::filesystem::exists(path));

    store.SetInt("a", 1);
    ASSERT_TRUE(store.Synchronize());
    // Setting the same value again or removing a missing key is no change.
    store.SetInt("a", 1);
    store.Remove("missing");
    EXPECT_FALSE(store.HasUnsavedChanges());
    // A different kind with the same text is a change.
    store.SetFloat("a", 1.0f);
    EXPECT_TRUE(store.HasUnsavedChanges());
}

// Each bad file is opened by a store of its own, which has to come up empty and log one report
// holding both the path and the reason. The cases cover damaged contents, paths that are no
// regular file, a file over the size limit and a link that cannot be resolved.
TEST(UserDefaults, UnreadableFilesAreReportedByNameAndReadAsEmpty)
{
    TemporaryFolder folder;
    const std::string good = folder.Join("good.prefs");
    {
        UserDefaults store(good);
        store.SetInt("kept", 1);
        store.SetString("text", "some text to cut");
        ASSERT_TRUE(store.Synchronize());
    }
    const std::string bytes = TemporaryFolder::Contents(good);

    const std::string truncated = folder.Join("truncated.prefs");
    // Half of a well-formed file: the start is right, but the rest of the entries and the end are
    // gone.
    TemporaryFolder::Write(truncated, bytes.substr(0, bytes.size() / 2));
    const std::string garbage = folder.Join("garbage.prefs");
    TemporaryFolder::Write(garbage, "key=value\n");
    const std::string empty = folder.Join("empty.prefs");
    TemporaryFolder::Write(empty, "");
    const std::string aFolder = folder.Join("folder.prefs");
    std::filesystem::create_directory(aFolder);
    const std::string pipe = folder.Join("pipe.prefs");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string loop = folder.Join("loop.prefs");
    // A link to itself, so that opening it fails with the system's ELOOP error, whose text is
    // expected below.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const std::string huge = folder.Join("huge.prefs");
    {
        int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Stretched to one byte past the limit without writing any data, so the test stays quick
        // and takes hardly any disk space.
        ASSERT_EQ(ftruncate(fd, off_t(kMaxPreferencesFileSize) + 1), 0);
        close(fd);
    }

    struct Case
    {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {truncated, "damaged"},
        {garbage, "damaged"},
        {empty, "damaged"},
        {aFolder, "not a regular file"},
        {huge, "larger than"},
        // Nothing waits for a FIFO's writer or reads from a device.
        {pipe, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {loop, "Too many levels of symbolic links"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        UserDefaults store(c.path);
        EXPECT_TRUE(store.GetAllKeys().empty()) << c.path;
        EXPECT_EQ(TextOf(store, "kept"), "<none>");
        // Counted after the constructor and two reads, so it holds whether the file is read on
        // opening or on first use.
        ASSERT_EQ(log.Count(), 1u) << c.path;
        EXPECT_NE(log.Reports()[0].message.find(c.path), std::string::npos) << log.Reports()[0].message;
        EXPECT_NE(log.Reports()[0].message.find(c.reason), std::string::npos) << log.Reports()[0].message;
        EXPECT_EQ(log.Reports()[0].mode, 1);
        // Reported once, not on every read.
        EXPECT_FALSE(store.GetStringValue("kept", nullptr));
        EXPECT_EQ(log.Count(), 1u);
    }

    // A damaged file is replaced by the next save, and the store works from then on.
    UserDefaults repaired(truncated);
    {
        LogCapture log;
        repaired.SetInt("fresh", 2);
        EXPECT_TRUE(repaired.Synchronize());
    }
    // Only the new key is there: nothing from the cut-off file was carried over into the save.
    UserDefaults reread(truncated);
    EXPECT_EQ(reread.GetAllKeys(), std::vector<std::string>{"fresh"});
}

TEST(UserDefaults, AMissingFileIsAFirstRunAndNoError)
{
    TemporaryFolder folder;
    LogCapture log;
    // The folder is missing too, not just the file, and that must be just as quiet.
    UserDefaults store(folder.Join("none/player.prefs"));
    EXPECT_TRUE(store.GetAllKeys().empty());
    EXPECT_EQ(log.Count(), 0u);
}

TEST(UserDefaults, AFailedSaveKeepsTheOldFileWhole)
{
    TemporaryFolder folder;
    const std::string path = folder.Join("player.prefs");
    UserDefaults store(path);
    store.SetInt("level", 3);
    ASSERT_TRUE(store.Synchronize());
    const std::string before = TemporaryFolder::Contents(path);

    // Too large to be read back: refused before anything is touched.
    store.SetString("huge", std::string(size_t(kMaxPreferencesFileSize), 'x'));
    LogCapture log;
    EXPECT_FALSE(store.Synchronize());
    EXPECT_TRUE(log.Contains("would be larger than"));
    EXPECT_TRUE(log.Contains(path));
    EXPECT_EQ(TemporaryFolder::Contents(path), before);
    // The refused change stays pending in memory and is not dropped.
    EXPECT_TRUE(store.HasUnsavedChanges());

    // A folder where the file's folder should be: nothing can be written, the store goes on.
    const std::string blocked = folder.Join("blocked");
    TemporaryFolder::Write(blocked, "a file, not a folder");
    UserDefaults nowhere(AppendPathName(blocked, "player.prefs"));
    nowhere.SetInt("a", 1);
    // The same capture still holds the report of the refused save, so it is emptied before the
    // next one is checked.
    log.Clear();
    EXPECT_FALSE(nowhere.Synchronize());
    EXPECT_TRUE(log.Contains("could not create the folder"));
    EXPECT_EQ(TextOf(nowhere, "a"), "1");
    // The listing also shows that neither failed save left a temporary file behind.
    EXPECT_EQ(FolderEntries(folder.GetPath()), (std::vector<std::string>{"blocked", "player.prefs"}));
}

// An empty path means there is no file to save to. The first save fails and logs the reason; the
// second returns true and adds no report, so a program that saves regularly does not repeat the
// message.
TEST(UserDefaults, AStoreWithoutAFileKeepsValuesForTheRunAndSaysSoOnSave)
{
    UserDefaults store("");
    store.SetInt("a", 1);
    EXPECT_EQ(TextOf(store, "a"), "1");
    LogCapture log;
    EXPECT_FALSE(store.Synchronize());
    EXPECT_EQ(log.CountContaining("no home folder"), 1);
    EXPECT_TRUE(store.Synchronize());
    EXPECT_EQ(log.Count(), 1u);
}

TEST(UserDefaults, TheDefaultFileFollowsTheConfigurationFolderRules)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_CONFIG_HOME wins. A relative, empty or unset one falls back to .config under
    // HOME, and a slash at the end of HOME is not doubled.
    const Case cases[] = {
        {"/xdg/config", "/home/player", "/xdg/config/halvo/player.prefs"},
        {"relative/config", "/home/player", "/home/player/.config/halvo/player.prefs"},
        {"", "/home/player", "/home/player/.config/halvo/player.prefs"},
        {nullptr, "/home/player/", "/home/player/.config/halvo/player.prefs"},
    };
    for (const Case& c : cases)
    {
        // Both go out of scope at the end of each round, so every case starts from the real
        // environment.
        ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(GetDefaultUserDefaultsFilePath(), c.expected);
    }
    // Without HOME the user database names the home folder.
    ScopedEnvironment xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    const std::string fallback = GetDefaultUserDefaultsFilePath();
    // The path may be empty when no home folder is found, so only a path that was found is
    // checked.
    if (!fallback.empty())
    {
        EXPECT_EQ(GetLastPathNameComponent(fallback), "player.prefs");
    }
}

// Changes the file behind the standard store and goes back again. The value set under the first
// path is never saved by hand, so finding it on return shows that the switch itself wrote it out.
TEST(UserDefaults, NamingAnotherFileSavesPendingChangesToTheFirst)
{
    TemporaryFolder folder;
    const std::string first = folder.Join("first.prefs");
    const std::string second = folder.Join("second.prefs");
    SetUserDefaultsFilePath(first);
    EXPECT_EQ(GetStandardUserDefaults().GetPath(), first);
    GetStandardUserDefaults().SetInt("where", 1);

    SetUserDefaultsFilePath(second);
    EXPECT_EQ(GetStandardUserDefaults().GetPath(), second);
    // The second file starts without the first one's values: switching does not carry them over.
    EXPECT_FALSE(GetStandardUserDefaults().GetStringValue("where", nullptr));
    GetStandardUserDefaults().SetInt("where", 2);

    SetUserDefaultsFilePath(first);
    EXPECT_EQ(TextOf(GetStandardUserDefaults(), "where"), "1");
    SetUserDefaultsFilePath(second);
    EXPECT_EQ(TextOf(GetStandardUserDefaults(), "where"), "2");
    SetUserDefaultsFilePath(second);
}
