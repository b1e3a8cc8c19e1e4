/*
 * Checks the reader that turns an input file's text into events for given frames. Parse takes the
 * text and a name to put in messages, Load takes a path, and both leave either events to read
 * through GetEvents or messages of the form name:line: reason in the caller's list. TakeEventsUpTo
 * then hands the events out as the frames go by. The tests compare whole events, the starts or
 * full wording of messages, and the README's example and stated limits, so a change of syntax,
 * wording or limit in the reader has to be made here and in the README too.
 */
#include "PlatformDependent/LinuxPlayer/ScriptedInput.h"
#include "PlatformDependent/LinuxPlayer/HostTouches.h"
#include "Tests/PlatformDependent/Support/ScriptedInputFuzzTarget.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/Support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Keys and texts have their own test further down; this one covers touches, tilt, wheel, pause and
// resume.
TEST(ScriptedInputTest, ReadsEveryKindOfEventInFileOrder)
{
    const std::string text =
        "# two fingers and a tilt\n"
        "\n"
        "frame 1 touch-begin id=1 x=160 y=240   # first finger\n"
        "frame 1 touch-begin x=10.5 y=-2 id=7\n"
        "frame 3 touch-move id=1 x=170 y=250\r\n"
        "frame 3 accel 0.25 -1 1e-2\n"
        "frame 5 touch-end id=1\n"
        "frame 5 touch-end id=7 x=12 y=3\n"
        "frame 9 touch-begin id=1 x=0 y=0\n"
        "frame 9 touch-cancel id=1\n"
        "  frame   20 pause\n"
        "frame 21 resume\n"
        "frame 22 wheel dx=0.5 dy=-2\n"
        "frame 22 wheel dy=3";
    ScriptedInput input;
    std::vector<std::string> errors;
    ASSERT_TRUE(input.Parse(text, "in.txt", errors));
    EXPECT_TRUE(errors.empty());

    const std::vector<ScriptedEvent>& events = input.GetEvents();
    ASSERT_EQ(events.size(), 12u);
    struct Expected
    {
        long frame;
        ScriptedEvent::Kind kind;
        long id;
        bool hasPosition;
        float x, y;
        int line;
    };
    // In the rows for accel, pause, resume and wheel the id and position are only fillers, which
    // the loop below doesn't compare. A touch-end without x= and y= has hasPosition false and a
    // position of 0, 0, unlike the touch-begin at 0, 0, which has one.
    const Expected expected[] = {
        {1, ScriptedEvent::kTouchBegin, 1, true, 160.0f, 240.0f, 3},
        {1, ScriptedEvent::kTouchBegin, 7, true, 10.5f, -2.0f, 4},
        {3, ScriptedEvent::kTouchMove, 1, true, 170.0f, 250.0f, 5},
        {3, ScriptedEvent::kAccelerate, 0, false, 0.0f, 0.0f, 6},
        {5, ScriptedEvent::kTouchEnd, 1, false, 0.0f, 0.0f, 7},
        {5, ScriptedEvent::kTouchEnd, 7, true, 12.0f, 3.0f, 8},
        {9, ScriptedEvent::kTouchBegin, 1, true, 0.0f, 0.0f, 9},
        {9, ScriptedEvent::kTouchCancel, 1, false, 0.0f, 0.0f, 10},
        {20, ScriptedEvent::kPause, 0, false, 0.0f, 0.0f, 11},
        {21, ScriptedEvent::kResume, 0, false, 0.0f, 0.0f, 12},
        {22, ScriptedEvent::kWheel, 0, false, 0.0f, 0.0f, 13},
        {22, ScriptedEvent::kWheel, 0, false, 0.0f, 0.0f, 14},
    };
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].frame, expected[i].frame);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].line, expected[i].line);
        // This relies on the touch kinds standing first in the enum, with kTouchCancel the last of
        // them. A kind moved in front of it would have its touch fields compared as well.
        if (events[i].kind <= ScriptedEvent::kTouchCancel)
        {
            EXPECT_EQ(events[i].touchID, expected[i].id);
            EXPECT_EQ(events[i].hasPosition, expected[i].hasPosition);
            EXPECT_EQ(events[i].x, expected[i].x);
            EXPECT_EQ(events[i].y, expected[i].y);
        }
    }
    EXPECT_EQ(events[3].acceleration[0], 0.25f);
    EXPECT_EQ(events[3].acceleration[1], -1.0f);
    // The comparison is exact, so 1e-2 has to be read to the same float that the literal 0.01f
    // gives.
    EXPECT_EQ(events[3].acceleration[2], 0.01f);
    // A wheel turn's missing axis is no turn.
    EXPECT_EQ(events[10].wheel[0], 0.5f);
    EXPECT_EQ(events[10].wheel[1], -2.0f);
    EXPECT_EQ(events[11].wheel[0], 0.0f);
    EXPECT_EQ(events[11].wheel[1], 3.0f);
}

// Each call returns the events up to the given frame that no earlier call returned. Here frame 1
// gives none, frame 2 gives two, asking for 2 again or for 3 gives none, and 5 gives the resume of
// frame 4.
TEST(ScriptedInputTest, HandsOutEachFramesEventsOnce)
{
    ScriptedInput input;
    std::vector<std::string> errors;
    ASSERT_TRUE(input.Parse("frame 2 accel 0 0 1\nframe 2 pause\nframe 4 resume\nframe 9 accel 1 0 0\n", "f", errors));
    EXPECT_TRUE(input.TakeEventsUpTo(1).empty());
    EXPECT_EQ(input.TakeEventsUpTo(2).size(), 2u);
    EXPECT_TRUE(input.TakeEventsUpTo(2).empty());
    EXPECT_TRUE(input.TakeEventsUpTo(3).empty());
    // A frame skipped over still delivers its events with the next one asked for.
    const std::vector<ScriptedEvent> late = input.TakeEventsUpTo(5);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].kind, ScriptedEvent::kResume);
    // Only the accel of frame 9 is still waiting; events handed out no longer count as pending.
    EXPECT_EQ(input.GetPendingCount(), 1u);
}

TEST(ScriptedInputTest, RefusesTheFileForAnyBadLineNamingFileAndLine)
{
    // Some cases sit at an edge. Frame 2147483648 is one more than a signed 32-bit integer holds,
    // and 1e300 is beyond a float. nan, inf and 0x10 are forms that strtod would take but the
    // reader must not. The accel value 5000 and the wheel turn 2000 are plain numbers refused for
    // their size, with the same message as a word would get. In the text ending in a backslash and
    // a quote, that quote is escaped and so closes nothing.
    const struct
    {
        const char* text;
        // Only the start of the message, so a case can leave out the wording that follows.
        const char* expected;
    } cases[] = {
        {"frame 1 touch-begin id=1 x=1 y=1\nframe", "in.txt:2: expected \"frame N EVENT"},
        {"tap 1 2", "in.txt:1: expected \"frame N EVENT"},
        {"frame 0 pause", "in.txt:1: the frame must be a whole number from 1"},
        {"frame -4 pause", "in.txt:1: the frame must be"},
        {"frame 2147483648 pause", "in.txt:1: the frame must be"},
        {"frame 1.5 pause", "in.txt:1: the frame must be"},
        {"frame 5 pause\nframe 4 resume", "in.txt:2: frame 4 comes after frame 5"},
        {"frame 1 jump", "in.txt:1: unknown event \"jump\""},
        {"frame 1 touch-begin id=1 x=1", "in.txt:1: x= and y= go together"},
        {"frame 1 touch-begin id=1", "in.txt:1: missing x= and y="},
        {"frame 1 touch-begin x=1 y=1", "in.txt:1: missing id="},
        {"frame 1 touch-begin id=1 id=2 x=1 y=1", "in.txt:1: id given twice"},
        {"frame 1 touch-begin id=-1 x=1 y=1", "in.txt:1: id must be a whole number"},
        {"frame 1 touch-begin id=one x=1 y=1", "in.txt:1: id must be a whole number"},
        {"frame 1 touch-begin id=1 x=nan y=1", "in.txt:1: x must be a number"},
        {"frame 1 touch-begin id=1 x=inf y=1", "in.txt:1: x must be a number"},
        {"frame 1 touch-begin id=1 x=0x10 y=1", "in.txt:1: x must be a number"},
        {"frame 1 touch-begin id=1 x=1 y=1e300", "in.txt:1: y must be a number"},
        {"frame 1 touch-begin id=1 x=1 y=", "in.txt:1: y must be a number"},
        {"frame 1 touch-begin id=1 x=1 y=1 z=4", "in.txt:1: unknown key \"z\""},
        {"frame 1 touch-begin id=1 x=1 y=1 taps", "in.txt:1: expected key=value"},
        {"frame 1 touch-cancel id=1", "in.txt:1: touch 1 is not down"},
        {"frame 1 touch-begin id=1 x=1 y=1\nframe 1 touch-cancel id=1 x=1 y=1", "in.txt:2: unknown key \"x\""},
        {"frame 1 touch-begin id=1 x=1 y=1\nframe 2 touch-begin id=1 x=1 y=1", "in.txt:2: touch 1 is down already"},
        {"frame 1 touch-move id=3 x=1 y=1", "in.txt:1: touch 3 is not down"},
        {"frame 1 touch-end id=3", "in.txt:1: touch 3 is not down"},
        {"frame 1 accel 1 2", "in.txt:1: accel takes three numbers"},
        {"frame 1 accel 1 2 3 4", "in.txt:1: accel takes three numbers"},
        {"frame 1 accel 1 two 3", "in.txt:1: accel values must be numbers"},
        {"frame 1 accel 1 2 5000", "in.txt:1: accel values must be numbers"},
        {"frame 1 pause now", "in.txt:1: pause takes nothing after it"},
        {"frame 1 wheel", "in.txt:1: wheel needs dx= or dy="},
        {"frame 1 wheel dz=1", "in.txt:1: unknown key \"dz\""},
        {"frame 1 wheel x=1", "in.txt:1: unknown key \"x\""},
        {"frame 1 wheel dy=1 dy=2", "in.txt:1: dy given twice"},
        {"frame 1 wheel dy=nan", "in.txt:1: dy must be a number"},
        {"frame 1 wheel dx=2000", "in.txt:1: dx must be a number"},
        {"frame 1 wheel dy", "in.txt:1: expected key=value"},
        {"frame 1 wheel 1 2", "in.txt:1: expected key=value"},
        {"frame 1 key", "in.txt:1: key needs a key name"},
        {"frame 1 key lift", "in.txt:1: no keyboard key is named by \"lift\""},
        {"frame 1 key mouse 0", "in.txt:1: no keyboard key is named by \"mouse\""},
        {"frame 1 key left shift shift shift", "in.txt:1: no keyboard key is named by \"left\""},
        {"frame 1 key left hyper", "in.txt:1: no keyboard key is named by \"left\""},
        {"frame 1 key shift left", "in.txt:1: no keyboard key is named by \"shift\""},
        {"frame 1 text", "in.txt:1: text takes one quoted text"},
        {"frame 1 text Halvo", "in.txt:1: text takes one quoted text"},
        {"frame 1 text \"Halvo", "in.txt:1: the text has no closing quote"},
        {"frame 1 text \"Hal\\vo\"", "in.txt:1: inside a text only"},
        {"frame 1 text \"Halvo\\\"", "in.txt:1: the text has no closing quote"},
        {"frame 1 text \"Hal\" \"vo\"", "in.txt:1: nothing but a comment may follow the text"},
        {"frame 1 text \"\"", "in.txt:1: the text is empty"},
        {"frame 1 text \"\xff\xfe\"", "in.txt:1: the text is not UTF-8"},
    };
    for (const auto& c : cases)
    {
        // A new reader for each case, so that a finger left down or an event kept by one case
        // can't affect the next.
        ScriptedInput input;
        std::vector<std::string> errors;
        EXPECT_FALSE(input.Parse(c.text, "in.txt", errors)) << c.text;
        EXPECT_TRUE(input.GetEvents().empty());
        ASSERT_FALSE(errors.empty()) << c.text;
        // Finding the text at position 0 makes it a prefix check. Only the first message is
        // compared; a case may cause more.
        EXPECT_EQ(errors[0].find(c.expected), 0u) << c.text << "\n  got: " << errors[0];
    }
}

// Keys by the input manager's names with modifiers after them, texts quoted with their escapes.
TEST(ScriptedInputTest, ReadsKeysAndTexts)
{
    // In the last line the # between the quotes belongs to the text, while the one after the
    // closing quote starts a comment. The two escapes used are a quote and a backslash, and the
    // bytes c3 a9 are one UTF-8 letter that must come through unchanged.
    const std::string text =
        "frame 1 key backspace\n"
        "frame 1 key left shift\n"
        "frame 2 key page down command alt control shift   # all four\n"
        "frame 2 key left shift control\n"
        "frame 3 key a\n"
        "frame 3 text \"Halvo\"\n"
        "frame 4 text   \"say \\\"hi\\\" # 1 \\\\ \xc3\xa9\"  # a comment after it\n";
    ScriptedInput input;
    std::vector<std::string> errors;
    // The streamed errors[0] is evaluated only when the assertion fails, so the empty list of a
    // good parse is never indexed.
    ASSERT_TRUE(input.Parse(text, "keys.txt", errors)) << errors[0];
    const std::vector<ScriptedEvent>& events = input.GetEvents();
    ASSERT_EQ(events.size(), 7u);
    const struct
    {
        ScriptedEvent::Kind kind;
        // Modifiers are bits: shift alone gives 1, shift with control 3, so control is 2, and all
        // four together give 15. "left shift" is therefore the key named "left" held with shift,
        // code 276 in both rows, and not a shift key.
        int keyCode, modifiers;
        const char* text;
    } expected[] = {
        {ScriptedEvent::kKey, 8, 0, ""},
        {ScriptedEvent::kKey, 276, 1, ""},
        {ScriptedEvent::kKey, 281, 15, ""},
        {ScriptedEvent::kKey, 276, 3, ""},
        {ScriptedEvent::kKey, 'a', 0, ""},
        {ScriptedEvent::kText, 0, 0, "Halvo"},
        {ScriptedEvent::kText, 0, 0, "say \"hi\" # 1 \\ \xc3\xa9"},
    };
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        if (expected[i].kind == ScriptedEvent::kKey)
        {
            EXPECT_EQ(events[i].keyCode, expected[i].keyCode) << i;
            EXPECT_EQ(events[i].modifiers, expected[i].modifiers) << i;
        }
        else
            EXPECT_EQ(events[i].text, expected[i].text) << i;
    }
}

// The inputs the input-file fuzzer kept (seeded from the sample game's input files) replay without
// breaking the reader's promises.
TEST(ScriptedInputTest, TheKeptFuzzInputsReplay)
{
    ReplayFuzzCorpus("PlatformDependent/corpus/scripted_input", &ScriptedInputFuzz::ParseScriptedInput);
    // The seeds have to do more than replay: each must be accepted as a valid file.
    for (const std::string& seed : ScriptedInputFuzz::ScriptedInputSeeds())
    {
        ScriptedInput reader;
        std::vector<std::string> errors;
        EXPECT_TRUE(reader.Parse(seed, "seed.txt", errors)) << seed << (errors.empty() ? "" : errors[0]);
    }
}

// The engine keeps 16 touches; a file may not put more fingers down at once than the host's
// bound, however the fingers come and go.
TEST(ScriptedInputTest, RefusesMoreFingersDownAtOnceThanTheHostKeeps)
{
    std::string text;
    for (size_t id = 1; id <= HostTouches::kMaxFingersDown; ++id)
        text += "frame 1 touch-begin id=" + std::to_string(id) + " x=1 y=1\n";
    // Lifting one makes room for one more.
    text += "frame 2 touch-end id=1\nframe 2 touch-begin id=1000 x=1 y=1\n";
    ScriptedInput input;
    std::vector<std::string> errors;
    EXPECT_TRUE(input.Parse(text, "many.txt", errors)) << (errors.empty() ? "" : errors[0]);

    text += "frame 3 touch-begin id=1001 x=1 y=1\nframe 3 touch-cancel id=1000\n";
    // The same reader parses the longer text from the start. Had fingers stayed down from the
    // first parse, the first touch-begin would already be refused and there would be more than one
    // message.
    EXPECT_FALSE(input.Parse(text, "many.txt", errors));
    const std::string line = std::to_string(HostTouches::kMaxFingersDown + 3);
    ASSERT_EQ(errors.size(), 1u);
    // The numbers 65 and 64 are written out, so changing kMaxFingersDown means changing this line
    // as well.
    EXPECT_EQ(errors[0], "many.txt:" + line + ": touch 1001 would be finger 65 down at once; at most 64 can be");
}

// The README shows an input file; a newcomer's first try must be accepted as it stands.
TEST(ScriptedInputTest, TheReadmesExampleIsAccepted)
{
    std::string readme;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("README.md"), readme));
    const size_t intro = readme.find("The input file holds one event a line");
    ASSERT_NE(intro, std::string::npos);
    // The indented block that follows.
    std::string example;
    // The blank line that ends the introducing paragraph is where the example starts; the 2 skips
    // both newlines.
    size_t start = readme.find("\n\n", intro) + 2;
    // The first line not indented by four spaces ends the example, and an empty line does so too.
    while (start < readme.size() && readme.compare(start, 4, "    ") == 0)
    {
        const size_t end = readme.find('\n', start);
        // Drops the indent and keeps the rest: a line from 100 with its newline at 120 gives the
        // 16 characters from 104.
        example += readme.substr(start + 4, end - start - 4) + "\n";
        start = end + 1;
    }
    ScriptedInput input;
    std::vector<std::string> errors;
    EXPECT_TRUE(input.Parse(example, "README.md", errors)) << example << (errors.empty() ? "" : errors[0]);
    // Without this count, an example cut short would pass as long as the lines left in it parse.
    EXPECT_GE(input.GetEvents().size(), 7u) << example;
}

TEST(ScriptedInputTest, ReportsEveryBadLineUpToALimit)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "frame 1 wobble\n";
    text += std::string(5000, 'x') + "\n";
    // The length 14 is the 13 characters of the event and the zero byte. Without it the string
    // would end before the zero and the line would be a valid pause.
    text += std::string("frame 1 pause\0", 14) + "\n";
    ScriptedInput input;
    std::vector<std::string> errors;
    EXPECT_FALSE(input.Parse(text, "f", errors));
    // Fifty bad lines are listed and the closing message makes 51, so the long line and the zero
    // byte at the end of this text never get a message of their own.
    ASSERT_EQ(errors.size(), 51u);
    EXPECT_EQ(errors[1].find("f:2: unknown event"), 0u);
    EXPECT_EQ(errors.back(), "f: too many errors, giving up");

    errors.clear();
    // The same two lines on their own: a line that is too long doesn't stop the reading, and the
    // one after it is still checked and numbered 2.
    EXPECT_FALSE(input.Parse(std::string(5000, 'x') + "\n" + std::string("frame 1 pause\0", 14), "g", errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "g:1: line longer than 1024 characters");
    EXPECT_EQ(errors[1], "g:2: line holds a zero byte");
}

// The README promises the reader's limits; they must be the ones the reader keeps.
TEST(ScriptedInputTest, TheReadmeStatesTheReadersLimits)
{
    std::string readme;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("README.md"), readme));
    const size_t intro = readme.find("The input file holds one event a line");
    ASSERT_NE(intro, std::string::npos);
    std::string paragraph = readme.substr(intro, readme.find("`Game/Input/TypeAName.txt`", intro) - intro);
    // The README wraps its lines, so newlines become spaces to let a promise that runs over a line
    // end be found.
    for (char& c : paragraph)
        c = c == '\n' ? ' ' : c;
    // Written as the README writes numbers, with a comma between the thousands.
    char lineLength[32];
    // For 1024 this gives "1,024": 1024 / 1000 is 1, and the remainder 24 is padded to "024".
    std::snprintf(lineLength, sizeof(lineLength), "%zu,%03zu", ScriptedInput::kMaxLineLength / 1000, ScriptedInput::kMaxLineLength % 1000);
    // The size is a whole-number division, so a limit between two megabytes would be compared
    // rounded down.
    const std::string promises[] = {
        std::string("A line holds at most ") + lineLength + " characters",
        "a file at most " + std::to_string(ScriptedInput::kMaxFileBytes / (1024 * 1024)) + " MB",
        "the first " + std::to_string(ScriptedInput::kMaxListedErrors) + " bad lines are listed",
    };
    for (const std::string& promise : promises)
        EXPECT_NE(paragraph.find(promise), std::string::npos) << promise << "\n" << paragraph;
}

TEST(ScriptedInputTest, LoadsFilesAndRefusesThoseItCannotUse)
{
    TemporaryFolder folder;
    ScriptedInput input;
    std::vector<std::string> errors;

    const std::string good = folder.Join("good.txt");
    ASSERT_TRUE(WriteTextFile(good, "frame 3 accel 0 0 -1\n"));
    // This load also prepares the refusals below: the event it leaves in the reader must be gone
    // after the first of them.
    ASSERT_TRUE(input.Load(good, errors));
    EXPECT_EQ(input.GetEvents().size(), 1u);

    // What is not a regular file is refused at once, by name; nothing waits for a FIFO's writer.
    const std::string pipe = folder.Join("pipe.txt");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string loop = folder.Join("loop.txt");
    // A link to itself can't be resolved, so opening it fails with ELOOP, whose system text ends
    // the expected message.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const struct
    {
        std::string path;
        std::string why;
    } refused[] = {
        {folder.Join("missing.txt"), "does not exist"},
        {folder.GetPath(), "is a folder, not a file"},
        {pipe, "is a named pipe (FIFO), not a regular file"},
        {"/dev/zero", "is a device, not a regular file"},
        {loop, "cannot be opened: Too many levels of symbolic links"},
    };
    for (const auto& c : refused)
    {
        errors.clear();
        EXPECT_FALSE(input.Load(c.path, errors));
        // Comparing the whole list checks that there is exactly one message, the path and the
        // reason, with no line number.
        EXPECT_EQ(errors, std::vector<std::string>{c.path + ": " + c.why});
        EXPECT_TRUE(input.GetEvents().empty());
    }

    const std::string large = folder.Join("large.txt");
    ASSERT_TRUE(WriteTextFile(large, ""));
    // truncate needs an existing file, hence the empty one written first. It sets the length to 17
    // MB without writing that much data.
    ASSERT_EQ(truncate(large.c_str(), 17 * 1024 * 1024), 0);
    errors.clear();
    EXPECT_FALSE(input.Load(large, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("larger than"), std::string::npos) << errors[0];
}
}
