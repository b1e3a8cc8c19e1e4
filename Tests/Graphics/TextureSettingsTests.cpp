/*
 * Checks how anisotropy limits are stored and applied. SetAnisoLimits writes the globals
 * gUserMinAniso and gUserMaxAniso, and GetAppliedAnisoLevel bounds a texture's own m_Aniso by
 * them, so each case sets both globals before asking. The globals outlive a test, so the fixture
 * puts 1 and 16 back afterwards.
 */
#include "Runtime/Graphics/TextureSettings.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

class TextureSettingsLimits : public testing::Test
{
protected:
    void TearDown() override
    {
        gUserMinAniso = 1;
        gUserMaxAniso = 16;
    }
};

TEST_F(TextureSettingsLimits, OutOfRangeLimitsAreReportedAndKept)
{
    LogCapture log;
    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"gUserMinAniso < 1", "gUserMaxAniso > 16"}));
    EXPECT_EQ(gUserMinAniso, 0);
    EXPECT_EQ(gUserMaxAniso, 17);
    log.Clear();
    TextureSettings::SetAnisoLimits(9, 16);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(TextureSettingsLimits, AppliedLevelIsClampedUnlessFilteringIsPoint)
{
    TextureSettings settings;
    EXPECT_EQ(settings.m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, kTexWrapRepeat);

    struct Case
    {
        int filter, aniso, minimum, maximum;
        bool noAniso;
        int expected;
    };
    // Nearest filtering or noAniso gives 1 even though m_Aniso is 8. Otherwise the limits decide:
    // 1 with a minimum of 9 rises to 9, and 20 with a maximum of 16 drops to 16.
    const Case cases[] = {
        {kTexFilterNearest, 8, 1, 16, false, 1},
        {kTexFilterBilinear, 1, 9, 16, false, 9},
        {kTexFilterTrilinear, 12, 1, 16, false, 12},
        {kTexFilterBilinear, 20, 1, 16, false, 16},
        {kTexFilterBilinear, 8, 1, 1, false, 1},
        {kTexFilterBilinear, 8, 1, 16, true, 1},
    };
    for (const Case& c : cases)
    {
        gUserMinAniso = c.minimum;
        gUserMaxAniso = c.maximum;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(settings.GetAppliedAnisoLevel(c.noAniso), c.expected) << c.filter << " " << c.aniso;
    }
}
