// Where a logged script exception points: the frame texts are script-made, so every case here is
// also a malformed-input case.
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
// Whether an absolute path counts as the project's depends on the current directory, so the tests
// fix it to a known one. The directory is shared by the whole process and is put back after each
// test.
class ExceptionLocation : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = File::GetCurrentDirectory();
        File::SetCurrentDirectory("/game/Data");
    }
    void TearDown() override { File::SetCurrentDirectory(m_Previous); }

    std::string m_Previous;
};
}

TEST_F(ExceptionLocation, PointsAtTheInnermostProjectFrame)
{
    // The search runs from the innermost frame outwards and stops at the first project frame. In
    // the engine frame case it passes /src/Runtime/X.cs:3 and /src/Runtime/Z.cs:9, takes
    // Assets/Scripts/A.cs:21 and never gets to C.cs:40. If no frame is the project's, the
    // innermost one is kept.
    const struct
    {
        const char* what;
        const char* text;
        // True when the innermost frame lies outside the project, even if a project frame was
        // found further out. False when it is the project's own, and also when no frame could be
        // read.
        bool result;
        int line;
        const char* path;
    } cases[] = {
        {"no frame at all", "NullReferenceException: gone\n", false, -1, ""},
        {"the innermost frame is the project's", "E\nA:B() (at Assets/Scripts/A.cs:12)\nC:D() (at Assets/Scripts/C.cs:40)\n", false, 12,
            "Assets/Scripts/A.cs"},
        {"a frame inside the current directory counts as the project's",
            "E\nA:B() (at /game/Data/Scripts/A.cs:7)\nC:D() (at Assets/Scripts/C.cs:40)\n", false, 7, "/game/Data/Scripts/A.cs"},
        {"an engine frame first, then the script that called it",
            "E\nHalvoEngine.X:Y() (at /src/Runtime/X.cs:3)\n/abs:Z() (at /src/Runtime/Z.cs:9)\nA:B() (at Assets/Scripts/A.cs:21)\n"
            "C:D() (at Assets/Scripts/C.cs:40)\n",
            true, 21, "Assets/Scripts/A.cs"},
        {"only frames outside the project keep the innermost", "E\nX:Y() (at /src/X.cs:3)\nZ:W() (at /src/Z.cs:9)\n", true, 3,
            "/src/X.cs"},
        {"a frame without a colon ends the search", "E\nX:Y() (at nowhere)\nA:B() (at Assets/Scripts/A.cs:21)\n", false, -1, ""},
        {"a colon on a later line is another frame's", "E\nX:Y() (at /src/X.cs)\nA:B() (at Assets/Scripts/A.cs:21)\n", false, -1,
            ""},
        {"a line number beyond int is held at the largest", "E\nA:B() (at Assets/Scripts/A.cs:99999999999999999999)\n", false,
            INT_MAX, "Assets/Scripts/A.cs"},
        {"a negative line number reads as written", "E\nA:B() (at Assets/Scripts/A.cs:-5)\n", false, -5, "Assets/Scripts/A.cs"},
        {"no digits read as line 0", "E\nA:B() (at Assets/Scripts/A.cs:)\n", false, 0, "Assets/Scripts/A.cs"},
        {"an empty path is no project path", "E\n(at :4)\n", true, 4, ""},
        {"the text ends inside a frame", "E\nA:B() (at ", false, -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // These starting values equal what is expected when no frame can be read, so those rows
        // hold if the outputs are simply left alone.
        int line = -1;
        std::string path;
        EXPECT_EQ(ExceptionToLineAndPath(c.text, line, path), c.result);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(ExceptionLocation, ExtractingAFrameMovesPastIt)
{
    const std::string text = "A (at x.cs:1) B (at nothing) C (at y.cs:2)";
    // Both input and output: the search starts here, and a successful call moves it to the colon
    // it stopped at.
    size_t position = 0;
    int line = 0;
    std::string path;
    ASSERT_TRUE(ExtractLineAndPath(text, position, line, path));
    EXPECT_EQ(path, "x.cs");
    EXPECT_EQ(line, 1);
    // Stopping at the colon, here index 10, is enough to make progress, because the next search
    // looks for a new frame opening behind it.
    EXPECT_EQ(position, text.find(':'));
    // Frames on one line: the path runs to the next colon, wherever it is on the line.
    ASSERT_TRUE(ExtractLineAndPath(text, position, line, path));
    EXPECT_EQ(path, "nothing) C (at y.cs");
    EXPECT_EQ(line, 2);
    // After the second colon only "2)" is left, so there is no further frame to find and a loop
    // over the frames ends.
    EXPECT_FALSE(ExtractLineAndPath(text, position, line, path));
}

TEST_F(ExceptionLocation, ScriptAssetPathsAreRelativeOrInsideTheCurrentDirectory)
{
    EXPECT_TRUE(IsScriptAssetPath("Assets/Scripts/A.cs"));
    EXPECT_TRUE(IsScriptAssetPath("/game/Data/A.cs"));
    EXPECT_FALSE(IsScriptAssetPath("/game/Other/A.cs"));
    EXPECT_FALSE(IsScriptAssetPath(""));
    // Without a current directory only relative paths count.
    File::SetCurrentDirectory("");
    // The same path was accepted above. An empty directory must not count as a prefix of every
    // absolute path.
    EXPECT_FALSE(IsScriptAssetPath("/game/Data/A.cs"));
    EXPECT_TRUE(IsScriptAssetPath("A.cs"));
}

TEST(FastAsciiConversion, StopsAtTheFirstUnitOf128OrMore)
{
    // The rows sit on both sides of the limit: 127 is still copied and 128 is refused. A surrogate
    // pair already fails at its first half, so it adds nothing to the output.
    const struct
    {
        std::vector<UTF16> units;
        bool converted;
        std::string copied;
    } cases[] = {
        {{'T', 'a', 'g'}, true, "Tag"},
        {{}, true, ""},
        {{'a', 127, 'b'}, true, "a\x7f" "b"},
        {{'a', 'b', 128, 'c'}, false, "ab"},
        {{0xe9, 'x'}, false, ""},
        {{'a', 0xd83d, 0xde00}, false, "a"},
    };
    for (const auto& c : cases)
    {
        // Neither a terminating zero nor the refused unit is written.
        std::string destination(c.units.size() + 1, '#');
        // On a refusal the units before it stay written: 'a', 'b', 128, 'c' turns the five fillers
        // into "ab###" and returns false. For the empty row data() may be null, so a count of 0
        // must not lead to a read.
        EXPECT_EQ(FastTestAndConvertUtf16ToAscii(&destination[0], c.units.data(), int(c.units.size())), c.converted) << c.copied;
        EXPECT_EQ(destination.substr(0, c.copied.size()), c.copied);
        // The buffer is one longer than the input and filled with '#', so a terminating zero or
        // any other extra write shows up as a changed filler.
        EXPECT_EQ(destination.substr(c.copied.size()), std::string(destination.size() - c.copied.size(), '#'));
    }
}
