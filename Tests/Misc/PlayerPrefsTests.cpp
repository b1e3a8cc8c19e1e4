/*
 * Exercises the preferences calls through a store in a temporary folder: values are set under a
 * key, then read back by getters of every kind. Conversions go through the value's text, so the
 * expected numbers follow from how far that text parses. Persistence is checked by a Sync followed
 * by a second UserDefaults on the same path, or by setting the path again. The text-to-float
 * parser is also tested alone, without a store.
 */
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/UserDefaults.h"
#include "Tests/Misc/MiscTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
class PlayerPrefsTest : public testing::Test
{
protected:
    // Built anew for each test, so keys set by one test are not there in the next.
    ScopedPreferencesFile m_Preferences;
};
}

TEST_F(PlayerPrefsTest, EveryKindReadsBackThroughItsText)
{
    enum Kind { kInt, kFloat, kString };
    struct Case
    {
        Kind kind;
        int intValue;
        float floatValue;
        const char* text;
        // What the three getters answer (defaults 7, 7.0 and "default").
        int asInt;
        float asFloat;
        const char* asString;
    };
    // The integer getter stops at the first character that can't continue an integer: 1e10f is
    // kept as "1e+10" and gives 1, while the float getter reads the exponent too. Integers out of
    // range clamp, so "99999999999" gives INT_MAX.
    const Case cases[] = {
        {kInt, 3, 0, nullptr, 3, 3.0f, "3"},
        {kInt, INT_MIN, 0, nullptr, INT_MIN, -2147483648.0f, "-2147483648"},
        {kFloat, 0, 2.5f, nullptr, 2, 2.5f, "2.5"},
        {kFloat, 0, -0.75f, nullptr, 0, -0.75f, "-0.75"},
        {kFloat, 0, 0.1f, nullptr, 0, 0.1f, "0.1"},
        {kFloat, 0, 1e10f, nullptr, 1, 1e10f, "1e+10"},
        // A value of any kind is a value: text that is no number reads as 0, not the default.
        {kString, 0, 0, "abc", 0, 0.0f, "abc"},
        {kString, 0, 0, "", 0, 0.0f, ""},
        {kString, 0, 0, "  42 apples", 42, 42.0f, "  42 apples"},
        {kString, 0, 0, "-17", -17, -17.0f, "-17"},
        {kString, 0, 0, "99999999999", INT_MAX, 99999999999.0f, "99999999999"},
        {kString, 0, 0, "1e3", 1, 1000.0f, "1e3"},
        {kString, 0, 0, "3,5", 3, 3.0f, "3,5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asString);
        // One key serves all cases, so each set also has to replace a value that may be of another
        // kind.
        const std::string key = "key";
        switch (c.kind)
        {
        case kInt: EXPECT_TRUE(PlayerPrefs::SetInt(key, c.intValue)); break;
        case kFloat: EXPECT_TRUE(PlayerPrefs::SetFloat(key, c.floatValue)); break;
        case kString: EXPECT_TRUE(PlayerPrefs::SetString(key, c.text)); break;
        }
        EXPECT_TRUE(PlayerPrefs::HasKey(key));
        EXPECT_EQ(PlayerPrefs::GetInt(key, 7), c.asInt);
        EXPECT_EQ(PlayerPrefs::GetFloat(key, 7.0f), c.asFloat);
        EXPECT_EQ(PlayerPrefs::GetString(key, "default"), c.asString);
    }
}

TEST_F(PlayerPrefsTest, AKeyWithoutValueGivesTheDefaults)
{
    EXPECT_FALSE(PlayerPrefs::HasKey("never"));
    EXPECT_EQ(PlayerPrefs::GetInt("never", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("never", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("never", "fallback"), "fallback");
    EXPECT_EQ(PlayerPrefs::GetInt("never"), 0);
    EXPECT_EQ(PlayerPrefs::GetString("never"), "");
}

TEST_F(PlayerPrefsTest, DeletingForgetsKeysAndSyncMakesThemLast)
{
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 2.0f);
    PlayerPrefs::SetString("c", "three");
    PlayerPrefs::DeleteKey("a");
    PlayerPrefs::DeleteKey("not there");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("a", -1), -1);
    // The second store below reads the file, so the changes must be written out first.
    PlayerPrefs::Sync();

    // A restart reads the same store from the file.
    UserDefaults restarted(m_Preferences.Path());
    EXPECT_EQ(restarted.GetAllKeys(), (std::vector<std::string>{"b", "c"}));

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
    PlayerPrefs::Sync();
    UserDefaults afterDeleteAll(m_Preferences.Path());
    EXPECT_TRUE(afterDeleteAll.GetAllKeys().empty());
}

TEST_F(PlayerPrefsTest, KeysAndTextsAreKeptByteForByte)
{
    // The explicit length 7 keeps the NUL and what follows it; built from the literal alone, the
    // string would end at "nul".
    const std::string keys[] = {"", "Screenmanager Is Fullscreen mode", "\xe2\x9a\xbd ball", std::string("nul\0key", 7), std::string(100000, 'k')};
    for (const std::string& key : keys)
        PlayerPrefs::SetString(key, key + " value");
    PlayerPrefs::Sync();
    SetUserDefaultsFilePath(m_Preferences.Path());
    for (const std::string& key : keys)
        EXPECT_EQ(PlayerPrefs::GetString(key), key + " value");
}

TEST(PlayerPrefsText, FloatsAreReadFromTheLeadingNumberWithoutLocale)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* text;
        float expected;
    };
    // 1e39 exceeds the largest float and becomes infinity, 1e-50 is below the smallest and becomes
    // 0, and 16777217 (2^24 + 1) has no float of its own and rounds to 16777216.
    const Case cases[] = {
        {"", 0.0f}, {"abc", 0.0f}, {"  2.5", 2.5f}, {"\t\n-1.25x", -1.25f}, {"+3", 3.0f}, {"+-3", 0.0f},
        {"3,5", 3.0f}, {".5", 0.5f}, {"0x10", 0.0f}, {"1e39", inf}, {"-1e39", -inf}, {"1e999", inf},
        {"-1e999", -inf}, {"1e-50", 0.0f}, {"1e-999", 0.0f}, {"inf", inf}, {"-infinity", -inf},
        {"16777217", 16777216.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerPrefsTextToFloat(c.text), c.expected) << c.text;
    // NaN compares unequal even to itself, so it can't sit in the table.
    EXPECT_TRUE(std::isnan(PlayerPrefsTextToFloat("nan")));
    // -0 equals 0 under EXPECT_EQ; only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(PlayerPrefsTextToFloat("-0")));
}
