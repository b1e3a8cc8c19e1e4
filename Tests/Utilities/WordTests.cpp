/*
 * Checks the string helpers: case conversion, comparison, number conversion, printf-style
 * formatting and escaping for the log. Most tests are tables that put the edge cases next to the
 * ordinary ones. Case conversion and comparison work on single bytes and change ASCII letters
 * only, so UTF-8 text passes through unharmed. EscapeForLog, by contrast, has to recognise whole
 * UTF-8 sequences.
 */
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
TEST(Word, CaseOfSingleBytes)
{
    // '@', '[', '`' and '{' are the direct neighbours of the two letter ranges, so a limit that is
    // off by one changes one of them.
    const struct
    {
        char c, lower, upper;
    } cases[] = {
        {'A', 'a', 'A'}, {'Z', 'z', 'Z'}, {'a', 'a', 'A'}, {'z', 'z', 'Z'},
        {'@', '@', '@'}, {'[', '[', '['}, {'`', '`', '`'}, {'{', '{', '{'},
        {'0', '0', '0'}, {'\0', '\0', '\0'}, {'\xC3', '\xC3', '\xC3'}, {'\x80', '\x80', '\x80'},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.lower, ToLower(c.c)) << (int)c.c;
        EXPECT_EQ(c.upper, ToUpper(c.c)) << (int)c.c;
    }
}

TEST(Word, CaseOfStringsLeavesUTF8Alone)
{
    // "ÀBc é" in UTF-8: only the ASCII letters change.
    const std::string text = "\xC3\x80" "Bc \xC3\xA9";
    // The literals are split after \x80 because a hex escape takes in every hex digit that
    // follows, and both B and b are hex digits.
    EXPECT_EQ("\xC3\x80" "bc \xC3\xA9", ToLower(text));
    EXPECT_EQ("\xC3\x80" "BC \xC3\xA9", ToUpper(text));
    std::string inPlace = "mainData level1";
    ToUpperInplace(inPlace);
    EXPECT_EQ("MAINDATA LEVEL1", inPlace);
    EXPECT_EQ("", ToLower(std::string()));
    EXPECT_EQ(std::string("a\0b", 3), ToLower(std::string("A\0B", 3)));
}

TEST(Word, Stricmp)
{
    // The result is the difference of the first bytes that differ, with the end of a string
    // counting as 0, so "abc" against "abcd" gives -'d'. The row with "[" tells lowering from
    // raising: 'z' - '[' is 31, while 'Z' - '[' would be -1.
    const struct
    {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"Abc", "aBC", 0},
        {"", "", 0},
        {"a", "b", -1},
        {"", "a", -'a'},
        {"abc", "abcd", -'d'},
        {"Z", "[", 'z' - '['},   // letters compare lowered
        {"\xC3", "a", -61 - 'a'}, // bytes above 127 count as negative
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.result, stricmp(c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(-c.result, stricmp(c.b, c.a)) << c.b << " / " << c.a;
    }
    // A null pointer compares like an empty string. The second check expects a negative result, as
    // EXPECT_GT has 0 on the left.
    EXPECT_EQ(0, stricmp(nullptr, ""));
    EXPECT_GT(0, stricmp(nullptr, "a"));
}

TEST(Word, BeginsWith)
{
    const struct
    {
        const char* s;
        const char* prefix;
        bool begins;
    } cases[] = {
        {"abc", "", true},
        {"abc", "ab", true},
        {"abc", "abc", true},
        {"ab", "abc", false},
        {"Abc", "a", false}, // case matters
        {"", "", true},
        {"", "a", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.begins, BeginsWith(c.s, c.prefix)) << c.s << " / " << c.prefix;
        EXPECT_EQ(c.begins, BeginsWith(std::string(c.s), std::string(c.prefix))) << c.s << " / " << c.prefix;
    }
}

TEST(Word, StringToInt)
{
    // Leading spaces and one sign are accepted, and reading stops at the first character that is
    // no digit, so "- 7" gives 0. Values out of range are held at the nearest limit instead of
    // wrapping.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"  -42", -42},
        {"+7", 7},
        {"- 7", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, StringToInt(c.text)) << c.text;
}

TEST(Word, IntToString)
{
    EXPECT_EQ("0", IntToString(0));
    EXPECT_EQ("-5", IntToString(-5));
    EXPECT_EQ("2147483647", IntToString(INT_MAX));
    EXPECT_EQ("-2147483648", IntToString(INT_MIN));
}

// VFormat takes a va_list, which only a function with variable arguments can start, so this passes
// one on. The list must be ended in the same function.
std::string CallVFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

TEST(Word, FormatAndItsCutOff)
{
    EXPECT_EQ("3-x 1.50", Format("%d-%s %.2f", 3, "x", 1.5));
    EXPECT_EQ("level7", CallVFormat("level%d", 7));
    EXPECT_EQ("", Format("%s", ""));

    // 10239 characters is the longest result that comes back whole; anything longer is cut to that
    // length.
    const std::string fits(10239, 'a');
    EXPECT_EQ(fits, Format("%s", fits.c_str()));
    const std::string tooLong(20000, 'b');
    EXPECT_EQ(std::string(10239, 'b'), Format("%s", tooLong.c_str()));
    // The cut applies to the whole result: 10000 characters of the first argument and 239 of the
    // second remain. The temporary strings live until the end of the full expression, so their
    // pointers stay valid during the call.
    EXPECT_EQ(std::string(10239, 'c'), CallVFormat("%s%s", std::string(10000, 'c').c_str(), std::string(10000, 'c').c_str()));
}
} // namespace

// Names from files reach the console: raw bytes must not, and well-formed text stays readable.
TEST(Word, EscapeForLogKeepsTextAndEscapesRawBytes)
{
    // A backslash in the text is doubled, so a name that really contains \xff cannot be confused
    // with an escaped byte. In broken UTF-8 each byte of the bad sequence is escaped on its own.
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Main Camera", "Main Camera"},
        {"", ""},
        {"Arra\xff", "Arra\\xff"},
        {"tab\there\nnew", "tab\\x09here\\x0anew"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"back\\slash", "back\\\\slash"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        // Broken UTF-8: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
        {"\x80", "\\x80"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForLog(c.text), c.expected) << c.expected;
}
