// The text editor and the text fields of the managed GUI, driven through the test scripts, on the
// recording device.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The containers' skin with a font of the test's: the rectangle layout font (16 pixels a line,
// "a" 10 wide, "b" 25, "c" 11, a space 5) for the editor's pixel moves, or a grid font of the
// characters 32 to 287 for typing.
class TextEditing : public CameraTest::RecordingDeviceCameraFixture
{
protected:
    // The base fixture and the managed runtime come first, since the skin is a script behaviour
    // and needs a live managed instance before the scripts can be given it. The layout font is the
    // one left on the skin; a test that types switches to the grid font itself.
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        m_SkinScript = NewScriptAsset("GUISkin", kEngineAssemblyIdentifier);
        m_Skin = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        m_Skin->Reset();
        m_Skin->SetScript(PPtr<MonoScript>(m_SkinScript), nullptr);
        ASSERT_NE(m_Skin->GetInstance(), nullptr);
        ASSERT_EQ(CallManaged("GUIContainerScripts:UseSkin", nullptr, {m_Skin->GetInstance()}).exception, "");
        // A focused field's cursor blinks by the real-time clock.
        m_PreviousTime = GetManagerContext().m_Managers[ManagerContext::kTimeManager];
        // The manager found in the slot is kept in m_PreviousTime and replaced by one this fixture
        // owns, so the test's clock can be thrown away afterwards without touching the former one.
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        m_Time->ResetTime();
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = m_Time;
        m_LayoutFont = FontTest::NewLayoutFont("Editor font");
        // Starting at character 32 with 16 by 16 cells, the grid ends at 32 + 256 - 1 = 287, so
        // 233 and 255 are in it and 0x2022 is not.
        m_GridFont = FontTest::NewGridFont("Field font", 32, 16, 16);
        UseFont(m_LayoutFont);
    }

    // The scripts release what they hold and the copy buffer is set to null before the native
    // objects are destroyed, so text copied in one test does not reach the next. The time slot
    // gets its former manager back before m_Time is destroyed; the other way round the slot would
    // point at a deleted object in between.
    void TearDown() override
    {
        CallManaged("GUIContainerScripts:Release", nullptr, {});
        CallManaged("HalvoEngine.GUIUtility:set_systemCopyBuffer(string)", nullptr, {nullptr});
        GUIClip::EndThroughException();
        TextMeshGenerator2::Flush();
        DestroyObject(m_Skin);
        DestroyObject(m_SkinScript);
        DestroyObject(m_LayoutFont);
        DestroyObject(m_GridFont);
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = m_PreviousTime;
        DestroyObject(m_Time);
        RecordingDeviceCameraFixture::TearDown();
    }

    // A failed assertion leaves only this function; the calling test goes on with the failure
    // recorded.
    static void UseFont(Font* font)
    {
        ASSERT_EQ(CallManaged("TextEditingScripts:UseFont", nullptr, {ObjectToMonoObjectImpl(font)}).exception, "");
    }

    // Checks found as well as the exception, because a member that was not found leaves the
    // exception text empty too. The log is captured for the length of the call.
    static std::string Text(const std::string& description, std::vector<void*> arguments = {})
    {
        LogCapture log;
        const ManagedResult result = CallManaged(description.c_str(), nullptr, arguments);
        EXPECT_TRUE(result.found) << description;
        EXPECT_EQ(result.exception, "") << description;
        return result.Text();
    }

    // One script run: a text with its cursor and selection, then steps separated by spaces. The
    // expected string has a cursor,selection pair per step, joined by semicolons, and the final
    // text after the bar: in "0,3;0,0!|" the first step selects three characters and the second
    // empties the text. A mark after a pair reports on that step: ! for a changed text, k for a
    // kept column, + for a key that ran an operation.
    struct EditCase
    {
        const char* what;
        const char* text;
        int cursor, selection;
        bool multiline;
        const char* steps;
        const char* expected;
    };

    void RunCases(const char* function, const std::vector<EditCase>& cases)
    {
        for (const EditCase& c : cases)
        {
            // The runtime takes values by non-const pointer, so the const case's fields are copied
            // into locals that live through the call.
            int cursor = c.cursor, selection = c.selection;
            bool multiline = c.multiline;
            EXPECT_EQ(Text(function, {ManagedString(c.text), &cursor, &selection, &multiline, ManagedString(c.steps)}), c.expected)
                << c.what;
        }
    }

    MonoScript* m_SkinScript = nullptr;
    MonoBehaviour* m_Skin = nullptr;
    Font* m_LayoutFont = nullptr;
    Font* m_GridFont = nullptr;
    TimeManager* m_Time = nullptr;
    // Not owned: TearDown puts it back into the manager slot and does not destroy it.
    Object* m_PreviousTime = nullptr;
};
} // namespace

// Operations by number: 12/13 one word left/right, 16 next word start, 17 previous word end,
// 0/1 left/right, 36 delete, 37 backspace, 39 cut, 40 copy, 41 paste, 42 select all, 43 none.
TEST_F(TextEditing, WordMovesStopAtWordEdgesAndTheApostropheIsPartOfAWord)
{
    // Further numbers used here: 4/5 line start/end, 6/7 text start/end, 14/15 next/previous
    // paragraph, 22/23 select to the text's start/end, 30/31 select one word left/right, 34/35
    // select to the previous/next paragraph. A selecting move stops at the anchor instead of
    // jumping over it: in "ab cd ef" with the cursor at 5 and the anchor at 4, the word to the
    // left starts at 3, yet the cursor stops at 4. From 7 the word start at 6 is reached before
    // the anchor, so the cursor goes there.
    RunCases("TextEditingScripts:Ops", {
        {"one word right, twice", "ab cd", 0, 0, false, "13 13", "2,2;5,5|ab cd"},
        {"one word left, twice", "ab cd", 5, 5, false, "12 12", "3,3;0,0|ab cd"},
        {"next word start over two spaces", "ab  cd", 0, 0, false, "16", "4,4|ab  cd"},
        {"next word start from the first space", "ab  cd", 2, 2, false, "16", "4,4|ab  cd"},
        {"next word start after a tab", "ab\tcd", 2, 2, false, "16", "3,3|ab\tcd"},
        {"next word start over punctuation", "ab,, cd", 2, 2, false, "16", "5,5|ab,, cd"},
        {"previous word end", "ab  cd", 6, 6, false, "17 17 17", "4,4;0,0;0,0|ab  cd"},
        {"a contraction right", "don't go", 0, 0, false, "13", "5,5|don't go"},
        {"a contraction left", "I don't", 7, 7, false, "12", "2,2|I don't"},
        {"a contraction's next word start", "don't go", 0, 0, false, "16", "6,6|don't go"},
        {"a selection collapses left", "abcdefg", 5, 2, false, "0", "2,2|abcdefg"},
        {"and right", "abcdefg", 2, 5, false, "1", "5,5|abcdefg"},
        {"a word move right from a selection starts at its far end", "ab cd ef", 4, 1, false, "13", "5,5|ab cd ef"},
        {"select one word left stops at the anchor", "ab cd ef", 5, 4, false, "30", "4,4|ab cd ef"},
        {"select one word left shrinks", "ab cd ef", 7, 4, false, "30", "6,4|ab cd ef"},
        {"select one word right stops at the anchor", "ab cd ef", 3, 4, false, "31", "4,4|ab cd ef"},
        {"select one word right shrinks", "ab cd ef", 1, 4, false, "31", "2,4|ab cd ef"},
        {"select one word right grows", "ab cd ef", 1, 1, false, "31 31", "2,1;5,1|ab cd ef"},
        {"paragraph moves", "ab\ncd\nef", 4, 4, true, "14 14 14 15 15", "5,5;8,8;8,8;6,6;3,3|ab\ncd\nef"},
        {"select to the next paragraph stops at the anchor", "ab\ncd\nef", 3, 4, true, "35", "4,4|ab\ncd\nef"},
        {"select to the next paragraph", "ab\ncd\nef", 1, 4, true, "35 35", "2,4;4,4|ab\ncd\nef"},
        {"select to the previous paragraph stops at the anchor", "ab\ncd\nef", 6, 4, true, "34", "4,4|ab\ncd\nef"},
        {"select to the previous paragraph", "ab\ncd\nef", 7, 4, true, "34", "6,4|ab\ncd\nef"},
        {"line start and end", "ab\ncd\nef", 4, 4, true, "4 5", "3,3;5,5|ab\ncd\nef"},
        {"text start and end, select to them", "abc", 1, 1, false, "7 22 6 23", "3,3;0,3;0,0;3,0|abc"},
    });
}

// The exclamation mark is expected only where the text really differs afterwards, so a backspace
// at 0, a copy or a cut without a selection carries none.
TEST_F(TextEditing, EditsReportOnlyRealChangesAndUseTheEnginesCopyBuffer)
{
    // In "abcd" at 2, backspace removes b and leaves the cursor at 1, then delete removes c,
    // giving "ad" and two changes. In the copy case "bc" is taken from 1 to 3, operation 43
    // collapses the selection to the cursor at 1, and the paste inserts "bc" there and ends at 3.
    // The paste of an empty buffer stands before the first copy or cut in the list, so no earlier
    // case has filled the buffer.
    RunCases("TextEditingScripts:Ops", {
        {"backspace at 0", "abc", 0, 0, false, "37", "0,0|abc"},
        {"delete at the end", "abc", 3, 3, false, "36", "3,3|abc"},
        {"backspace and delete", "abcd", 2, 2, false, "37 36", "1,1!;1,1!|ad"},
        {"a selection deleted either way", "abcdef", 4, 1, false, "36", "1,1!|aef"},
        {"backspace of a selection", "abcdef", 1, 4, false, "37", "1,1!|aef"},
        {"paste of an empty buffer", "abc", 1, 1, false, "41", "1,1|abc"},
        {"copy changes nothing, paste replaces the selection", "abcdef", 1, 3, false, "40 43 41", "1,3;1,1;3,3!|abcbcdef"},
        {"cut then paste back", "abcdef", 4, 1, false, "39 41", "1,1!;4,4!|abcdef"},
        {"cut of nothing", "abc", 1, 1, false, "39", "1,1|abc"},
        {"select all, then type over it", "abc", 1, 1, false, "42 36", "0,3;0,0!|"},
        {"operations that do nothing", "abc", 1, 1, false, "8 9 24 25 38 44", "1,1;1,1;1,1;1,1;1,1;1,1|abc"},
    });
}

TEST_F(TextEditing, AnOperationWithoutAnImplementationLogsItsName)
{
    for (int op : {8, 24, 38, 44})
    {
        // A fresh capture for each operation, so that each number has to log its own message and
        // cannot pass on an earlier one's.
        LogCapture log;
        int zero = 0;
        bool multiline = false;
        // CallManaged is used directly so that the capture above is the only one opened here; Text
        // would open another around the call. One zero serves as both cursor and selection.
        CallManaged("TextEditingScripts:Ops", nullptr, {ManagedString("abc"), &zero, &zero, &multiline, ManagedString(std::to_string(op))});
        EXPECT_TRUE(log.Contains("The text editor has no implementation of the operation " + std::to_string(op))) << op;
    }
    // The counterpart: left, one word right and select all are implemented, so running them must
    // not log the message.
    LogCapture log;
    int zero = 0;
    bool multiline = false;
    CallManaged("TextEditingScripts:Ops", nullptr, {ManagedString("abc"), &zero, &zero, &multiline, ManagedString("0 13 42")});
    EXPECT_FALSE(log.Contains("no implementation"));
}

// In "hello, world" the word at 4 is "hello"; at the comma the comma alone; at the end the last word.
TEST_F(TextEditing, ClicksSelectTheWordOrTheLineAtTheCursor)
{
    // The expected pair is cursor,selection, with the cursor at the end of the selected range. A
    // run of spaces is selected as a word would be: at 6 in "hello  world" the range is 5 to 7. A
    // line takes its line feed along, so "cd" gives 3 to 6, while the last line has none and ends
    // with the text at 8.
    const struct
    {
        const char* text;
        int cursor;
        bool line;
        const char* expected;
    } cases[] = {
        {"hello, world", 4, false, "5,0"},
        {"hello, world", 5, false, "6,5"},
        {"hello, world", 12, false, "12,7"},
        {"hello  world", 6, false, "7,5"},
        {"", 0, false, "0,0"},
        {"ab\ncd\nef", 4, true, "6,3"},
        {"ab\ncd\nef", 0, true, "3,0"},
        {"ab\ncd\nef", 7, true, "8,6"},
    };
    for (const auto& c : cases)
    {
        int cursor = c.cursor;
        bool line = c.line;
        EXPECT_EQ(Text("TextEditingScripts:SelectAt", {ManagedString(c.text), &cursor, &line}), c.expected) << c.text << " " << c.cursor;
    }
}

// Three lines "ab", "abab" and "a" of the layout font: a column taken on the second line is kept
// while moving up and down, forgotten at the text's start and end.
TEST_F(TextEditing, UpAndDownKeepTheColumnUntilTheTextsEnds)
{
    // The column is a pixel position. At 6 the cursor stands after "aba", 10 + 25 + 10 = 45 pixels
    // in, and down finds the same 45 at index 11. When the third line is just "a", down ends at 9,
    // the text's end, and the column is dropped; up then starts from 10 pixels and lands at 4.
    // Operation 26 moves the lower end to its line's start and makes the higher end the anchor, so
    // 8,5 becomes 3,8.
    RunCases("TextEditingScripts:Ops", {
        {"down keeps the column", "ab\nabab\nabab", 6, 6, true, "3", "11,11k|ab\nabab\nabab"},
        {"down past a short line forgets, up takes the new column", "ab\nabab\na", 6, 6, true, "3 2", "9,9;4,4k|ab\nabab\na"},
        {"up from the middle lands on 0's line end", "ab\nabab\na", 7, 7, true, "2", "2,2k|ab\nabab\na"},
        {"up to the start forgets", "ab\nabab\na", 3, 3, true, "2", "0,0|ab\nabab\na"},
        {"down to the end forgets", "ab\nabab\na", 8, 8, true, "3", "9,9|ab\nabab\na"},
        {"a selection moves up from its far end", "ab\nabab\na", 4, 8, true, "2", "3,3k|ab\nabab\na"},
        {"select down keeps the anchor", "ab\nabab\na", 1, 1, true, "21", "4,1k|ab\nabab\na"},
        {"visual line start and end", "ab\nabab\na", 5, 5, true, "10 11", "3,3;7,7|ab\nabab\na"},
        {"extend to the line start before the anchor", "ab\nabab\na", 5, 6, true, "26", "3,6|ab\nabab\na"},
        {"extend to the line start of the anchor", "ab\nabab\na", 8, 5, true, "26", "3,8|ab\nabab\na"},
    });
}

// Platform 8 binds the common keys and set A. Caps lock (bit 32) is not part of a combination.
TEST_F(TextEditing, KeysRunTheBoundOperations)
{
    // In the steps # is shift, ^ is control and % is command. The plus shows that the key ran a
    // bound operation, even one such as copy that alters nothing. In the cut case #^right selects
    // "ab" as 2,0, then ^x removes it and leaves " cd" with the cursor at 0.
    RunCases("TextEditingScripts:Keys", {
        {"arrows", "abc", 1, 1, false, "left right right", "0,0+;1,1+;2,2+|abc"},
        {"shift arrows select", "abc", 1, 1, false, "#right #right #left", "2,1+;3,1+;2,1+|abc"},
        {"backspace and delete", "abcd", 2, 2, false, "backspace delete", "1,1+;1,1+|ad"},
        {"control arrows move by words", "ab cd ef", 0, 0, false, "^right ^right ^left", "2,2+;5,5+;3,3+|ab cd ef"},
        {"control shift arrows select by words", "ab cd ef", 0, 0, false, "#^right #^right", "2,0+;5,0+|ab cd ef"},
        {"home and end", "ab cd", 2, 2, false, "end home", "5,5+;0,0+|ab cd"},
        {"shift home and end", "ab cd", 2, 2, false, "#end", "5,2+|ab cd"},
        {"control home and end", "ab cd", 2, 2, false, "^end ^home", "5,5+;0,0+|ab cd"},
        {"select all, copy, move, paste", "ab", 0, 0, false, "^a ^c end ^v", "0,2+;0,2+;2,2+;4,4+|abab"},
        {"cut", "ab cd", 0, 0, false, "#^right ^x", "2,0+;0,0+| cd"},
        {"emacs moves", "abc", 1, 1, false, "^f ^b", "2,2+;1,1+|abc"},
        {"command a and e: line start and end", "ab\ncd", 4, 4, true, "%a %e", "3,3+;5,5+|ab\ncd"},
        {"shift delete and backspace", "abcd", 2, 2, false, "#backspace #delete", "1,1+;1,1+|ad"},
        {"keys without a binding", "abc", 1, 1, false, "a ^q escape return tab", "1,1;1,1;1,1;1,1;1,1|abc"},
    });
}

TEST_F(TextEditing, CapsLockIsIgnoredAndLeftOnTheEvent)
{
    // The word move reaches 2 although caps lock is on, and the event still carries 98 afterwards:
    // the caps lock bit 32 plus 66 from the key combination. The unbound q moves nothing and keeps
    // its 32.
    EXPECT_EQ(Text("TextEditingScripts:CapsLockedKey", {ManagedString("^right")}), "2,2+ modifiers 98");
    EXPECT_EQ(Text("TextEditingScripts:CapsLockedKey", {ManagedString("q")}), "0,0 modifiers 32");
}

TEST_F(TextEditing, EveryOperationStaysInsideTheTextWhateverTheIndices)
{
    // Indices past both ends, negative ones and the limits of int, on empty and tiny texts. The
    // smallest int is written as a subtraction because C++ reads the minus sign apart from the
    // number, and 2147483648 does not fit an int.
    const struct
    {
        const char* text;
        int cursor, selection;
    } cases[] = {
        {"", 0, 0}, {"", 5, -3}, {"ab cd", -100, 100}, {"ab cd", 2147483647, -2147483647 - 1}, {"a\n\nb", 9, 9}, {"\n", 1, 0},
        {" ", -1, 7}, {"x'", 2, 2},
    };
    for (const auto& c : cases)
    {
        int cursor = c.cursor, selection = c.selection;
        // An empty answer means the script had nothing to report for this start.
        EXPECT_EQ(Text("TextEditingScripts:Wild", {ManagedString(c.text), &cursor, &selection}), "") << c.text << " " << c.cursor << " " << c.selection;
    }
}

TEST_F(TextEditing, GainingFocusPutsAMultiLineCursorAtTheStartAndSelectsAllOfOneLine)
{
    bool multiline = true;
    // Selecting all leaves the cursor at 0 and the selection at the text's length, here 5, the
    // same way round as operation 42.
    EXPECT_EQ(Text("TextEditingScripts:FocusGained", {ManagedString("abcde"), &multiline}), "0,0");
    multiline = false;
    EXPECT_EQ(Text("TextEditingScripts:FocusGained", {ManagedString("abcde"), &multiline}), "0,5");
}

namespace
{
// Steps are separated by semicolons. A leading number is an event type, such as 0 for a press or 7
// for a repaint, with the position after it; t types its characters, each with a result of its
// own, and k presses a named key. In a result a dash stands where c or u does not apply, and
// square brackets hold what the repaint showed, so "ab cuf1,1" is a used event that set changed.
struct FieldCase
{
    const char* what;
    int kind; // 0 text field, 1 text area, 2 password field, 3 text field of at most 5
    const char* text;
    const char* steps;
    const char* expected;
};
} // namespace

// Fields in (10, 10, 300, 40) typed into in the grid font; a press at x 300 puts the cursor at the
// text's end. Per step: the text, c (changed), u (used), f and the editor's cursor and selection
// while the field has the keyboard, and what it shows on a repaint.
TEST_F(TextEditing, FieldsTakeTheKeyboardOnAPressAndTypeWhatTheFontHas)
{
    // Replaces the layout font that SetUp put on the skin; which characters the cases below see
    // dropped depends on this font's range.
    UseFont(m_GridFont);
    // With a limit of five, e is kept as the fifth character; f still enters the editor, so that
    // step returns the cut "abcde" with the cursor at 6, and the repaint brings it back to 5.
    // Double backslashes reach the script as escapes, which lets a case name character 0 without
    // ending the C string. A cursor move sets changed although the text is the same, while a key
    // that does nothing leaves the event unused.
    const FieldCase cases[] = {
        {"typing without the keyboard", 0, "ab", "t x;k backspace", "ab --;ab --"},
        {"a press takes the keyboard", 0, "ab", "0 300 20;1 300 20;t xy", "ab -uf2,2;ab -uf2,2;abx cuf3,3;abxy cuf4,4"},
        {"a cursor move sets changed", 0, "ab", "0 300 20;k left", "ab -uf2,2;ab cuf1,1"},
        {"a key without a binding or character", 0, "ab", "0 300 20;k ^q", "ab -uf2,2;ab --f2,2"},
        {"characters past 127 are typed", 0, "", "0 300 20;t \\u00e9\\u00ff", " -uf0,0;\u00e9 cuf1,1;\u00e9\u00ff cuf2,2"},
        {"characters the font lacks are dropped, the event left", 0, "", "0 300 20;t \\u2022\\ud800\\u0000\\u0007", " -uf0,0; --f0,0; --f0,0; --f0,0; --f0,0"},
        {"return in a field does nothing", 0, "ab", "0 300 20;t \\n", "ab -uf2,2;ab --f2,2"},
        {"return in an area is a line feed", 1, "ab", "0 300 20;t \\n;t c", "ab -uf2,2;ab\\n cuf3,3;ab\\nc cuf4,4"},
        {"tab is never typed", 1, "ab", "0 300 20;t \\t;k tab", "ab -uf2,2;ab --f2,2;ab --f2,2"},
        {"at most five: the sixth is cut after the edit", 3, "abcd", "0 300 20;t e;t f;7", "abcd -uf4,4;abcde cuf5,5;abcde cuf6,6;abcde --f5,5 [abcde]"},
        {"the masked field shows the mask and returns the password", 2, "abc", "0 300 20;t d;7", "abc -uf3,3;abcd cuf4,4;abcd --f4,4 [****]"},
        {"a masked backspace", 2, "abc", "0 300 20;k backspace", "abc -uf3,3;ab cuf2,2"},
        {"a repaint with the keyboard draws the editor's text", 0, "ab", "0 300 20;7", "ab -uf2,2;ab --f2,2 [ab]"},
    };
    for (const FieldCase& c : cases)
    {
        int kind = c.kind;
        EXPECT_EQ(Text("TextEditingScripts:Field", {&kind, ManagedString(c.text), ManagedString(c.steps)}), c.expected) << c.what;
    }
}

// "ab ab" in the layout font: a press at the field's left edge is at 0, a drag to x 300 at the end.
TEST_F(TextEditing, DragsAndDoubleAndTripleClicksSelectTheLastOnlyWhenTheSkinSaysSo)
{
    // The number after a press's position is its click count. Each flag rules its own count
    // without falling back: with words on and lines off, a triple click gives 0,0 and not the
    // word's 2,0. The last case needs no click count above one, as the drag itself stretches the
    // selection from 0 to 5.
    const struct
    {
        bool word, line;
        const char* steps;
        const char* expected;
    } cases[] = {
        {true, true, "0 10 20 2", "ab ab -uf2,0"},
        {false, true, "0 10 20 2", "ab ab -uf0,0"},
        {true, true, "0 10 20 3", "ab ab -uf5,0"},
        {true, false, "0 10 20 3", "ab ab -uf0,0"},
        {true, true, "0 10 20 1;3 300 20", "ab ab -uf0,0;ab ab -uf5,0"},
    };
    for (const auto& c : cases)
    {
        bool word = c.word, line = c.line;
        EXPECT_EQ(Text("TextEditingScripts:MultiClick", {&word, &line, ManagedString(c.steps)}), c.expected) << c.word << c.line;
    }
}

TEST_F(TextEditing, TheMaskedFieldKeepsAnEarlierChange)
{
    // Both values are run, since a field that always set the changed flag, or always cleared it,
    // would still pass one of the rounds.
    for (bool before : {true, false})
    {
        LogCapture log;
        const ManagedResult result = CallManaged("TextEditingScripts:MaskedKeepsEarlierChange", nullptr, {ManagedString("secret"), &before});
        // Needed beside the value: a call that returned nothing makes As give false, which equals
        // the flag of the second round.
        EXPECT_EQ(result.exception, "");
        EXPECT_EQ(result.As<bool>(), before);
    }
}

// The answer is the focused field's text with its cursor and selection. These one-line texts are
// selected whole, hence 0,5 for "hello" and 0,6 for "worlds"; the name "third" gives the keyboard
// to no field.
TEST_F(TextEditing, ANamedFieldTakesTheKeyboardByItsName)
{
    EXPECT_EQ(Text("TextEditingScripts:FocusByName", {ManagedString("first")}), "hello 0,5");
    EXPECT_EQ(Text("TextEditingScripts:FocusByName", {ManagedString("second")}), "worlds 0,6");
    EXPECT_EQ(Text("TextEditingScripts:FocusByName", {ManagedString("third")}), "none");
}

// The host makes a key's event as the key-combination texts of the editor's bindings describe the
// same key, so that a binding's key pressed on a keyboard runs the binding.
TEST_F(TextEditing, HostKeyEventsEqualWhatTheKeyCombinationParserMakes)
{
    // Comes before the loop because StringToKey looks the keys up by name there.
    SetupKeyNameMapping();
    // The modifiers and the combination's prefixes must say the same thing: # shift, ^ control, %
    // command and & alt, written before the key's name.
    const struct
    {
        const char* name;
        int modifiers;
        const char* combination;
    } cases[] = {
        {"up", 0, "up"}, {"down", 0, "down"}, {"left", kModifierShift, "#left"}, {"right", kModifierControl | kModifierShift, "#^right"},
        {"home", 0, "home"}, {"end", kModifierCommand, "%end"}, {"page up", 0, "page up"}, {"page down", kModifierAlt, "&page down"},
        {"backspace", 0, "backspace"}, {"delete", kModifierShift, "#delete"}, {"return", 0, "return"}, {"insert", 0, "insert"},
        {"f5", 0, "f5"}, {"tab", 0, "tab"}, {"escape", 0, "escape"},
    };
    for (const auto& c : cases)
    {
        InputEvent event;
        MakeKeyEvent(event, true, StringToKey(c.name), c.modifiers);
        // The four numbers have to stand in the order the script prints them for its parsed event:
        // type, modifiers, second key word, first key word. The expectation is computed from the
        // native event, so the test ties the two ways of making an event together without fixing a
        // key code.
        const std::string native = std::to_string(event.type) + " " + std::to_string(event.modifiers) + " " +
            std::to_string(event.secondKeyWord) + " " + std::to_string(event.firstKeyWord);
        EXPECT_EQ(Text("TextEditingScripts:Parsed", {ManagedString(c.combination)}), native) << c.combination;
    }
}
