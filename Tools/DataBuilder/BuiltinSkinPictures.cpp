/*
 * Paints the skin's pictures pixel by pixel from a constant table with one row for each picture.
 * AddBuiltinSkinPictures walks the table in order, and a row's index sets both its slot in the
 * caller's array and its file ID, so moving a row gives its name another ID. For each panel pixel
 * DrawSkinPicture takes a signed distance from InsideSkinPanel, which chooses between gradient and
 * outline and fades the rim, and asks InSkinMark whether the check mark covers it. Nothing is
 * carried over from one picture to the next.
 */
#include "Tools/DataBuilder/BuiltinSkinPictures.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"

#include <algorithm>
#include <cmath>

namespace
{
// Channels run 0 to 255 in the order they are written to the texture. Alpha is kept apart from the
// colour, not multiplied into it.
struct SkinColor
{
    UInt8 r, g, b, a;
};

enum SkinMark
{
    kSkinNoMark,
    kSkinCheckMark,
};

// A rounded panel with a vertical gradient, a one-pixel outline and an optional mark in the middle,
// in the top left of its picture with as many clear columns to its right and rows below it as
// asked for.
struct SkinPicture
{
    // The table fills these fields by position, so a new or moved field means changing every row.
    const char* name;
    // The size of the whole picture, clear columns and rows included. A toggle is 20 by 20 with 4
    // clear each way, so its panel is 16 by 16.
    int width, height;
    float radius;
    SkinColor top, bottom, outline;
    SkinMark mark;
    int clearRight, clearBottom;
};

// Shared colours come before the table because its rows copy them by name. Giving the same colour
// as top and bottom, as the tracks do, makes a flat fill.
const SkinColor kSkinButtonOutline = {28, 40, 72, 255};
const SkinColor kSkinOnOutline = {24, 64, 28, 255};
const SkinColor kSkinTrack = {48, 52, 60, 200};
const SkinColor kSkinTrackOutline = {20, 22, 26, 220};
const SkinColor kSkinThumb = {200, 204, 212, 255};
const SkinColor kSkinThumbLow = {150, 154, 164, 255};
const SkinColor kSkinThumbOutline = {60, 62, 70, 255};
const SkinColor kSkinField = {244, 244, 246, 255};
const SkinColor kSkinFieldLow = {226, 226, 232, 255};

// In file-ID order from 11001; the names are the resource table's, spelling included.
const SkinPicture kSkinPictures[kBuiltinSkinPictureCount] = {
    {"GameSkin/box.png", 16, 16, 4, {40, 44, 52, 170}, {28, 30, 36, 170}, {255, 255, 255, 70}, kSkinNoMark, 0, 0},
    {"GameSkin/button active.png", 24, 24, 5, {52, 82, 150, 255}, {36, 62, 128, 255}, kSkinButtonOutline, kSkinNoMark, 0, 0},
    {"GameSkin/button hover.png", 24, 24, 5, {132, 162, 226, 255}, {92, 122, 196, 255}, kSkinButtonOutline, kSkinNoMark, 0, 0},
    {"GameSkin/button on hover.png", 24, 24, 5, {120, 200, 120, 255}, {76, 158, 76, 255}, kSkinOnOutline, kSkinNoMark, 0, 0},
    {"GameSkin/button on.png", 24, 24, 5, {96, 176, 96, 255}, {56, 134, 56, 255}, kSkinOnOutline, kSkinNoMark, 0, 0},
    {"GameSkin/button.png", 24, 24, 5, {112, 142, 206, 255}, {72, 102, 176, 255}, kSkinButtonOutline, kSkinNoMark, 0, 0},
    {"GameSkin/horizontal scrollbar thumb.png", 16, 12, 4, kSkinThumb, kSkinThumbLow, kSkinThumbOutline, kSkinNoMark, 0, 0},
    {"GameSkin/horizontal scrollbar.png", 16, 12, 4, kSkinTrack, kSkinTrack, kSkinTrackOutline, kSkinNoMark, 0, 0},
    {"GameSkin/horizontalslider.png", 16, 6, 3, kSkinTrack, kSkinTrack, kSkinTrackOutline, kSkinNoMark, 0, 0},
    {"GameSkin/slider thumb active.png", 12, 16, 4, {150, 170, 220, 255}, {110, 130, 190, 255}, kSkinThumbOutline, kSkinNoMark, 0, 0},
    {"GameSkin/slider thumb.png", 12, 16, 4, kSkinThumb, kSkinThumbLow, kSkinThumbOutline, kSkinNoMark, 0, 0},
    {"GameSkin/slidert humb hover.png", 12, 16, 4, {226, 230, 238, 255}, {176, 180, 190, 255}, kSkinThumbOutline, kSkinNoMark, 0, 0},
    {"GameSkin/toggle active.png", 20, 20, 3, {170, 176, 190, 255}, {140, 146, 160, 255}, kSkinThumbOutline, kSkinNoMark, 4, 4},
    {"GameSkin/toggle hover.png", 20, 20, 3, {236, 238, 244, 255}, {206, 210, 220, 255}, kSkinThumbOutline, kSkinNoMark, 4, 4},
    {"GameSkin/toggle on hover.png", 20, 20, 3, {236, 238, 244, 255}, {206, 210, 220, 255}, kSkinThumbOutline, kSkinCheckMark, 4, 4},
    {"GameSkin/toggle on.png", 20, 20, 3, kSkinThumb, kSkinThumbLow, kSkinThumbOutline, kSkinCheckMark, 4, 4},
    {"GameSkin/toggle on active.png", 20, 20, 3, {170, 176, 190, 255}, {140, 146, 160, 255}, kSkinThumbOutline, kSkinCheckMark, 4, 4},
    {"GameSkin/toggle.png", 20, 20, 3, kSkinThumb, kSkinThumbLow, kSkinThumbOutline, kSkinNoMark, 4, 4},
    {"GameSkin/vertical scrollbar thumb.png", 12, 16, 4, kSkinThumb, kSkinThumbLow, kSkinThumbOutline, kSkinNoMark, 0, 0},
    {"GameSkin/vertical scrollbar.png", 12, 16, 4, kSkinTrack, kSkinTrack, kSkinTrackOutline, kSkinNoMark, 0, 0},
    {"GameSkin/verticalslider.png", 6, 16, 3, kSkinTrack, kSkinTrack, kSkinTrackOutline, kSkinNoMark, 0, 0},
    {"GameSkin/window on.png", 32, 32, 6, {70, 76, 90, 235}, {44, 48, 58, 235}, {140, 170, 230, 255}, kSkinNoMark, 0, 0},
    {"GameSkin/window.png", 32, 32, 6, {62, 66, 76, 235}, {40, 42, 50, 235}, {20, 22, 26, 255}, kSkinNoMark, 0, 0},
    {"GameSkin/textfield.png", 16, 16, 3, kSkinField, kSkinFieldLow, {120, 124, 134, 255}, kSkinNoMark, 0, 0},
    {"GameSkin/textfield on.png", 16, 16, 3, kSkinField, kSkinFieldLow, {60, 100, 200, 255}, kSkinNoMark, 0, 0},
    {"GameSkin/textfield hover.png", 16, 16, 3, kSkinField, kSkinFieldLow, {110, 140, 210, 255}, kSkinNoMark, 0, 0},
};

// How far inside the rounded rectangle a pixel centre lies: negative outside.
float InsideSkinPanel(const SkinPicture& p, float x, float y)
{
    // A radius over half the shorter side would make the clamps below cross, so it is cut to that
    // half.
    const float r = std::min(p.radius, 0.5f * float(std::min(p.width, p.height)));
    // The nearest point of the inner rectangle that the corner circles are centred on. Beside a
    // straight side only one of dx and dy is nonzero, so the same formula measures both sides and
    // corners.
    const float cx = std::min(std::max(x, r), float(p.width) - r);
    const float cy = std::min(std::max(y, r), float(p.height) - r);
    const float dx = x - cx, dy = y - cy;
    const float edge = std::min(std::min(x, float(p.width) - x), std::min(y, float(p.height) - y));
    // Within the inner rectangle the distance to that point is zero and says nothing about depth,
    // so the nearest side is used.
    if (dx == 0.0f && dy == 0.0f)
        return edge;
    // For a 24 by 24 button of radius 5, the corner pixel's centre (0.5, 0.5) is about 6.36 from
    // (5, 5) and gives -1.36, fully outside. The centre (1.5, 1.5) gives about 0.05, right on the
    // rim.
    return r - std::sqrt(dx * dx + dy * dy);
}

bool InSkinMark(const SkinPicture& p, float x, float y)
{
    // Fractions of the panel, not of the whole picture, with v growing downwards. The strokes meet
    // near u 0.4, where their middles are at v 0.73 and 0.72.
    const float u = x / float(p.width), v = y / float(p.height);
    if (p.mark != kSkinCheckMark)
        return false;
    // Two strokes, the short one down to the right and the long one up to the right.
    return (u > 0.22f && u < 0.45f && std::fabs((v - 0.55f) - (u - 0.22f)) < 0.12f) ||
        (u >= 0.4f && u < 0.8f && std::fabs((v - 0.72f) + (u - 0.4f) * 1.2f) < 0.12f);
}

UInt8 MixSkinChannel(UInt8 a, UInt8 b, float t)
{
    // The subtraction is done in float because b is often below a. With t from 0 to 1 the result
    // stays between the two channels and fits a byte.
    return UInt8(std::lround(float(a) + (float(b) - float(a)) * t));
}

// Rows are stored bottom row first, as GL reads them, so y counts from the picture's top.
Texture2D* DrawSkinPicture(const SkinPicture& picture)
{
    // The panel's own measures; the clear rest of the picture takes the outline's colour, so that
    // filtering at the panel's edge blends toward nothing darker.
    SkinPicture p = picture;
    // From here p measures the panel alone, while the texture's size and row arithmetic must go on
    // using picture.
    p.width -= picture.clearRight;
    p.height -= picture.clearBottom;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->SetName(p.name);
    // Clamping keeps filtering at one edge from picking up texels of the opposite edge.
    texture->SetWrapMode(kTexWrapClamp);
    if (!texture->InitTexture(picture.width, picture.height, kTexFormatRGBA32, false, 1))
        return texture;
    UInt8* pixels = texture->GetRawImageData();
    const SkinColor kSkinMarkColor = {24, 28, 36, 255};
    for (int y = 0; y < picture.height; ++y)
    {
        for (int x = 0; x < picture.width; ++x)
        {
            // In a 20 by 20 picture the top left pixel is texel 19 * 20 = 380, which starts at
            // byte 1520.
            UInt8* out = pixels + size_t((picture.height - 1 - y) * picture.width + x) * 4;
            if (x >= p.width || y >= p.height)
            {
                const UInt8 clear[4] = {p.outline.r, p.outline.g, p.outline.b, 0};
                std::copy(clear, clear + 4, out);
                continue;
            }
            // Sampling at pixel centres puts the outermost pixel of a straight side 0.5 inside the
            // panel: it takes the outline's colour at full coverage, and the next one, at 1.5,
            // takes the gradient.
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float inside = InsideSkinPanel(p, fx, fy);
            // Runs from 0 on the panel's top row to 1 on its bottom row. The test avoids dividing
            // by zero for a panel one row high.
            const float t = p.height > 1 ? float(y) / float(p.height - 1) : 0.0f;
            SkinColor c = {MixSkinChannel(p.top.r, p.bottom.r, t), MixSkinChannel(p.top.g, p.bottom.g, t), MixSkinChannel(p.top.b, p.bottom.b, t), MixSkinChannel(p.top.a, p.bottom.a, t)};
            // The outline replaces the gradient and its alpha instead of blending over it, so the
            // box's rim has alpha 70 around a fill of 170. The mark is tested afterwards and so
            // wins over both.
            if (inside < 1.0f)
                c = p.outline;
            if (InSkinMark(p, fx, fy))
                c = kSkinMarkColor;
            // The outer half pixel fades out, so the corners are smooth.
            const float coverage = std::min(std::max(inside + 0.5f, 0.0f), 1.0f);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            // Coverage scales the colour's own alpha, so translucent panels keep their look. At
            // 0.05 inside it is 0.55, which turns an alpha of 255 into 140.
            out[3] = UInt8(std::lround(float(c.a) * coverage));
        }
    }
    return texture;
}
} // namespace

// Gives null for an index outside the table. Index 5 is "GameSkin/button.png", whose file ID is
// 11006.
const char* BuiltinSkinPictureName(int index)
{
    return index >= 0 && index < kBuiltinSkinPictureCount ? kSkinPictures[index].name : nullptr;
}

void AddBuiltinSkinPictures(DataFolderBuilder& builder, Texture2D* pictures[kBuiltinSkinPictureCount])
{
    for (int i = 0; i < kBuiltinSkinPictureCount; ++i)
    {
        // The caller's array must have room for the whole table. Its entries point to the same
        // textures that the builder is given.
        pictures[i] = DrawSkinPicture(kSkinPictures[i]);
        builder.AddBuiltinResource(*pictures[i], kBuiltinSkinFirstPictureFileID + i);
    }
}
