/*
 * Checks the conversion from UTF-8 to UTF-16 at three levels, and the copying of UTF16String. The
 * core function moves a source and a target pointer and reports why it stopped; the buffer and
 * string wrappers reduce that to success or failure. One table of cases drives both the core test
 * and the buffer wrapper test, so the two are held to the same results. A further test runs
 * through all short combinations of chosen bytes to check the bounds.
 */
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One input with the units that must have been written and the source bytes that must have been
// consumed when the core returns. On an error, consumed stops at the start of the sequence that
// failed, not inside it.
struct ConversionCase
{
    const char* name;
    std::vector<uint8_t> source;
    std::vector<UTF16> units;
    ConversionResult result;
    size_t consumed;
};

std::vector<ConversionCase> Cases()
{
    // Surrogate pairs come from the code point less 0x10000. F0 9F 98 80 is U+1F600, which leaves
    // 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give 0xDE00.
    return {
        {"empty", {}, {}, conversionOK, 0},
        {"ascii", {'A', 'b'}, {0x41, 0x62}, conversionOK, 2},
        {"two bytes", {0xC3, 0xA9}, {0xE9}, conversionOK, 2},
        {"three bytes", {0xE2, 0x82, 0xAC}, {0x20AC}, conversionOK, 3},
        {"largest BMP", {0xEF, 0xBF, 0xBF}, {0xFFFF}, conversionOK, 3},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}, conversionOK, 4},
        {"largest code point", {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}, conversionOK, 4},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, {}, sourceIllegal, 0},
        {"after text", {'a', 0xED, 0xBF, 0xBF}, {0x61}, sourceIllegal, 1},
        {"cut-off three bytes", {'a', 'b', 0xE2, 0x82}, {0x61, 0x62}, sourceExhausted, 2},
        {"cut-off four bytes", {0xF0, 0x9F, 0x98}, {}, sourceExhausted, 0},
        {"lone lead byte", {0xC3}, {}, sourceExhausted, 0},
        {"lone trailing byte", {0x80}, {}, sourceIllegal, 0},
        {"overlong two bytes", {0xC0, 0x80}, {}, sourceIllegal, 0},
        {"overlong C1", {0xC1, 0xBF}, {}, sourceIllegal, 0},
        {"overlong three bytes", {0xE0, 0x80, 0x80}, {}, sourceIllegal, 0},
        {"overlong four bytes", {0xF0, 0x80, 0x80, 0x80}, {}, sourceIllegal, 0},
        {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, {}, sourceIllegal, 0},
        {"lead F5", {0xF5, 0x80, 0x80, 0x80}, {}, sourceIllegal, 0},
        {"five bytes", {0xF8, 0x88, 0x80, 0x80, 0x80}, {}, sourceIllegal, 0},
        {"bad trailing byte", {0xE2, 0x28, 0xA1}, {}, sourceIllegal, 0},
        {"trailing byte too high", {0xC3, 0xC3}, {}, sourceIllegal, 0},
    };
}

TEST(UTF8, CoreConversionInBothModes)
{
    for (const ConversionCase& c : Cases())
    {
        // The same expectations hold for both flags, so lenient conversion refuses encoded
        // surrogates and overlong forms as well.
        for (ConversionFlags flags : {strictConversion, lenientConversion})
        {
            // One unit per source byte is always enough, since even four bytes make only two
            // units. The target can therefore never be the reason for stopping here.
            std::vector<UTF16> target(c.source.size());
            const UTF8* source = c.source.data();
            UTF16* out = target.data();
            EXPECT_EQ(c.result, ConvertUTF8toUTF16(&source, c.source.data() + c.source.size(), &out, target.data() + target.size(), flags)) << c.name;
            EXPECT_EQ(c.consumed, (size_t)(source - c.source.data())) << c.name;
            EXPECT_EQ(c.units, std::vector<UTF16>(target.data(), out)) << c.name;
        }
    }
}

// A legal input with too little room, where room is the size of the target in units. Both pointers
// must stop after the last character that fitted whole.
struct RoomCase
{
    const char* name;
    std::vector<uint8_t> source;
    size_t room;
    std::vector<UTF16> units;
    size_t consumed;
};

TEST(UTF8, CoreStopsWhenTheTargetIsFull)
{
    const RoomCase cases[] = {
        // One unit of room left for a surrogate pair: nothing of the pair is written.
        {"pair", {'a', 0xF0, 0x9F, 0x98, 0x80}, 2, {0x61}, 1},
        // Single units are checked too, so a short target is never overrun.
        {"no room", {'A'}, 0, {}, 0},
        {"one unit", {'a', 'b'}, 1, {0x61}, 1},
        {"after a pair", {0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9}, 2, {0xD83D, 0xDE00}, 4},
    };
    for (const RoomCase& c : cases)
    {
        for (ConversionFlags flags : {strictConversion, lenientConversion})
        {
            std::vector<UTF16> target(c.room);
            const UTF8* source = c.source.data();
            UTF16* out = target.data();
            EXPECT_EQ(targetExhausted, ConvertUTF8toUTF16(&source, c.source.data() + c.source.size(), &out, target.data() + target.size(), flags)) << c.name;
            EXPECT_EQ(c.consumed, (size_t)(source - c.source.data())) << c.name;
            EXPECT_EQ(c.units, std::vector<UTF16>(target.data(), out)) << c.name;
        }
    }
}

TEST(UTF8, BufferWrapper)
{
    for (const ConversionCase& c : Cases())
    {
        // Exactly as much room as the wrapper may assume: one unit per source byte.
        std::vector<UTF16> target(c.source.size());
        // Starting at -1 shows that the wrapper sets the length itself, on failure too.
        int length = -1;
        const bool ok = ConvertUTF8toUTF16(reinterpret_cast<const char*>(c.source.data()), (int)c.source.size(), target.data(), length);
        // Illegal input reports no units at all, even where the core had already written some: 'a'
        // ED BF BF gives length 0 here, while the core keeps 0x61.
        if (c.result == sourceIllegal)
        {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(0, length) << c.name;
        }
        else
        {
            // A cut-off last sequence is dropped; everything before it is kept.
            EXPECT_TRUE(ok) << c.name;
            EXPECT_EQ(c.units, std::vector<UTF16>(target.data(), target.data() + length)) << c.name;
        }
    }

    int length = -1;
    // A null source is accepted with a size of zero, but refused with a positive one. A negative
    // size is refused whatever the source.
    EXPECT_TRUE(ConvertUTF8toUTF16(nullptr, 0, nullptr, length));
    EXPECT_EQ(0, length);
    UTF16 unit;
    EXPECT_FALSE(ConvertUTF8toUTF16("a", -1, &unit, length));
    EXPECT_EQ(0, length);
    EXPECT_FALSE(ConvertUTF8toUTF16(nullptr, 3, &unit, length));
}

TEST(UTF8, StringWrapperSizesTheArrayToTheUnits)
{
    // The array starts with old content, so leftovers would show up. The 11 bytes below become 7
    // units, and the array must end up with exactly that size.
    std::vector<UTF16> units = {1, 2, 3};
    EXPECT_TRUE(ConvertUTF8toUTF16(std::string("h\xE2\x82\xACllo\xF0\x9F\x98\x80"), units));
    EXPECT_EQ((std::vector<UTF16>{'h', 0x20AC, 'l', 'l', 'o', 0xD83D, 0xDE00}), units);

    EXPECT_TRUE(ConvertUTF8toUTF16(std::string("ab\xE2\x82"), units));
    EXPECT_EQ((std::vector<UTF16>{'a', 'b'}), units);

    // The valid "ok" before the bad sequence is dropped as well: failure leaves the array empty.
    EXPECT_FALSE(ConvertUTF8toUTF16(std::string("ok\xED\xA0\x80"), units));
    EXPECT_TRUE(units.empty());

    EXPECT_TRUE(ConvertUTF8toUTF16(std::string(), units));
    EXPECT_TRUE(units.empty());
    // The explicit length keeps the zero byte inside the string, which must be converted like any
    // other character and not end the text.
    EXPECT_TRUE(ConvertUTF8toUTF16(std::string("a\0b", 3), units));
    EXPECT_EQ((std::vector<UTF16>{'a', 0, 'b'}), units);
}

// Every short sequence over the bytes that matter to the decoder: never a read or write out of
// bounds (the sanitizer build checks), never more units than bytes, and legal text converts whole.
TEST(UTF8, ShortSequencesFailCleanly)
{
    // These 19 values are mostly the edges of the ranges a decoder tells apart. Lengths 1 to 4
    // give 19 + 361 + 6859 + 130321 = 137560 sequences.
    const uint8_t interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
        0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    const size_t n = sizeof interesting;
    std::vector<uint8_t> bytes;
    for (size_t length = 1; length <= 4; ++length)
    {
        size_t combinations = 1;
        for (size_t i = 0; i < length; ++i)
            combinations *= n;
        for (size_t k = 0; k < combinations; ++k)
        {
            bytes.clear();
            // Reads k as a number in base n, lowest digit first, so each k gives a different
            // sequence. With length 2, k = 20 gives the digits 1 and 1, hence 0x41 0x41.
            for (size_t i = 0, rest = k; i < length; ++i, rest /= n)
                bytes.push_back(interesting[rest % n]);

            // Allocated anew at the exact size each time, so that a write past the end leaves the
            // allocation and can be detected.
            std::vector<UTF16> target(bytes.size());
            const UTF8* source = bytes.data();
            UTF16* out = target.data();
            ConversionResult result = ConvertUTF8toUTF16(&source, bytes.data() + bytes.size(), &out, target.data() + target.size(), strictConversion);
            ASSERT_LE(source, bytes.data() + bytes.size());
            ASSERT_LE(out - target.data(), source - bytes.data());
            if (result == conversionOK)
            {
                ASSERT_EQ(bytes.data() + bytes.size(), source);
            }
            // With one unit of room per byte, a full target would mean that the converter asked
            // for more room than it needs.
            ASSERT_NE(targetExhausted, result);
        }
    }
}

TEST(UTF16String, CopiesOwnTheirText)
{
    UTF16 borrowed[] = {'a', 0x20AC, 'c'};
    UTF16String view;
    EXPECT_EQ(nullptr, view.text);
    EXPECT_EQ(0, view.length);
    EXPECT_FALSE(view.owns);

    // The view is pointed at an array on the stack, so owns has to stay false: nothing may free
    // that memory.
    view.text = borrowed;
    view.length = 3;
    UTF16String copy(view);
    EXPECT_TRUE(copy.owns);
    EXPECT_NE(borrowed, copy.text);
    ASSERT_EQ(3, copy.length);
    EXPECT_EQ(std::vector<UTF16>(borrowed, borrowed + 3), std::vector<UTF16>(copy.text, copy.text + 3));

    // Changing the source afterwards leaves the copy alone; a copy of a copy is again owned.
    borrowed[0] = 'z';
    EXPECT_EQ('a', copy.text[0]);
    UTF16String second(copy);
    EXPECT_TRUE(second.owns);
    EXPECT_NE(copy.text, second.text);
    EXPECT_EQ('a', second.text[0]);
}

TEST(UTF16String, CopyOfEmptyOwnsNothing)
{
    UTF16String empty;
    UTF16String copy(empty);
    EXPECT_EQ(nullptr, copy.text);
    EXPECT_EQ(0, copy.length);
    EXPECT_FALSE(copy.owns);

    // A length without text is treated as empty rather than copied from nowhere.
    UTF16String broken;
    broken.length = 5;
    UTF16String fromBroken(broken);
    EXPECT_EQ(nullptr, fromBroken.text);
    EXPECT_EQ(0, fromBroken.length);
    EXPECT_FALSE(fromBroken.owns);
}
} // namespace
