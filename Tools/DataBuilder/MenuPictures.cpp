#include "Tools/DataBuilder/GameAssets.h"

#include "Tools/DataBuilder/FontBaker.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{
// A rectangle from (left, bottom) to (right, top) in pixel units, its corners rounded by the
// radius; the rounded corners at the bottom may be left square.
struct MenuRoundedBox
{
    float left, bottom, right, top, radius;
    bool squareBottom;

    bool operator()(float x, float y) const
    {
        if (x < left || x > right || y < bottom || y > top)
            return false;
        const float cx = std::min(std::max(x, left + radius), right - radius);
        float cy = std::min(std::max(y, bottom + radius), top - radius);
        if (squareBottom && y < top - radius)
            cy = y;
        return std::hypot(x - cx, y - cy) <= radius;
    }
};

ColorRGBA32 MenuMix(const ColorRGBA32& a, const ColorRGBA32& b, float t)
{
    auto channel = [t](UInt8 from, UInt8 to) { return UInt8(std::lround(float(from) + (float(to) - float(from)) * t)); };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// Fills the shape with a colour running from the bottom colour at row 0 to the top colour at the
// picture's top row, one row at a time, so that every row is even from side to side.
template <class Shape>
void PaintRowGradient(Picture& picture, const ColorRGBA32& bottom, const ColorRGBA32& top, Shape inside)
{
    const int rows = picture.Height();
    for (int row = 0; row < rows; ++row)
    {
        const float t = rows > 1 ? float(row) / float(rows - 1) : 0.0f;
        picture.PaintWithin(0, row, picture.Width(), row + 1, MenuMix(bottom, top, t), inside);
    }
}

// A panel picture: a rim of one colour with the fill inside it.
template <class Shape>
Picture DrawPanel(const ColorRGBA32& rim, const ColorRGBA32& fillBottom, const ColorRGBA32& fillTop, Shape outer, Shape inner)
{
    Picture picture(kPanelPictureSize, kPanelPictureSize, ColorRGBA32(0, 0, 0, 0));
    // The rim is only the ring between the two shapes: a see-through fill must not show it beneath.
    picture.Paint(rim, [=](float x, float y) { return outer(x, y) && !inner(x, y); });
    PaintRowGradient(picture, fillBottom, fillTop, inner);
    return picture;
}
}

Picture DrawButtonBackground(ButtonLook look)
{
    const float size = float(kPanelPictureSize);
    const MenuRoundedBox outer = {0.0f, 0.0f, size, size, 10.0f, false};
    const MenuRoundedBox inner = {2.0f, 2.0f, size - 2.0f, size - 2.0f, 8.0f, false};
    const ColorRGBA32 rim(70, 44, 8, 255);
    if (look == kButtonPressed)
        return DrawPanel(rim, ColorRGBA32(196, 124, 18, 255), ColorRGBA32(150, 92, 10, 255), outer, inner);
    Picture picture = DrawPanel(rim, ColorRGBA32(232, 146, 28, 255), ColorRGBA32(255, 218, 96, 255), outer, inner);
    // A sheen over the upper half, as if lit from above.
    const MenuRoundedBox sheen = {4.0f, size * 0.5f, size - 4.0f, size - 4.0f, 6.0f, false};
    picture.Paint(ColorRGBA32(255, 255, 255, 56), sheen);
    return picture;
}

Picture DrawScoreBackground()
{
    const float size = float(kPanelPictureSize);
    // The tab runs off the picture's bottom edge, which stands on the screen's edge.
    const MenuRoundedBox outer = {0.0f, -1.0f, size, size, 10.0f, true};
    const MenuRoundedBox inner = {2.0f, -1.0f, size - 2.0f, size - 2.0f, 8.0f, true};
    return DrawPanel(ColorRGBA32(255, 255, 255, 110), ColorRGBA32(8, 18, 34, 190), ColorRGBA32(20, 36, 60, 190), outer, inner);
}

Picture DrawHelpPanel()
{
    const float size = float(kPanelPictureSize);
    const MenuRoundedBox outer = {0.0f, 0.0f, size, size, 10.0f, false};
    const MenuRoundedBox inner = {2.0f, 2.0f, size - 2.0f, size - 2.0f, 8.0f, false};
    return DrawPanel(ColorRGBA32(255, 255, 255, 120), ColorRGBA32(6, 24, 12, 200), ColorRGBA32(12, 40, 20, 200), outer, inner);
}

Picture DrawMenuBackground(const BakedFont& titleFont, const std::string& title)
{
    const int width = kMenuBackgroundWidth, height = kMenuBackgroundHeight;
    Picture picture(width, height, ColorRGBA32(0, 0, 0, 255));
    // Turf under floodlights: bright near the viewer, dark towards the far stand, mown in bands.
    const ColorRGBA32 near(58, 142, 58, 255), far(10, 38, 22, 255);
    const int bandRows = 40;
    for (int row = 0; row < height; ++row)
    {
        ColorRGBA32 turf = MenuMix(near, far, float(row) / float(height - 1));
        if ((row / bandRows) % 2 == 1)
            turf = MenuMix(turf, ColorRGBA32(0, 0, 0, 255), 0.1f);
        picture.PaintWithin(0, row, width, row + 1, turf, [](float, float) { return true; });
    }
    // The halfway line and the centre circle with its spot, low on the page, below the buttons.
    const ColorRGBA32 chalk(240, 246, 236, 130);
    const float centreX = float(width) * 0.5f, centreY = 96.0f, circle = 104.0f, halfLine = 1.5f;
    const int circleTop = int(centreY + circle + halfLine) + 1;
    picture.PaintWithin(0, int(centreY - halfLine), width, int(centreY + halfLine) + 1, chalk,
        [=](float, float y) { return std::fabs(y - centreY) <= halfLine; });
    picture.PaintWithin(0, 0, width, circleTop, chalk,
        [=](float x, float y) { return std::fabs(std::hypot(x - centreX, y - centreY) - circle) <= halfLine; });
    picture.PaintWithin(0, 0, width, circleTop, chalk, [=](float x, float y) { return std::hypot(x - centreX, y - centreY) <= 5.0f; });

    // The title, a line at a time, centred, with a drop shadow, its first line's top 14 points
    // below the page's top, clear of the help page's panel.
    std::vector<std::string> lines;
    std::istringstream split(title);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    const float lineSpacing = std::floor(titleFont.lineSpacing * 0.9f);
    float lineTop = float(height) - 14.0f;
    for (const std::string& line : lines)
    {
        const float left = std::round((float(width) - Picture::MeasureWords(titleFont, line)) * 0.5f);
        picture.DrawWords(titleFont, line, left + 2.0f, lineTop - 3.0f, ColorRGBA32(0, 0, 0, 150));
        picture.DrawWords(titleFont, line, left, lineTop, kMenuTitleColor);
        lineTop -= lineSpacing;
    }
    return picture;
}
