/*
 * Pins down string handling for slash-separated paths: joining, splitting off the last component
 * or extension, matching a path prefix, and explaining why a name would leave its folder. Each
 * test runs a table of inputs through one function and prints the input when a row fails. The
 * cases work on text alone, so no file or folder needs to exist.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

namespace
{
struct JoinCase
{
    const char* a;
    const char* b;
    const char* joined;
};

TEST(PathName, AppendPathName)
{
    // When both sides have text, a missing separator is added and a doubled one loses one slash.
    // When a side is empty the other comes back as it is, so an empty first part does not strip
    // the slash from "/b".
    const JoinCase cases[] = {
        {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"", "b", "b"},
        {"", "/b", "/b"},
        {"a", "", "a"},
        {"a/", "", "a/"},
        {"", "", ""},
        {"/", "/", "/"},
        {"a//", "//b", "a///b"}, // only one separator is merged
        {"/data", "level1", "/data/level1"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(c.joined, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;
}

TEST(PathName, AppendPathNameImplUsesTheGivenSeparator)
{
    // Only the separator passed in counts at the seam: "a/" does not end in a backslash, so one is
    // still added.
    const JoinCase cases[] = {
        {"a\\", "\\b", "a\\b"},
        {"a", "b", "a\\b"},
        {"a/", "b", "a/\\b"},
        {"", "b", "b"},
    };
    for (const JoinCase& c : cases)
    {
        // Old content must be replaced, not appended to.
        std::string out = "stale";
        AppendPathNameImpl(c.a, c.b, '\\', out);
        EXPECT_EQ(c.joined, out) << c.a << " + " << c.b;
    }
}

struct PathCase
{
    const char* path;
    const char* expected;
};

TEST(PathName, GetLastPathNameComponent)
{
    // The result is what follows the last slash, so a trailing slash leaves an empty component.
    const PathCase cases[] = {
        {"file", "file"},
        {"a/b/c.txt", "c.txt"},
        {"/x", "x"},
        {"a/b/", ""},
        {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, GetLastPathNameComponent(c.path)) << c.path;
}

TEST(PathName, DeleteLastPathNameComponent)
{
    // The cut is made at the last slash, which goes too: "a/b/" loses only its slash, and "/x"
    // becomes empty rather than "/".
    const PathCase cases[] = {
        {"file", ""},
        {"/x", ""},
        {"a/b/c", "a/b"},
        {"a/b/", "a/b"},
        {"/usr/lib", "/usr"},
        {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, DeleteLastPathNameComponent(c.path)) << c.path;
}

TEST(PathName, DeletePathNameExtension)
{
    // Only a dot after the last slash starts an extension, so "dir.old/file" stays whole. Only the
    // last extension goes, and a leading dot counts as one, which empties ".hidden".
    const PathCase cases[] = {
        {"dir.old/file", "dir.old/file"},
        {"dir/file.tar.gz", "dir/file.tar"},
        {"file.txt", "file"},
        {"file", "file"},
        {".hidden", ""},
        {"dir/.hidden", "dir/"},
        {"a/b.", "a/b"},
        {"a.b/c.d", "a.b/c"},
        {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, DeletePathNameExtension(c.path)) << c.path;
}

struct PrefixCase
{
    const char* path;
    const char* prefix;
    bool starts;
};

TEST(PathName, StartsWithPath)
{
    // After the prefix, the path must end or go on with a slash: "AssetsX" fails because an X
    // follows. An empty prefix matches any path here.
    const PrefixCase cases[] = {
        {"Assets/Scripts", "assets", true},
        {"AssetsX", "Assets", false},
        {"Assets/x", "Assets/", false}, // the prefix's own slash is no boundary
        {"Assets", "Assets", true},
        {"ASSETS/a/b", "assets/A", true},
        {"Assets", "", true},
        {"", "", true},
        {"As", "Assets", false},
        {"assets/\xC3\xA4/x", "ASSETS/\xC3\xA4", true},
        {"assets/\xC3\xA4/x", "ASSETS/\xC3\x84", false}, // only ASCII letters fold
    };
    for (const PrefixCase& c : cases)
        EXPECT_EQ(c.starts, StartsWithPath(c.path, c.prefix)) << c.path << " / " << c.prefix;
}
} // namespace

// Names read from data are looked up inside one folder: what would leave it says why.
TEST(PathName, DescribeNameLeavingFolder)
{
    // An empty reason means the name is accepted; otherwise the text must match exactly.
    const std::string outside = "is an absolute path outside its folder", climbs = "climbs out of its folder with '..'";
    // The strings are std::string so that one name can carry a zero byte: its length of 12 is six
    // characters, the zero and five more, where a plain C string would end at the zero. An
    // absolute name passes only strictly below the folder, compared with case and at a slash, so
    // "/game/DataOther" is outside. A ".." component is refused even where the path would stay
    // inside, as in "a/../b", but dots within a longer component are fine.
    const struct
    {
        std::string name;
        std::string folder;
        std::string why;
    } cases[] = {
        {"GameScripts.dll", "/game/Data", ""},
        {"library/halvo default resources", "/game/Data", ""},
        {"./level1", "/game/Data", ""},
        {"a//b", "/game/Data", ""},
        {"a..b", "/game/Data", ""},
        {"..a/b..", "/game/Data", ""},
        {"/game/Data/level1", "/game/Data", ""},
        {"/game/Data/level1", "/game/Data/", ""},
        {"/game/Data//sub/level1", "/game/Data", ""},
        {"/etc/passwd", "/", ""},
        {"", "/game/Data", "is empty"},
        {std::string("level1\0/../x", 12), "/game/Data", "holds a zero byte"},
        {"/etc/passwd", "/game/Data", outside},
        {"//etc/passwd", "/game/Data", outside},
        {"/game/Data", "/game/Data", outside},
        {"/game/Data/", "/game/Data", outside},
        {"/game/DataOther/level1", "/game/Data", outside},
        {"/game/data/level1", "/game/Data", outside},
        {"/game/Data/level1", "Data", outside},
        {"..", "/game/Data", climbs},
        {"../../../../elsewhere/GameScripts.dll", "/game/Data", climbs},
        {"a/../b", "/game/Data", climbs},
        {"a/..", "/game/Data", climbs},
        {"a/../", "/game/Data", climbs},
        {"/game/Data/../elsewhere", "/game/Data", climbs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeNameLeavingFolder(c.name, c.folder), c.why) << c.name << " in " << c.folder;
}
