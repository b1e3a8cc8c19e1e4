/*
 * Draws pictures pixel by pixel in memory and turns them into textures. A drawing function makes a
 * Picture, paints shapes over it from back to front, in some cases writes words with a baked font,
 * and returns it by value. A shape is a small function that tells whether a point lies inside; the
 * picture turns its answers into coverage, which Blend mixes in. The goal and win pictures end in
 * Resampled, which brings them to their final canvas. Row 0 is the bottom row from the drawing to
 * the texture's memory, and stored colours are not multiplied by their alpha.
 */
#include "Tools/DataBuilder/GameAssets.h"

#include "Game/GameTexts.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/DataBuilder/FontBaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The coverage must lie between 0 and 1 for the result to fit a byte. Rounding is to the nearest:
// from 0 towards 255 at 0.5 gives 127.5, stored as 128.
UInt8 MixChannel(UInt8 under, UInt8 over, float coverage)
{
    return UInt8(std::lround(float(under) + (float(over) - float(under)) * coverage));
}

// A linear search; null means the font has no such glyph, and the callers then neither draw nor
// advance for it.
const Font::CharacterInfo* FindBakedGlyph(const BakedFont& font, int character)
{
    for (const Font::CharacterInfo& glyph : font.glyphs)
    {
        if (glyph.index == character)
            return &glyph;
    }
    return nullptr;
}

float BakedKerning(const BakedFont& font, int first, int second)
{
    // The pair is ordered, first then second; one without an entry adds nothing.
    Font::KerningValues::const_iterator it = font.kerning.find(Font::KerningPair(UInt16(first), UInt16(second)));
    return it != font.kerning.end() ? it->second : 0.0f;
}

// Distance from the point to the segment from a to b.
float DistanceToSegment(float x, float y, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float lengthSquared = dx * dx + dy * dy;
    // A segment of no length would divide by zero, so it counts as the point a.
    float t = lengthSquared > 0.0f ? ((x - ax) * dx + (y - ay) * dy) / lengthSquared : 0.0f;
    // Keeping t on the segment gives a line round ends, which fill the corner where two boundary
    // lines meet.
    t = std::min(1.0f, std::max(0.0f, t));
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}
}

// A zero or negative size becomes 1, so there is at least one pixel. The vector is sized from the
// clamped members, which therefore have to stay declared before m_Pixels.
Picture::Picture(int width, int height, const ColorRGBA32& background)
    : m_Width(std::max(width, 1)), m_Height(std::max(height, 1)), m_Pixels(size_t(m_Width) * size_t(m_Height), background)
{
}

ColorRGBA32 Picture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return ColorRGBA32();
    return m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)];
}

void Picture::Blend(int x, int y, const ColorRGBA32& color, float coverage)
{
    // Glyphs may reach past the picture's edge; those pixels are dropped here.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    // Straight alpha: what is painted over also covers what lies under it.
    const float amount = coverage * float(color.a) / 255.0f;
    ColorRGBA32& pixel = m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)];
    pixel.r = MixChannel(pixel.r, color.r, amount);
    pixel.g = MixChannel(pixel.g, color.g, amount);
    pixel.b = MixChannel(pixel.b, color.b, amount);
    // Alpha moves towards 255 because the amount already holds the colour's own alpha. A colour of
    // alpha 230 fully covering a clear pixel leaves 230, and painting it again gives 253.
    pixel.a = MixChannel(pixel.a, 255, amount);
}

// Has to add up widths and kerning exactly as DrawWords moves its pen, since DrawHudWords centres
// by this result.
float Picture::MeasureWords(const BakedFont& font, const std::string& text)
{
    float advance = 0.0f;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // One byte is one character; the cast keeps codes above 127 from turning negative where
        // char is signed.
        const int character = UInt8(text[i]);
        if (const Font::CharacterInfo* glyph = FindBakedGlyph(font, character))
            advance += glyph->width;
        if (i + 1 < text.size())
            advance += BakedKerning(font, character, UInt8(text[i + 1]));
    }
    return advance;
}

void Picture::DrawWords(const BakedFont& font, const std::string& text, float x, float lineTop, const ColorRGBA32& color)
{
    float pen = x;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int character = UInt8(text[i]);
        const Font::CharacterInfo* glyph = FindBakedGlyph(font, character);
        if (glyph != nullptr)
        {
            // The glyph's rectangle hangs from its top edge; its atlas rows run bottom up.
            const int left = int(std::lround(pen + glyph->vert.x));
            const int top = int(std::lround(lineTop + glyph->vert.y));
            const int columns = int(std::lround(glyph->uv.width * float(font.atlasWidth)));
            const int rows = int(std::lround(glyph->uv.height * float(font.atlasHeight)));
            const int atlasLeft = int(std::lround(glyph->uv.x * float(font.atlasWidth)));
            const int atlasBottom = int(std::lround(glyph->uv.y * float(font.atlasHeight)));
            for (int row = 0; row < rows; ++row)
            {
                for (int column = 0; column < columns; ++column)
                {
                    // Row 0 is the glyph's top: with atlasBottom 10 and 5 rows it reads atlas row
                    // 14 and lands on picture row top - 1, just below the top edge.
                    const UInt8 coverage = font.atlas[size_t(atlasBottom + rows - 1 - row) * size_t(font.atlasWidth) + size_t(atlasLeft + column)];
                    if (coverage != 0)
                        Blend(left + column, top - 1 - row, color, float(coverage) / 255.0f);
                }
            }
            // The pen keeps its fraction and only each glyph's placing is rounded, so rounding
            // errors do not add up along the line.
            pen += glyph->width;
        }
        if (i + 1 < text.size())
            pen += BakedKerning(font, character, UInt8(text[i + 1]));
    }
}

Texture2D* Picture::NewTexture(const std::string& name, bool clamped) const
{
    return NewTextureOfPixels(name, clamped, true);
}

Texture2D* Picture::NewScreenTexture(const std::string& name) const
{
    return NewTextureOfPixels(name, true, false);
}

Texture2D* Picture::NewTextureOfPixels(const std::string& name, bool clamped, bool mipMaps) const
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->SetName(name);
    if (clamped)
        texture->SetWrapMode(kTexWrapClamp);
    // This has to succeed before GetRawImageData is written to. On failure the caller still
    // receives the named texture object, without the picture's pixels.
    if (!texture->InitTexture(m_Width, m_Height, kTexFormatRGBA32, mipMaps, 1))
        return texture;
    // Fills the full-size level only, with no conversion, as both sides hold four bytes a pixel in
    // the same row order. The smaller levels are made from it, so they come after.
    std::memcpy(texture->GetRawImageData(), m_Pixels.data(), m_Pixels.size() * sizeof(ColorRGBA32));
    if (mipMaps)
        CreateMipMap(texture->GetRawImageData(), m_Width, m_Height, 1, 4, kTexFormatRGBA32);
    return texture;
}

namespace
{
// For each cell of a row of `to` cells laid over `from` cells: the first cell it overlaps and the
// share of its length each overlapped cell takes.
struct CellCover
{
    int first;
    std::vector<double> shares;
};

// Going from 3 cells to 2, each new cell spans 1.5 old ones: the first takes shares 2/3 and 1/3 of
// cells 0 and 1, the second 1/3 and 2/3 of cells 1 and 2. When enlarging, a new cell may lie
// within a single old one and takes all of it.
std::vector<CellCover> CoverCells(int from, int to)
{
    std::vector<CellCover> covers(static_cast<size_t>(to));
    const double step = double(from) / double(to);
    for (int i = 0; i < to; ++i)
    {
        const double begin = double(i) * step, end = double(i + 1) * step;
        CellCover& cover = covers[size_t(i)];
        // Keeps a start that rounding pushed to the end inside the old row.
        cover.first = std::min(int(std::floor(begin)), from - 1);
        double total = 0.0;
        // The first cell is taken whatever its overlap, so the shares are never empty.
        for (int cell = cover.first; cell < from && (cell == cover.first || double(cell) < end); ++cell)
        {
            const double share = std::max(std::min(end, double(cell + 1)) - std::max(begin, double(cell)), 0.0);
            cover.shares.push_back(share);
            total += share;
        }
        // The shares are scaled to add up to 1, which keeps an even area at its old value; with no
        // overlap at all they are split equally.
        for (double& share : cover.shares)
            share = total > 0.0 ? share / total : 1.0 / double(cover.shares.size());
    }
    return covers;
}
}

Picture Picture::Resampled(int width, int height) const
{
    Picture result(width, height, ColorRGBA32(0, 0, 0, 0));
    // Sized from the result's own members, which the constructor may have raised to 1. A
    // rectangle's shares are the product of its column and row shares, so two passes give the same
    // average as one over the whole area.
    const std::vector<CellCover> columns = CoverCells(m_Width, result.m_Width);
    const std::vector<CellCover> rows = CoverCells(m_Height, result.m_Height);
    // Colours times alpha, then alpha: across first, into a buffer of the new width and old height.
    std::vector<double> across(size_t(result.m_Width) * size_t(m_Height) * 4, 0.0);
    for (int y = 0; y < m_Height; ++y)
    {
        for (int x = 0; x < result.m_Width; ++x)
        {
            double* sum = &across[(size_t(y) * size_t(result.m_Width) + size_t(x)) * 4];
            const CellCover& cover = columns[size_t(x)];
            for (size_t i = 0; i < cover.shares.size(); ++i)
            {
                const ColorRGBA32& pixel = m_Pixels[size_t(y) * size_t(m_Width) + size_t(cover.first) + i];
                const double weight = cover.shares[i] * double(pixel.a);
                sum[0] += weight * double(pixel.r);
                sum[1] += weight * double(pixel.g);
                sum[2] += weight * double(pixel.b);
                sum[3] += weight;
            }
        }
    }
    for (int y = 0; y < result.m_Height; ++y)
    {
        const CellCover& cover = rows[size_t(y)];
        for (int x = 0; x < result.m_Width; ++x)
        {
            double sum[4] = {0.0, 0.0, 0.0, 0.0};
            for (size_t i = 0; i < cover.shares.size(); ++i)
            {
                const double* from = &across[((size_t(cover.first) + i) * size_t(result.m_Width) + size_t(x)) * 4];
                for (int channel = 0; channel < 4; ++channel)
                    sum[channel] += cover.shares[i] * from[channel];
            }
            // Nothing visible lies under this pixel; it stays fully clear, and the division below
            // is spared a zero.
            if (sum[3] <= 0.0)
                continue;
            auto channel = [](double value) { return UInt8(std::lround(std::min(std::max(value, 0.0), 255.0))); };
            // Dividing by the summed alpha restores the colour: an opaque red of 200 averaged
            // equally with a clear pixel stays 200, at alpha 128.
            result.m_Pixels[size_t(y) * size_t(result.m_Width) + size_t(x)] =
                ColorRGBA32(channel(sum[0] / sum[3]), channel(sum[1] / sum[3]), channel(sum[2] / sum[3]), channel(sum[3]));
        }
    }
    return result;
}

Picture DrawPitchMarkings(int pixelsWide, int pixelsLong, float width, float length)
{
    Picture picture(pixelsWide, pixelsLong, kGrassLight);
    // Pixel units to pitch units, the pitch's centre at the picture's.
    const float unitsPerPixelX = width / float(picture.Width()), unitsPerPixelZ = length / float(picture.Height());
    // Wraps a shape given in pitch units so that Paint can ask it in pixels. Line widths thus hold
    // in pitch units even if a pixel is not square on the pitch.
    auto onPitch = [=](auto shape) {
        return [=](float px, float py) { return shape(px * unitsPerPixelX - width * 0.5f, py * unitsPerPixelZ - length * 0.5f); };
    };
    const float bandLength = length / float(kGrassBands);
    // The turf goes first, as later paint covers it. Bands count from 0 at the -z end, so 1, 3, 5
    // and 7 are dark, and both ends and the middle are light.
    picture.Paint(kGrassDark, onPitch([=](float, float z) { return int(std::floor((z + length * 0.5f) / bandLength)) % 2 == 1; }));

    const float halfLine = kMarkingWidth * 0.5f;
    // These are the middles of the lines; half the marking's width lies on either side.
    const float right = width * 0.5f - kTouchlineInset, far = length * 0.5f - kTouchlineInset;
    auto line = [=](float ax, float az, float bx, float bz) {
        return [=](float x, float z) { return DistanceToSegment(x, z, ax, az, bx, bz) <= halfLine; };
    };
    // Draws three sides only, as the goal line closes the fourth. The direction towardCentre is -1
    // at the +z end and 1 at the other.
    auto box = [=](float halfWidth, float depth, float goalLine, float towardCentre) {
        const float inner = goalLine + towardCentre * depth;
        return [=](float x, float z) {
            return DistanceToSegment(x, z, -halfWidth, goalLine, -halfWidth, inner) <= halfLine ||
                   DistanceToSegment(x, z, halfWidth, goalLine, halfWidth, inner) <= halfLine ||
                   DistanceToSegment(x, z, -halfWidth, inner, halfWidth, inner) <= halfLine;
        };
    };
    const ColorRGBA32 white = kMarkingColor;
    // The boundary and the halfway line.
    picture.Paint(white, onPitch(line(-right, -far, right, -far)));
    picture.Paint(white, onPitch(line(-right, far, right, far)));
    picture.Paint(white, onPitch(line(-right, -far, -right, far)));
    picture.Paint(white, onPitch(line(right, -far, right, far)));
    picture.Paint(white, onPitch(line(-right, 0.0f, right, 0.0f)));
    // A ring: points whose distance from the centre lies between 1.45 and 1.55.
    picture.Paint(white, onPitch([=](float x, float z) { return std::fabs(std::hypot(x, z) - kCentreCircleRadius) <= halfLine; }));
    picture.Paint(white, onPitch([=](float x, float z) { return std::hypot(x, z) <= kSpotRadius; }));
    for (float end : {-1.0f, 1.0f})
    {
        const float goalLine = end * far;
        picture.Paint(white, onPitch(box(kPenaltyAreaWidth * 0.5f, kPenaltyAreaDepth, goalLine, -end)));
        picture.Paint(white, onPitch(box(kGoalAreaWidth * 0.5f, kGoalAreaDepth, goalLine, -end)));
        const float spot = goalLine - end * kPenaltySpotDistance;
        picture.Paint(white, onPitch([=](float x, float z) { return std::hypot(x, z - spot) <= kSpotRadius; }));
        // The arc of the penalty spot's circle that lies outside the penalty area.
        const float areaEdge = goalLine - end * kPenaltyAreaDepth;
        // The first test is positive on the centre's side of the area's edge at either end. The
        // circle reaches 1.7 + 1.5 = 3.2 from the goal line and the area 2.4, so an arc 0.8 deep
        // shows.
        picture.Paint(white, onPitch([=](float x, float z) {
            return (z - areaEdge) * -end > halfLine && std::fabs(std::hypot(x, z - spot) - kCentreCircleRadius) <= halfLine;
        }));
    }
    return picture;
}

namespace
{
// Inside a rectangle of the picture inset by the margin, its corners rounded by the radius.
auto HudPanel(const Picture& picture, float margin, float radius)
{
    const float halfWidth = float(picture.Width()) * 0.5f - margin, halfHeight = float(picture.Height()) * 0.5f - margin;
    const float cx = float(picture.Width()) * 0.5f, cy = float(picture.Height()) * 0.5f;
    // Captures plain numbers, not the picture, so painting on that same picture does not disturb
    // the shape.
    return [=](float x, float y) {
        // Both distances are zero beside the straight edges; only in a corner do they measure from
        // the centre of its arc.
        const float dx = std::max(std::fabs(x - cx) - (halfWidth - radius), 0.0f);
        const float dy = std::max(std::fabs(y - cy) - (halfHeight - radius), 0.0f);
        return std::fabs(x - cx) <= halfWidth && std::fabs(y - cy) <= halfHeight && dx * dx + dy * dy <= radius * radius;
    };
}

// The largest baked face, at most the size, whose text fits the width.
BakedFont HudFontFitting(const std::string& text, int pixelSize, float width)
{
    BakedFont font;
    std::string error;
    // From 168 the sizes go 168, 164 and so on down to 12. If not even the last fits, it is
    // returned all the same, and the words run wider than asked.
    for (int size = pixelSize; size > 8; size -= 4)
    {
        // An empty font has no glyphs, so DrawHudWords then writes nothing and the panel stays
        // without words.
        if (!BakeFont(kBuiltinFontSourceFile, size, font, error))
            return BakedFont();
        if (Picture::MeasureWords(font, text) <= width)
            break;
    }
    return font;
}

// Writes the text with its ink centred on the point: across by its advance, up and down by the
// glyphs' own rectangles.
void DrawHudWords(Picture& picture, const BakedFont& font, const std::string& text, float cx, float cy, const ColorRGBA32& color)
{
    float inkTop = -1e9f, inkBottom = 1e9f;
    for (char character : text)
    {
        for (const Font::CharacterInfo& glyph : font.glyphs)
        {
            // Glyphs without height, such as a blank, have no ink and must not shift the centre.
            if (glyph.index == UInt8(character) && glyph.vert.height != 0.0f)
            {
                inkTop = std::max(inkTop, glyph.vert.y);
                inkBottom = std::min(inkBottom, glyph.vert.y + glyph.vert.height);
            }
        }
    }
    // Still at the starting values: no character had ink, so there is nothing to centre.
    if (inkTop < inkBottom)
        return;
    // Glyph heights are negative, running down from vert.y. With ink from -10 to -50 and cy at
    // 100, the line's top is 130 and the ink spans 120 to 80.
    const float lineTop = cy - (inkTop + inkBottom) * 0.5f;
    picture.DrawWords(font, text, cx - Picture::MeasureWords(font, text) * 0.5f, lineTop, color);
}

// A five-pointed star, its points on the circle of the radius, one pointing up.
auto HudStar(float cx, float cy, float radius)
{
    float corners[20];
    for (int i = 0; i < 10; ++i)
    {
        // Starts straight up and turns 36 degrees a corner; even corners are the points, odd ones
        // the notches between them.
        const float angle = float(M_PI) * 0.5f + float(i) * float(M_PI) / 5.0f;
        const float r = i % 2 == 0 ? radius : radius * 0.42f;
        corners[2 * i] = cx + r * std::cos(angle);
        corners[2 * i + 1] = cy + r * std::sin(angle);
    }
    return [=](float x, float y) {
        // Even-odd crossings of a ray towards +x.
        bool inside = false;
        for (int i = 0, j = 9; i < 10; j = i++)
        {
            const float xi = corners[2 * i], yi = corners[2 * i + 1], xj = corners[2 * j], yj = corners[2 * j + 1];
            // The first test holds only when the edge's ends lie on different sides of y, so yj -
            // yi is not zero in the division.
            if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
                inside = !inside;
        }
        return inside;
    };
}

const ColorRGBA32 kGoalPanelColor(22, 40, 74, 255);
}

Picture DrawGoalPicture()
{
    const float scale = float(kHudPictureScale);
    Picture picture(kGoalPicturePoints[0] * kHudPictureScale, kGoalPicturePoints[1] * kHudPictureScale, ColorRGBA32(0, 0, 0, 0));
    picture.Paint(kPictureBorder, HudPanel(picture, 2.0f * scale, 22.0f * scale));
    // Margin grows and radius shrinks by the same 5 points, so the corner arcs share their centres
    // and the border is equally wide all round.
    picture.Paint(kGoalPanelColor, HudPanel(picture, 7.0f * scale, 17.0f * scale));
    const BakedFont font = HudFontFitting(GameTexts::kGoalPictureText, int(84.0f * scale), float(picture.Width()) * 0.8f);
    DrawHudWords(picture, font, GameTexts::kGoalPictureText, float(picture.Width()) * 0.5f, float(picture.Height()) * 0.5f, kPictureInk);
    return picture.Resampled(kGoalPicturePixels[0], kGoalPicturePixels[1]);
}

Picture DrawWinPicture(bool bottomPlayer)
{
    const float scale = float(kHudPictureScale);
    Picture picture(kWinPicturePoints[0] * kHudPictureScale, kWinPicturePoints[1] * kHudPictureScale, ColorRGBA32(0, 0, 0, 0));
    picture.Paint(kPictureBorder, HudPanel(picture, 2.0f * scale, 26.0f * scale));
    picture.Paint(bottomPlayer ? kBottomPlayerColor : kTopPlayerColor, HudPanel(picture, 8.0f * scale, 20.0f * scale));
    // The star in the upper half, the words in the lower (y grows upwards).
    const float cx = float(picture.Width()) * 0.5f, height = float(picture.Height());
    // The picture is 516 pixels high: the star's centre is at about 330 with radius 124, so its
    // top point, near 454, stays under the panel's inner edge at 500.
    picture.Paint(kPictureInk, HudStar(cx, height * 0.64f, height * 0.24f));
    const BakedFont font = HudFontFitting(GameTexts::kWinPictureText, int(56.0f * scale), float(picture.Width()) * 0.8f);
    DrawHudWords(picture, font, GameTexts::kWinPictureText, cx, height * 0.24f, kPictureInk);
    return picture.Resampled(kWinPicturePixels[0], kWinPicturePixels[1]);
}

// The header's extern declaration gives this constant external linkage, so the include has to
// stay. Without depth writes, one wall of the net does not hide another drawn after it.
const char* const kGoalNetShaderSource =
    "Shader \"Goal Net\" {\n"
    " Properties {\n"
    "  _MainTex (\"Net\", 2D) = \"white\" {}\n"
    " }\n"
    " SubShader {\n"
    "  Tags { \"Queue\"=\"Transparent\" \"RenderType\"=\"Transparent\" }\n"
    "  Lighting Off Cull Off ZWrite Off\n"
    "  Blend SrcAlpha OneMinusSrcAlpha\n"
    "  Pass {\n"
    "   SetTexture [_MainTex] { combine texture }\n"
    "  }\n"
    " }\n"
    "}\n";

Picture DrawGoalNet()
{
    // The clear ground already has the cord's colour at alpha 0, so partly covered edges and
    // smaller mip levels keep that colour and vary only in alpha.
    Picture net(kGoalNetPixels, kGoalNetPixels, ColorRGBA32(kGoalNetCord.r, kGoalNetCord.g, kGoalNetCord.b, 0));
    // A cord along each cell's lower and left edge: tiled, the cells close.
    const float cell = float(kGoalNetPixels) / float(kGoalNetCells), cord = 1.5f;
    // A cell is 64 / 4 = 16 pixels. The cord covers its first pixel fully and two of the four
    // sample columns of its second, which therefore gets half the alpha, 115.
    net.Paint(kGoalNetCord, [&](float x, float y) { return std::fmod(x, cell) < cord || std::fmod(y, cell) < cord; });
    return net;
}
