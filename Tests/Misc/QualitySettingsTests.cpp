/*
 * Checks how quality settings are stored, defaulted, selected and brought into range. A test makes
 * a settings object, changes it directly or loads it from stored bytes, and destroys it itself.
 * The selected level also lives in the player preferences, which outlast a single settings object,
 * so tests that depend on a key being absent clear them first. Dirty bits show whether a call
 * counted as a change, and are cleared just before the call under test.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SerializeTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// The key under which a selection is remembered. The tests read and write it directly through
// PlayerPrefs, so it has to match the key the settings use.
const char* const kPreference = "HalvoGraphicsQuality";

class QualitySettingsTest : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }

    // The caller owns the object and has to pass it to DestroyObject.
    static QualitySettings* Make() { return static_cast<QualitySettings*>(Object::Produce(ClassID(QualitySettings))); }

    // Settings read from a stored copy whose current index is the given one.
    static QualitySettings* LoadWithIndex(int index)
    {
        QualitySettings* stored = Make();
        std::vector<UInt8> bytes = SerializeTest::WriteToBytes(*stored);
        DestroyObject(stored);
        // Two four-byte ints come first, so the third starts at byte 2 * 4 = 8. A field stored
        // ahead of it, or a change in the order, makes this patch hit something else.
        std::memcpy(&bytes[8], &index, 4);   // m_EditorQuality, the third int
        QualitySettings* loaded = Make();
        // AwakeFromLoad is left to the caller, so a test can look at the settings before it runs
        // or check the values with CheckConsistency instead.
        SerializeTest::ReadFromBytes<false>(*loaded, bytes);
        return loaded;
    }

    ScopedPreferencesFile m_Preferences;
};
}

TEST_F(QualitySettingsTest, StoredFormNamesTheSevenLevels)
{
    QualitySettings* settings = Make();
    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Type + " " + child.m_Name);
    // The vectors are compared in order, so moving a field fails here just as renaming one does.
    // Both would change how existing stored data is read.
    EXPECT_EQ(fields, (std::vector<std::string>{"int m_DefaultStandaloneQuality", "int m_DefaultWebPlayerQuality",
        "int m_EditorQuality", "QualitySetting Fastest", "QualitySetting Fast", "QualitySetting Simple",
        "QualitySetting Good", "QualitySetting Beautiful", "QualitySetting Fantastic", "QualitySetting WebPlayer"}));

    // The last child stands for all seven levels, since they share one type. The align mark sits
    // on the second flag alone: two one-byte flags are followed by two bytes of padding.
    std::vector<std::string> levelFields;
    for (const TypeTree& child : tree.m_Children.back().m_Children)
        levelFields.push_back(child.m_Type + " " + child.m_Name + ((child.m_MetaFlag & kAlignBytesFlag) ? " aligned" : ""));
    EXPECT_EQ(levelFields, (std::vector<std::string>{"int pixelLightCount", "int shadows", "int shadowResolution",
        "int shadowCascades", "float shadowDistance", "int blendWeights", "int textureQuality",
        "int anisotropicTextures", "int antiAliasing", "bool softVegetation", "bool syncToVBL aligned"}));

    // Three ints, then seven levels of nine four-byte values and two flags padded to four.
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(*settings);
    // That is 12 + 7 * 40 = 292 bytes.
    EXPECT_EQ(bytes.size(), 3u * 4 + 7u * (9 * 4 + 4));
    QualitySettings* copy = Make();
    // Both objects start from the same defaults, so the copy is made different first, in its index
    // and in one level. Without this a read that did nothing would still pass the comparison.
    copy->SetCurrentIndex(0);
    copy->GetLevel(6).pixelLightCount = 99;
    SerializeTest::ReadFromBytes<false>(*copy, bytes);
    EXPECT_EQ(SerializeTest::HexDump(SerializeTest::WriteToBytes(*copy)), SerializeTest::HexDump(bytes));
    DestroyObject(copy);
    DestroyObject(settings);
}

TEST_F(QualitySettingsTest, DefaultsStartAtGoodWithTheLevelsDistinct)
{
    QualitySettings* settings = Make();
    EXPECT_EQ(settings->GetCurrentIndex(), 3);
    EXPECT_EQ(settings->GetDefaultStandaloneQuality(), 3);
    EXPECT_EQ(settings->GetDefaultWebPlayerQuality(), 3);
    EXPECT_STREQ(QualitySettings::GetLevelName(3), "Good");
    // Index 7 is one past the last level and gives an empty name instead of reading beyond the
    // table.
    EXPECT_STREQ(QualitySettings::GetLevelName(7), "");
    // A few landmarks of the table: each level's pixel lights and bones, the fastest level's
    // texture limit and the web player's anti-aliasing.
    const int pixelLights[] = {0, 0, 1, 2, 3, 4, 2};
    const int blendWeights[] = {1, 2, 2, 2, 4, 4, 2};
    for (int level = 0; level < QualitySettings::kLevelCount; ++level)
    {
        EXPECT_EQ(settings->GetLevel(level).pixelLightCount, pixelLights[level]) << level;
        EXPECT_EQ(settings->GetLevel(level).blendWeights, blendWeights[level]) << level;
    }
    EXPECT_EQ(settings->GetLevel(0).textureQuality, 1);
    EXPECT_EQ(settings->GetLevel(5).shadowDistance, 300.0f);
    EXPECT_EQ(settings->GetLevel(6).antiAliasing, 2);
    EXPECT_TRUE(settings->GetLevel(3).softVegetation);
    DestroyObject(settings);
}

// Selection covers levels 0 to 5. Level 6, the web player's, exists and can be edited through
// GetLevel, but asking for it selects 5.
TEST_F(QualitySettingsTest, ChoosingALevelClampsItAndRemembersOnlyChanges)
{
    struct Case
    {
        int requested;
        int selected;
    };
    const Case cases[] = {{6, 5}, {7, 5}, {INT_MAX, 5}, {-1, 0}, {INT_MIN, 0}, {2, 2}, {5, 5}};
    QualitySettings* settings = Make();
    for (const Case& c : cases)
    {
        // None of the cases ends at 3, so starting there makes each request a real change. The
        // preferences and dirty bits are cleared after this call because it may set both itself.
        settings->SetCurrentIndex(3);
        PlayerPrefs::DeleteAll();
        settings->ClearDirty();
        settings->SetCurrentIndex(c.requested);
        EXPECT_EQ(settings->GetCurrentIndex(), c.selected) << c.requested;
        // The fallback of -1 is no expected level, so a missing key cannot pass for a remembered
        // one.
        EXPECT_EQ(PlayerPrefs::GetInt(kPreference, -1), c.selected) << c.requested;
        EXPECT_EQ(settings->GetDirtyBits(), 3);
    }
    // Selecting the level already current writes nothing.
    PlayerPrefs::DeleteAll();
    settings->ClearDirty();
    // The last case left level 5 current. Asking for 5 is therefore no change, and neither is 9,
    // which shows that the comparison is made with the clamped index and not with the requested
    // one.
    settings->SetCurrentIndex(5);
    settings->SetCurrentIndex(9);
    EXPECT_FALSE(PlayerPrefs::HasKey(kPreference));
    EXPECT_EQ(settings->GetDirtyBits(), 0);
    DestroyObject(settings);
}

TEST_F(QualitySettingsTest, LoadingTakesTheRememberedLevelOverTheStoredOne)
{
    struct Case
    {
        int stored;
        bool hasPreference;
        int preference;
        int selected;
    };
    // The rows without a preference show the stored index being clamped: 9 becomes 5 and -3
    // becomes 0. In the others the preference wins over the stored 4 and is clamped in the same
    // way, so 9 gives 5 and -9 gives 0.
    const Case cases[] = {
        {4, false, 0, 4},
        {9, false, 0, 5},
        {-3, false, 0, 0},
        {4, true, 1, 1},
        {4, true, 9, 5},
        {4, true, -9, 0},
    };
    for (const Case& c : cases)
    {
        PlayerPrefs::DeleteAll();
        if (c.hasPreference)
            PlayerPrefs::SetInt(kPreference, c.preference);
        QualitySettings* settings = LoadWithIndex(c.stored);
        settings->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(settings->GetCurrentIndex(), c.selected) << c.stored << " " << c.preference;
        // Loading reads the choice; it does not store one.
        EXPECT_EQ(PlayerPrefs::HasKey(kPreference), c.hasPreference);
        DestroyObject(settings);
    }

    // A remembered level that is text reads as 0.
    PlayerPrefs::SetString(kPreference, "best");
    // If the text counted as no preference, the stored 4 would be selected. Getting 0 shows that
    // the key still takes precedence.
    QualitySettings* settings = LoadWithIndex(4);
    settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(settings->GetCurrentIndex(), 0);
    DestroyObject(settings);
}

TEST_F(QualitySettingsTest, CheckingBringsEveryLevelIntoRange)
{
    struct Case
    {
        int blendWeights;
        int expected;
    };
    // The allowed bone counts are 1, 2 and 4. A 3 goes down to 2, anything above 4 becomes 4 and
    // anything below 1 becomes 1.
    const Case blends[] = {{3, 2}, {0, 1}, {8, 4}, {-7, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 4}, {INT_MIN, 1}, {INT_MAX, 4}};
    // The index is out of range and nothing has been checked yet, but GetCurrent already has to
    // answer with level 5 instead of reaching past the selectable levels.
    QualitySettings* settings = LoadWithIndex(9);
    EXPECT_EQ(settings->GetCurrent().pixelLightCount, settings->GetLevel(5).pixelLightCount);
    for (const Case& c : blends)
    {
        for (int level = 0; level < QualitySettings::kLevelCount; ++level)
        {
            QualitySettings::QualitySetting& setting = settings->GetLevel(level);
            // One number goes into every field, so each row tests all the rules at once. For 8 the
            // check leaves 4 bones, 4 cascades, 8 pixel lights, 2 for both shadow fields and 3 for
            // the texture and anisotropic fields.
            setting.blendWeights = c.blendWeights;
            setting.shadowCascades = c.blendWeights;
            setting.pixelLightCount = c.blendWeights;
            setting.shadows = c.blendWeights;
            setting.shadowResolution = c.blendWeights;
            setting.textureQuality = c.blendWeights;
            setting.anisotropicTextures = c.blendWeights;
            setting.antiAliasing = c.blendWeights;
        }
        settings->CheckConsistency();
        const int v = c.blendWeights;
        for (int level = 0; level < QualitySettings::kLevelCount; ++level)
        {
            const QualitySettings::QualitySetting& setting = settings->GetLevel(level);
            EXPECT_EQ(setting.blendWeights, c.expected) << v;
            EXPECT_EQ(setting.shadowCascades, std::clamp(v, 1, 4)) << v;
            EXPECT_EQ(setting.pixelLightCount, std::max(v, 0)) << v;
            EXPECT_EQ(setting.shadows, std::clamp(v, 0, 2)) << v;
            EXPECT_EQ(setting.shadowResolution, std::clamp(v, 0, 2)) << v;
            EXPECT_EQ(setting.textureQuality, std::clamp(v, 0, 3)) << v;
            EXPECT_EQ(setting.anisotropicTextures, std::clamp(v, 0, 3)) << v;
            // Anti-aliasing has no range here: even INT_MIN comes through the check unchanged.
            EXPECT_EQ(setting.antiAliasing, v) << v;
        }
    }
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
    DestroyObject(settings);
}

TEST_F(QualitySettingsTest, LevelsFromAFileAreInRangeOnceAwake)
{
    QualitySettings* stored = Make();
    // GetLevel gives a reference, so these values go in without any check. Once awake, 3 bones
    // become 2, a texture quality of -4 becomes 0 and 40 cascades become 4, also in level 6, which
    // cannot be selected.
    stored->GetLevel(2).blendWeights = 3;
    stored->GetLevel(2).textureQuality = -4;
    stored->GetLevel(6).shadowCascades = 40;
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(*stored);
    DestroyObject(stored);

    QualitySettings* loaded = Make();
    SerializeTest::ReadFromBytes<false>(*loaded, bytes);
    loaded->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(loaded->GetLevel(2).blendWeights, 2);
    EXPECT_EQ(loaded->GetLevel(2).textureQuality, 0);
    EXPECT_EQ(loaded->GetLevel(6).shadowCascades, 4);
    DestroyObject(loaded);
}

TEST_F(QualitySettingsTest, SettersChangeOnlyTheCurrentLevel)
{
    QualitySettings* settings = Make();
    settings->SetCurrentIndex(1);
    // This is a copy, not a reference, so it keeps the old values even if a setter wrongly reached
    // level 4.
    const QualitySettings::QualitySetting before = settings->GetLevel(4);
    // Selecting level 1 was itself a change and marked the object dirty. Clearing that here ties
    // the later check to the four setters.
    settings->ClearDirty();
    settings->SetPixelLightCount(-2);
    settings->SetShadowCascades(9);
    settings->SetShadowDistance(12.5f);
    settings->SetSoftVegetation(true);
    EXPECT_EQ(settings->GetDirtyBits(), 3);
    // Not checked: the values stay as given until a consistency check.
    EXPECT_EQ(settings->GetCurrent().pixelLightCount, -2);
    EXPECT_EQ(settings->GetLevel(1).shadowCascades, 9);
    EXPECT_EQ(settings->GetLevel(1).shadowDistance, 12.5f);
    EXPECT_TRUE(settings->GetLevel(1).softVegetation);
    EXPECT_EQ(settings->GetLevel(4).pixelLightCount, before.pixelLightCount);
    EXPECT_EQ(settings->GetLevel(4).shadowCascades, before.shadowCascades);
    // Applying any level applies the current one and changes nothing stored.
    settings->ClearDirty();
    // Neither index becomes the selection: 6 is a level that cannot be selected and -1 is no level
    // at all.
    settings->Apply(6);
    settings->Apply(-1);
    EXPECT_EQ(settings->GetCurrentIndex(), 1);
    EXPECT_EQ(settings->GetDirtyBits(), 0);
    DestroyObject(settings);
}
