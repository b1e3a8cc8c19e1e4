// The menu's and the heads-up display's generated pictures: panels that stretch without bending
// their corners, and the menu's background with its title clear of the buttons.
#include "Game/GameTexts.h"
#include "Tools/DataBuilder/FontBaker.h"
#include "Tools/DataBuilder/GameAssets.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
int Brightness(const ColorRGBA32& pixel)
{
    return int(pixel.r) + int(pixel.g) + int(pixel.b);
}
}

TEST(MenuPictures, PanelsStretchBetweenTheirBordersWithoutChangingAndKeepTheirCornersInside)
{
    const struct
    {
        const char* name;
        std::function<Picture()> draw;
        // A tab stands on the screen's edge: square and solid at its bottom.
        bool roundedBottom;
        // Buttons are solid; the other panels let the pitch show through.
        bool opaque;
    } cases[] = {
        {"button", [] { return DrawButtonBackground(kButtonUp); }, true, true},
        {"pressed button", [] { return DrawButtonBackground(kButtonPressed); }, true, true},
        {"score tab", [] { return DrawScoreBackground(); }, false, false},
        {"help panel", [] { return DrawHelpPanel(); }, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Picture picture = c.draw();
        ASSERT_EQ(picture.Width(), kPanelPictureSize);
        ASSERT_EQ(picture.Height(), kPanelPictureSize);
        const int last = kPanelPictureSize - 1;
        // Every column between the borders repeats the one at the border, and every row between
        // them has the outline of the one at the border (only its shade may change, which
        // stretches smoothly), so that the styles' stretching shows the same panel at any size.
        for (int y = 0; y < kPanelPictureSize; ++y)
            for (int x = kPanelBorder; x < kPanelPictureSize - kPanelBorder; ++x)
                ASSERT_EQ(picture.Pixel(x, y), picture.Pixel(kPanelBorder, y)) << x << ", " << y;
        for (int x = 0; x < kPanelPictureSize; ++x)
            for (int y = kPanelBorder; y < kPanelPictureSize - kPanelBorder; ++y)
                ASSERT_EQ(picture.Pixel(x, y).a, picture.Pixel(x, kPanelBorder).a) << x << ", " << y;
        // Rounded corners: see-through at the very corner, solid along the edges' middles.
        EXPECT_EQ(picture.Pixel(0, last).a, 0);
        EXPECT_EQ(picture.Pixel(last, last).a, 0);
        EXPECT_EQ(picture.Pixel(0, 0).a == 0, c.roundedBottom);
        EXPECT_EQ(picture.Pixel(last, 0).a == 0, c.roundedBottom);
        EXPECT_GT(picture.Pixel(kPanelPictureSize / 2, last).a, 100);
        EXPECT_GT(picture.Pixel(0, kPanelPictureSize / 2).a, 100);
        // Left and right mirror each other.
        for (int y = 0; y < kPanelPictureSize; ++y)
            for (int x = 0; x < kPanelPictureSize / 2; ++x)
                ASSERT_EQ(picture.Pixel(x, y), picture.Pixel(last - x, y)) << x << ", " << y;
        const ColorRGBA32 middle = picture.Pixel(kPanelPictureSize / 2, kPanelPictureSize / 2);
        EXPECT_EQ(middle.a == 255, c.opaque) << int(middle.a);
        EXPECT_GT(middle.a, 150);
    }
    // A held button looks darker than a button at rest, everywhere inside its rim.
    const Picture up = DrawButtonBackground(kButtonUp), pressed = DrawButtonBackground(kButtonPressed);
    for (int y = 3; y < kPanelPictureSize - 3; ++y)
        EXPECT_LT(Brightness(pressed.Pixel(kPanelPictureSize / 2, y)), Brightness(up.Pixel(kPanelPictureSize / 2, y))) << y;
}

TEST(MenuPictures, TheMenuBackgroundIsSolidWithItsTitleCentredAboveTheButtons)
{
    BakedFont font;
    std::string error;
    ASSERT_TRUE(BakeFont(kBuiltinFontSourceFile, kMenuTitlePixelSize, font, error)) << error;
    const Picture picture = DrawMenuBackground(font, GameTexts::kGameTitle);
    ASSERT_EQ(picture.Width(), kMenuBackgroundWidth);
    ASSERT_EQ(picture.Height(), kMenuBackgroundHeight);
    // The title's ink, in screen rows (from the top).
    int minX = picture.Width(), maxX = -1, minRow = picture.Height(), maxRow = -1;
    for (int y = 0; y < picture.Height(); ++y)
    {
        for (int x = 0; x < picture.Width(); ++x)
        {
            const ColorRGBA32 pixel = picture.Pixel(x, y);
            ASSERT_EQ(pixel.a, 255) << x << ", " << y;
            if (pixel != kMenuTitleColor)
                continue;
            const int row = picture.Height() - 1 - y;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
        }
    }
    ASSERT_GE(maxX, 0) << "no title";
    // Two lines of capitals-high letters, inside the page, clear of the buttons' row (150 to 214)
    // and of the help page's panel (from 117).
    EXPECT_GE(minRow, 10);
    EXPECT_LT(maxRow, 112);
    EXPECT_GT(maxRow - minRow, 2 * kMenuTitlePixelSize * 6 / 10);
    EXPECT_GT(minX, 10);
    EXPECT_LT(maxX, kMenuBackgroundWidth - 10);
    // The wider line is centred on the page.
    EXPECT_NEAR(float(minX + maxX) * 0.5f, float(kMenuBackgroundWidth) * 0.5f, 3.0f);
}
