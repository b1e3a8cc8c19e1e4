/*
 * Tests the encoding of a preference map to bytes and back, and the refusal of bad input. A small
 * writer here builds files by hand in the same layout: magic, version, entry count, entries and a
 * closing checksum. Crafted files are sealed with a correct sum so that decoding gets past that
 * check and reaches the one under test. A refused file must leave the output map empty.
 */
#include "Runtime/Misc/PreferencesFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
PreferenceMap SampleValues()
{
    PreferenceMap values;
    values["Screenmanager Resolution Width"] = PreferenceValue::Int(320);
    values["negative"] = PreferenceValue::Int(std::numeric_limits<int32_t>::min());
    values["volume"] = PreferenceValue::Float(0.1f);
    values["nan"] = PreferenceValue::Float(std::numeric_limits<float>::quiet_NaN());
    values[""] = PreferenceValue::String("empty key");
    // Explicit lengths keep the NUL bytes, which would otherwise end the key after "zero" and
    // leave the value empty.
    values[std::string("zero\0inside", 11)] = PreferenceValue::String(std::string("\0\xff\x80", 3));
    values["name \xc3\xa9"] = PreferenceValue::String("");
    return values;
}

// The store's own little-endian field and checksum, to craft files that pass the sum but lie
// about their contents.
void Put32(std::string& out, uint32_t value)
{
    // Lowest byte first: 1 becomes 01 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char(value >> shift));
}

std::string Sealed(std::string body)
{
    uint32_t hash = 2166136261u;
    for (char c : body)
    {
        // Without the cast, a negative char such as \xff would widen with its sign and flip the
        // upper 24 bits too.
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    Put32(body, hash);
    return body;
}

// Sixteen bytes: magic, version and count. The count is written as given, whatever entries follow.
std::string Header(uint32_t version, uint32_t count)
{
    std::string out = "HalvoPrf";
    Put32(out, version);
    Put32(out, count);
    return out;
}
}

// The sum is 32-bit FNV-1a: the published vectors pin this test's own sealing, and the store's
// files must carry the same sum.
TEST(PreferencesFile, TheChecksumIsFNV1aAsPublished)
{
    const struct
    {
        std::string text;
        uint32_t sum;
    } vectors[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    for (const auto& v : vectors)
    {
        std::string expected = v.text;
        Put32(expected, v.sum);
        EXPECT_EQ(Sealed(v.text), expected) << v.text;
    }
    for (const PreferenceMap& values : {PreferenceMap(), SampleValues()})
    {
        const std::string file = EncodePreferences(values);
        // With fewer than four bytes, size() - 4 would wrap around, so the test stops here.
        ASSERT_GE(file.size(), 4u);
        EXPECT_EQ(Sealed(file.substr(0, file.size() - 4)), file);
    }
}

TEST(PreferencesFile, EveryKindAndOddKeysSurviveARoundTrip)
{
    const PreferenceMap values = SampleValues();
    PreferenceMap read;
    std::string error;
    ASSERT_TRUE(DecodePreferences(EncodePreferences(values), read, &error)) << error;
    // The samples hold a NaN, so this needs a comparison of values that accepts one NaN as equal
    // to another, unlike == on floats.
    EXPECT_EQ(read, values);

    // The map still holds the samples, so decoding an empty file must also clear it.
    ASSERT_TRUE(DecodePreferences(EncodePreferences(PreferenceMap()), read, &error)) << error;
    EXPECT_TRUE(read.empty());
}

TEST(PreferencesFile, NumbersReadAsTheirShortestExactText)
{
    struct Case
    {
        PreferenceValue value;
        const char* text;
    };
    // The lowest int is spelled as a subtraction because 2147483648 doesn't fit an int. Negative
    // zero keeps its sign in the text.
    const Case cases[] = {
        {PreferenceValue::Int(3), "3"},
        {PreferenceValue::Int(-2147483647 - 1), "-2147483648"},
        {PreferenceValue::Float(3.0f), "3"},
        {PreferenceValue::Float(2.5f), "2.5"},
        {PreferenceValue::Float(0.1f), "0.1"},
        {PreferenceValue::Float(-0.0f), "-0"},
        {PreferenceValue::Float(1e20f), "1e+20"},
        {PreferenceValue::Float(std::numeric_limits<float>::infinity()), "inf"},
        {PreferenceValue::String("2.5 text"), "2.5 text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.ToText(), c.text);
}

TEST(PreferencesFile, EveryCutShortOrDamagedCopyIsRefusedWhole)
{
    const std::string bytes = EncodePreferences(SampleValues());
    PreferenceMap read;
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // Refilled on each pass, so an empty map afterwards proves that the refusal cleared it.
        read[std::string("stale")] = PreferenceValue::Int(1);
        std::string error;
        EXPECT_FALSE(DecodePreferences(bytes.substr(0, length), read, &error)) << length;
        EXPECT_TRUE(read.empty()) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
    for (size_t position = 0; position < bytes.size(); ++position)
    {
        std::string damaged = bytes;
        // Flips one bit. The checksum multiplies by an odd number modulo 2^32, which loses
        // nothing, so one changed byte in the body always gives another sum.
        damaged[position] = char(damaged[position] ^ 0x10);
        EXPECT_FALSE(DecodePreferences(damaged, read, nullptr)) << position;
        EXPECT_TRUE(read.empty());
    }
    EXPECT_FALSE(DecodePreferences(bytes + "x", read, nullptr));
}

TEST(PreferencesFile, SealedFilesThatLieAboutTheirContentsAreRefused)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string hugeKey = Header(1, 1);
    hugeKey.push_back(char(PreferenceValue::kString));
    // Added in 32 bits to the 21 bytes before the key, this length wraps around to 5 and would
    // seem to lie within the file.
    Put32(hugeKey, 0xFFFFFFF0u);
    hugeKey += "abcdefgh";

    std::string hugeText = Header(1, 1);
    hugeText.push_back(char(PreferenceValue::kString));
    // The key is complete here, so decoding fails only at the text's length, the largest signed
    // 32-bit value.
    Put32(hugeText, 1);
    hugeText += "k";
    Put32(hugeText, 0x7FFFFFFFu);

    std::string unknownType = Header(1, 1);
    unknownType.push_back(char(9));
    Put32(unknownType, 1);
    unknownType += "k";
    Put32(unknownType, 0);

    // The count of 2 is true and both entries are well formed; only the second use of "k" is
    // wrong.
    std::string repeated = Header(1, 2);
    for (int i = 0; i < 2; ++i)
    {
        repeated.push_back(char(PreferenceValue::kInt));
        Put32(repeated, 1);
        repeated += "k";
        Put32(repeated, uint32_t(i));
    }

    std::string trailing = Header(1, 0) + "xyz";

    std::string shortInt = Header(1, 1);
    shortInt.push_back(char(PreferenceValue::kInt));
    Put32(shortInt, 3);
    shortInt += "key";
    // Two of the four bytes that an integer value takes.
    shortInt += "\x01\x02";

    const Case cases[] = {
        {"count beyond the file", Sealed(Header(1, 0xFFFFFFFFu)), "entry count"},
        {"newer format", Sealed(Header(2, 0)), "format version 2"},
        {"key longer than the file", Sealed(hugeKey), "cut short"},
        {"text longer than the file", Sealed(hugeText), "cut short"},
        {"unknown kind", Sealed(unknownType), "unknown type 9"},
        {"repeated key", Sealed(repeated), "repeats a key"},
        {"bytes after the entries", Sealed(trailing), "unexpected bytes"},
        {"integer cut short", Sealed(shortInt), "cut short"},
        {"other magic", Sealed("HalvoPrX" + Header(1, 0).substr(8)), "not a preferences file"},
    };
    for (const Case& c : cases)
    {
        PreferenceMap read;
        std::string error;
        EXPECT_FALSE(DecodePreferences(c.bytes, read, &error)) << c.what;
        // The reason is compared too, so a case can't pass by being refused at some other check,
        // such as the checksum.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(read.empty()) << c.what;
    }
}
