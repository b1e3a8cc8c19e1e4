/*
 * Measures GUI controls and draws them as a bordered background with text and an image laid out
 * inside the padding. Draw picks a state from hover, press and focus, paints its background, then
 * lets CalcContentPlacement settle where text, image and clip go before DrawContent renders them.
 * The tints, the enabled flag and the clip rectangle are state shared by all styles, changed by
 * the static setters and read at drawing time. Clipping happens in the materials, through a small
 * texture whose matrix follows the clip rectangle. Materials and clip texture are made on first
 * use and given up in CleanupGUIObjects.
 */
#include "Runtime/GUI/GUIStyle.h"

#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Shared by all styles, so a caller that changes one of these for a single control has to put the
// old value back itself.
bool s_GUIEnabled = true;
ColorRGBAf s_GUIColor(1.0f, 1.0f, 1.0f, 1.0f);
ColorRGBAf s_GUIBackgroundColor(1.0f, 1.0f, 1.0f, 1.0f);
ColorRGBAf s_GUIContentColor(1.0f, 1.0f, 1.0f, 1.0f);
Rectf s_ClipRect;
PPtr<Texture2D> gGUIClipTexture;

const int kGUIClipTextureSize = 4;

// Interned once: looking a name up allocates, and the clip moves many times a frame.
const Varnix::FastPropertyName& GUIClipTextureMatrixName()
{
    static const Varnix::FastPropertyName name("_GUIClipTextureMatrix");
    return name;
}

const Varnix::FastPropertyName& GUIClipTextureName()
{
    static const Varnix::FastPropertyName name("_GUIClipTexture");
    return name;
}

// Opaque inside, transparent on the outer ring: with point filtering the clip rectangle, mapped
// to the inner half of the texture, shows and everything beyond it does not.
void GUIClipTexture(Texture2D*, UInt8* pixel, int x, int y, int width, int height)
{
    const bool ring = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    pixel[0] = ring ? 0 : 255;
}

// A stored skin may name anything as a background: only a texture counts.
Texture2D* ResolveBackground(const GUIStyleState& state)
{
    const int id = state.background.GetInstanceID();
    // ID 0 is answered without a lookup, and the dynamic_cast turns an object of any other type
    // into null.
    return id != 0 ? dynamic_cast<Texture2D*>(InstanceIDToObjectLoading(id)) : nullptr;
}

bool HasBackground(const GUIStyleState& state)
{
    return ResolveBackground(state) != nullptr;
}

PPtr<Font> s_DefaultFont;
PPtr<Font> s_BuiltinFont;
PPtr<Halvo::Material> kGUIMaterial;
PPtr<Halvo::Material> kGUITextMaterial;

// Hidden, not saved and kept across level loads, like everything the GUI makes for itself.
const int kGUIObjectHideFlags = 13;
const float kGUITabSize = 16.0f;
// The narrowest a wrapping text claims it can be.
const float kMinWrappedWidth = 32.0f;

// Shared by images and backgrounds: the vertex colour times the texture, cut by the clip texture.
// Devices without a second texture unit build the clip in the alpha channel first.
const char* const kGUITextureClipShader =
    "Shader \"__GUI_SHADER_TEXTURECLIP\" {\n"
    "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
    "SubShader {\n"
    "  Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"
    "  BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n"
    "  Pass {\n"
    "    SetTexture [_MainTex] { combine primary * texture }\n"
    "    SetTexture [_GUIClipTexture] { combine previous, previous * texture alpha }\n"
    "  }\n"
    "}\n"
    "SubShader {\n"
    "  Lighting Off Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"
    "  BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n"
    "  Pass { ColorMask A SetTexture [_MainTex] { combine primary * texture } }\n"
    "  Pass { ColorMask A Blend DstAlpha Zero SetTexture [_GUIClipTexture] { combine texture, texture alpha } }\n"
    "  Pass { ColorMask RGB Blend DstAlpha OneMinusDstAlpha SetTexture [_MainTex] { combine primary * texture } }\n"
    "}\n"
    "}\n";

// Text: the font texture's alpha under one constant colour, cut by the clip texture.
const char* const kGUITextClipShader =
    "Shader \"__GUI_SHADER_TEXTURECLIP\" {\n"
    "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
    "SubShader {\n"
    "  Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"
    "  Pass {\n"
    "    SetTexture [_MainTex] { constantColor [_Color] combine constant, constant * texture alpha }\n"
    "    SetTexture [_GUIClipTexture] { combine previous, previous * texture alpha }\n"
    "  }\n"
    "}\n"
    "SubShader {\n"
    "  Lighting Off Cull Off ZWrite Off Fog { Mode Off } ZTest Always\n"
    "  Pass { ColorMask A SetTexture [_MainTex] { constantColor [_Color] combine constant * texture alpha, constant * texture alpha } }\n"
    "  Pass { ColorMask A Blend DstAlpha Zero SetTexture [_GUIClipTexture] { combine previous, previous * texture alpha } }\n"
    "  Pass { ColorMask RGB Blend DstAlpha OneMinusDstAlpha SetTexture [_MainTex] { constantColor [_Color] combine constant * texture } }\n"
    "}\n"
    "}\n";

Font* ResolveFont(PPtr<Font> font)
{
    // Null covers an empty reference, a missing object and one that is not a font, so callers can
    // simply move on to their next fallback.
    const int id = font.GetInstanceID();
    return id != 0 ? dynamic_cast<Font*>(InstanceIDToObjectLoading(id)) : nullptr;
}

// The image's data size; none for a missing image.
Vector2f GetGUIImageSize(Texture* image)
{
    if (image == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()));
}

float ClampUnit(float value)
{
    // Written so that a NaN scale (an image of no size) becomes 0.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

ColorRGBAf MultiplyColors(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBAf HalveAlphaWhenDisabled(ColorRGBAf color)
{
    // Works on its own copy, so the tint passed in stays as it was; an alpha of 0.8 becomes 0.4
    // while the GUI is disabled.
    if (!s_GUIEnabled)
        color.a *= 0.5f;
    return color;
}

Halvo::Material* GetGUIClipMaterial(PPtr<Halvo::Material>& material, const char* shaderText)
{
    // The materials may be asked for before the device exists; the texture follows once it does.
    GetGUIClipTexture();
    Halvo::Material* made = material;
    // The reference handed in is the cache. When it yields no material, because none was made yet
    // or the old one is gone, a new one is built and stored there.
    if (made == nullptr)
    {
        made = Halvo::Material::CreateMaterial(shaderText, kGUIObjectHideFlags);
        material = made;
    }
    return made;
}

// The clip rectangle in the units of a layout placed at offset and drawn scaled by 1 / pixelScale,
// two pixels wider on every side; none when the clip hides everything, and no number (draw all)
// when the scale is none.
Rectf LayoutRectOfClip(const Rectf& clip, const Vector2f& offset, float pixelScale)
{
    // Written as a negated test so that a NaN size counts as an empty clip too.
    if (!(clip.width > 0.0f && clip.height > 0.0f))
        return Rectf();
    if (!(pixelScale > 0.0f))
        return Rectf(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f);
    const float margin = 2.0f;
    // A clip at x 10 of width 100, an offset of 4 and a pixel scale of 2 give x (10 - 2 - 4) * 2 =
    // 8 and width (100 + 4) * 2 = 208.
    return Rectf((clip.x - margin - offset.x) * pixelScale, (clip.y - margin - offset.y) * pixelScale,
        (clip.width + 2.0f * margin) * pixelScale, (clip.height + 2.0f * margin) * pixelScale);
}

// Draws a texture into a rectangle of local GUI pixels with borders that are not stretched.
void DrawClippedTexture(const Rectf& rect, Texture* texture, float left, float right, float top, float bottom, const ColorRGBAf& color)
{
    if (texture == nullptr)
        return;
    Halvo::Material* material = GetGUIClipMaterial(kGUIMaterial, kGUITextureClipShader);
    DrawGUITexture(rect, texture, int(left), int(right), int(top), int(bottom), ColorRGBA32(color), material);
}
}

GUIStyle::GUIStyle()
{
}

// Controls land on whole pixels.
static Rectf RoundGUIRect(const Rectf& r)
{
    // Position and size are rounded separately, which keeps the size independent of the position.
    // With x 0.4 and width 10.4 the right edge lands on 10, although 10.8 alone would round to 11.
    return Rectf(std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height));
}

const GUIStyleState& GUIStyle::GetGuiStyleState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    // The states for "on" follow the plain ones in the same order, kOnNormal places later, so the
    // same four indices serve both halves of the array.
    const GUIStyleState* states = on ? m_States + kOnNormal : m_States;
    const GUIStyleState& normal = states[kNormal];
    const GUIStyleState& hover = states[kHover];
    const GUIStyleState& active = states[kActive];
    const GUIStyleState& focused = states[kFocused];

    // Later assignments override earlier ones, so a press beats focus and focus beats hover. A
    // state becomes a candidate only when it has a texture as background.
    const GUIStyleState* candidate = isHover && HasBackground(hover) ? &hover : nullptr;
    if (hasKeyboardFocus)
    {
        // A focused control without a focused background borrows the hover one, even when the
        // mouse is somewhere else.
        if (HasBackground(focused))
            candidate = &focused;
        else if (HasBackground(hover))
            candidate = &hover;
    }
    // A press counts only while the mouse is over the control, so dragging off it takes the
    // pressed look away.
    if (isActive && isHover && HasBackground(active))
        candidate = &active;

    if (!on)
        return s_GUIEnabled && candidate != nullptr ? *candidate : m_States[kNormal];
    if (s_GUIEnabled && candidate != nullptr)
        return *candidate;
    // An "on" control whose own normal state has no background looks like the plain normal state,
    // text colour included. The plain normal state is the last resort and is returned even without
    // a background.
    return HasBackground(normal) ? normal : m_States[kNormal];
}

Rectf GUIStyle::ClampRect(const Rectf& rect) const
{
    // A fixed size of 0 means that side is free. The position is kept, so a fixed size grows or
    // shrinks the control from its top left corner.
    Rectf r = rect;
    if (m_FixedWidth != 0.0f)
        r.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        r.height = m_FixedHeight;
    return r;
}

void GUIStyle::SetColor(const ColorRGBAf& color)
{
    s_GUIColor = color;
}

void GUIStyle::SetBackgroundColor(const ColorRGBAf& color)
{
    s_GUIBackgroundColor = color;
}

void GUIStyle::SetContentColor(const ColorRGBAf& color)
{
    s_GUIContentColor = color;
}

void GUIStyle::SetEnabled(bool enabled)
{
    s_GUIEnabled = enabled;
}

const ColorRGBAf& GUIStyle::GetColor()
{
    return s_GUIColor;
}

const ColorRGBAf& GUIStyle::GetBackgroundColor()
{
    return s_GUIBackgroundColor;
}

const ColorRGBAf& GUIStyle::GetContentColor()
{
    return s_GUIContentColor;
}

bool GUIStyle::GetEnabled()
{
    return s_GUIEnabled;
}

void GUIStyle::SetGUIClipRect(const Rectf& rect)
{
    s_ClipRect = rect;
    // The rectangle maps to the inner half [0.25, 0.75] of the clip texture. One of no area has
    // no such mapping: every point then goes to the transparent corner texel instead.
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // The third output coordinate becomes a constant 1 for a point with w of 1, whatever its
    // depth.
    matrix.Get(2, 2) = 0.0f;
    matrix.Get(2, 3) = 1.0f;
    if (rect.width > 0.0f && rect.height > 0.0f)
    {
        // For x 100 and width 200 the scale is 0.5 / 200 = 0.0025 and the offset 0.25 - 0.25 = 0,
        // so the left edge at 100 maps to 0.25 and the right edge at 300 to 0.75.
        matrix.Get(0, 0) = 0.5f / rect.width;
        matrix.Get(1, 1) = 0.5f / rect.height;
        matrix.Get(0, 3) = 0.25f - rect.x * 0.5f / rect.width;
        matrix.Get(1, 3) = 0.25f - rect.y * 0.5f / rect.height;
    }
    else
    {
        matrix.Get(0, 0) = 0.0f;
        matrix.Get(1, 1) = 0.0f;
    }
    // Without a shared sheet only s_ClipRect is updated, and the matrix is not published until a
    // later call finds one.
    if (Varnix::GlobalPropertySheet* shared = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared))
        shared->SetMatrix(GUIClipTextureMatrixName(), matrix);
}

const Rectf& GUIStyle::GetGUIClipRect()
{
    return s_ClipRect;
}

Vector2f GetGUIAlignmentFractions(int alignment)
{
    if (alignment < 0 || alignment > 8)
        return Vector2f(0.0f, 0.0f);
    // The nine anchors are numbered row by row, so the remainder gives the column and the quotient
    // the row. Anchor 5 gives (1, 0.5): right edge, middle height. Values outside 0 to 8 act as
    // top left.
    return Vector2f(float(alignment % 3) * 0.5f, float(alignment / 3) * 0.5f);
}

Texture2D* GetGUIClipTexture()
{
    Texture2D* texture = gGUIClipTexture;
    // Without a device nothing is built and null is returned; the reference stays empty, so a
    // later call tries again.
    if (texture == nullptr && GetGfxDevicePtr() != nullptr)
    {
        texture = builtintex::BuildTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, &GUIClipTexture);
        if (texture == nullptr)
            return nullptr;
        // Nearest filtering keeps the clip edge hard. Clamping stretches the transparent ring over
        // everything outside the texture, where repeating would bring the opaque middle back
        // farther out.
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        gGUIClipTexture = texture;
    }
    if (texture == nullptr)
        return nullptr;
    // Published again whenever the shared sheet was made anew since.
    Varnix::GlobalPropertySheet* shared = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
    const Varnix::FastPropertyName& name = GUIClipTextureName();
    if (shared != nullptr && !shared->HasProperty(name))
    {
        shared->SetTexture(name, texture);
        if (Varnix::TexEnv* env = shared->GetTexEnv(name))
        {
            // Ties the texture to the matrix that SetGUIClipRect publishes. Eye-linear generation
            // takes the coordinates from the eye-space position, so the drawn geometry needs no
            // second set of texture coordinates.
            env->SetMatrixName(GUIClipTextureMatrixName());
            env->SetTexGen(kTexGenEyeLinear);
        }
    }
    return texture;
}

void GUIStyle::SetDefaultFont(Font* font)
{
    // Null selects the built-in font as the default instead of leaving the styles without one.
    if (font == nullptr)
        font = LoadBuiltinFont();
    s_DefaultFont = font;
}

Font* GUIStyle::GetDefaultFont()
{
    return ResolveFont(s_DefaultFont);
}

Font* GUIStyle::GetEffectiveFont() const
{
    // The style's own font comes first, then the shared default, then the built-in one. Nothing is
    // stored in the style here, unlike in RenderText, so measuring does not change it.
    Font* font = ResolveFont(m_Font);
    if (font == nullptr)
        font = ResolveFont(s_DefaultFont);
    // The layout cache would load the same built-in font for none.
    return font != nullptr ? font : GetBuiltinFont();
}

TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image)
{
    // Without word wrap the wrap width is 0, and neither the rectangle nor the image affects the
    // layout.
    if (!m_WordWrap)
        return &TextMeshGenerator2::Get(text, GetEffectiveFont(), GetLayoutAnchor(), 0.0f, kGUITabSize);
    const Rectf content = m_Padding.Remove(rect);
    float wrapWidth = content.width;
    // A wrapping style that shows only its image has no text layout, so callers have to be ready
    // for null.
    if (m_ImagePosition == kImageOnly)
        return nullptr;
    const Vector2f imageSize = GetGUIImageSize(image);
    if (m_ImagePosition == kImageLeft && imageSize.x > 0.0f && imageSize.y > 0.0f)
    {
        // An image on the left takes its width away from the text. In a content area of 100 by 20
        // an image of 40 by 40 is scaled by min(2.5, 0.5) = 0.5, takes 20 pixels, and the text
        // wraps at 80.
        const float scale = ClampUnit(std::min(content.width / imageSize.x, content.height / imageSize.y));
        wrapWidth -= std::round(scale * imageSize.x);
    }
    return &TextMeshGenerator2::Get(text, GetEffectiveFont(), GetLayoutAnchor(), wrapWidth, kGUITabSize);
}

float GUIStyle::GetLineHeight()
{
    Font* font = GetEffectiveFont();
    return font != nullptr ? font->GetLineSpacing() : 0.0f;
}

// Combines the sizes of the text and the image by where the image goes.
static Vector2f CombineGUIContentSizes(int imagePosition, const Vector2f& text, const Vector2f& image)
{
    // Along the direction of stacking the sizes add up, across it the larger one counts. Text of
    // 50 by 16 with an image of 20 by 20 gives 70 by 20 with the image on the left and 50 by 36
    // with it above.
    switch (imagePosition)
    {
    case GUIStyle::kImageLeft:
        return Vector2f(text.x + image.x, std::max(text.y, image.y));
    case GUIStyle::kImageAbove:
        return Vector2f(std::max(text.x, image.x), text.y + image.y);
    case GUIStyle::kImageOnly:
        return image;
    case GUIStyle::kTextOnly:
        return text;
    default:
        return Vector2f(0.0f, 0.0f);
    }
}

Vector2f GUIStyle::CalcSize(const UTF16String& text, Texture* image)
{
    // With both sides fixed the content cannot matter, so no text layout is made.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f textSize(0.0f, 0.0f);
    if (text.length != 0 && m_ImagePosition != kImageOnly)
    {
        if (TextMeshGenerator2* layout = GetGenerator(Rectf(), text, image))
            textSize = layout->GetSize();
    }
    const Vector2f imageSize = image != nullptr && m_ImagePosition != kTextOnly ? GetGUIImageSize(image) : Vector2f(0.0f, 0.0f);
    Vector2f size = CombineGUIContentSizes(m_ImagePosition, textSize, imageSize);
    // Empty content still takes one line, so an empty label or field keeps its height.
    if (text.length == 0 && image == nullptr && m_ImagePosition != kImageOnly)
        size.y = GetLineHeight();
    // Padding is added to measured sides only; a fixed side is the size of the whole control,
    // padding included.
    size.x = m_FixedWidth != 0.0f ? m_FixedWidth : size.x + float(m_Padding.left) + float(m_Padding.right);
    size.y = m_FixedHeight != 0.0f ? m_FixedHeight : size.y + float(m_Padding.top) + float(m_Padding.bottom);
    return size;
}

float GUIStyle::CalcHeight(const UTF16String& text, Texture* image, float width)
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    float textHeight = 0.0f;
    // The given width decides where the text wraps. The height matters only to an image on the
    // left, whose scale in GetGenerator depends on it. A null layout leaves the text height at 0.
    if (TextMeshGenerator2* layout = GetGenerator(Rectf(0.0f, 0.0f, width, 1000.0f), text, image))
        textHeight = layout->GetSize().y;
    const float imageHeight = image != nullptr && m_ImagePosition != kTextOnly ? GetGUIImageSize(image).y : 0.0f;
    // The widths are passed as 0 because only the height of the result is used.
    const float height = CombineGUIContentSizes(m_ImagePosition, Vector2f(0.0f, textHeight), Vector2f(0.0f, imageHeight)).y;
    return height + float(m_Padding.top) + float(m_Padding.bottom);
}

void GUIStyle::CalcMinMaxWidth(const UTF16String& text, Texture* image, float* minWidth, float* maxWidth)
{
    float low, high;
    if (m_FixedWidth != 0.0f)
    {
        low = high = m_FixedWidth;
    }
    else
    {
        // Measured with a wrap width of 0 even for a wrapping style, since the upper bound is the
        // width the text takes when nothing breaks its lines.
        const float width = TextMeshGenerator2::Get(text, GetEffectiveFont(), GetLayoutAnchor(), 0.0f, kGUITabSize).GetSize().x;
        high = width;
        // A wrapping text 200 wide reports 32 to 200, while one only 20 wide reports 20 for both,
        // so the lower bound never exceeds the upper.
        low = m_WordWrap ? std::min(width, kMinWrappedWidth) : width;
        if (image != nullptr)
        {
            const float imageWidth = GetGUIImageSize(image).x;
            // The image counts at its full size here, without the shrinking that placement may
            // apply. An image-only style replaces the text width altogether, and a text-only style
            // ignores the image.
            switch (m_ImagePosition)
            {
            case kImageLeft:
                low += imageWidth;
                high += imageWidth;
                break;
            case kImageAbove:
                low = std::max(low, imageWidth);
                high = std::max(high, imageWidth);
                break;
            case kImageOnly:
                low = high = imageWidth;
                break;
            default:
                break;
            }
        }
        low += float(m_Padding.left) + float(m_Padding.right);
        high += float(m_Padding.left) + float(m_Padding.right);
    }
    // Either pointer may be null when the caller wants just the other bound.
    if (minWidth != nullptr)
        *minWidth = low;
    if (maxWidth != nullptr)
        *maxWidth = high;
}

void GUIStyle::Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    m_Drawn = true;
    // Fixed sizes go in before the rounding, so a fractional fixed size ends up whole as well.
    const Rectf r = RoundGUIRect(ClampRect(rect));
    const GUIStyleState& state = GetGuiStyleState(isHover, isActive, on, hasKeyboardFocus);
    // The background has to come first: the content is blended over it with no depth test to sort
    // them out.
    DrawBackground(r, state);
    DrawContent(r, text, image, state);
}

void GUIStyle::DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on,
    bool hasKeyboardFocus, int firstPos, int lastPos, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    m_Drawn = true;
    const Rectf r = RoundGUIRect(ClampRect(rect));
    const GUIStyleState& state = GetGuiStyleState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(r, state);
    // Drawn between background and content, so the glyphs stay readable on top of the selection. A
    // control without focus shows neither cursor nor selection.
    if (hasKeyboardFocus)
        DrawTextSelection(r, text, image, firstPos, lastPos, cursorColor, selectionColor);
    DrawContent(r, text, image, state);
}

void GUIStyle::DrawBackground(const Rectf& r, const GUIStyleState& state)
{
    Texture2D* background = ResolveBackground(state);
    if (background == nullptr)
        return;
    const ColorRGBAf color = HalveAlphaWhenDisabled(MultiplyColors(s_GUIColor, s_GUIBackgroundColor));
    // The overflow enlarges only the painted background; the content is still laid out in r.
    DrawClippedTexture(m_Overflow.Add(r), background, float(m_Border.left), float(m_Border.right), float(m_Border.top),
        float(m_Border.bottom), color);
}

GUIStyle::ContentPlacement GUIStyle::CalcContentPlacement(const Rectf& r, const UTF16String& text, Texture* image)
{
    ContentPlacement placement;
    const Rectf content = m_Padding.Remove(r);
    Vector2f textSize(0.0f, 0.0f);
    if (m_ImagePosition != kImageOnly && text.length != 0)
    {
        placement.layout = GetGenerator(r, text, image);
        if (placement.layout != nullptr)
            textSize = placement.layout->GetSize();
    }
    Vector2f imageSize = image != nullptr && m_ImagePosition != kTextOnly ? GetGUIImageSize(image) : Vector2f(0.0f, 0.0f);

    // Images shrink to fit beside or above the text, never grow.
    if (imageSize.x > 0.0f && imageSize.y > 0.0f)
    {
        float scale = 1.0f;
        // The text has first claim on the width and the image gets the rest. With 100 by 20 of
        // content, text 70 wide and an image of 40 by 40, the scale is min(30 / 40, 20 / 40) = 0.5
        // and the image becomes 20 by 20. Text wider than the content makes the scale 0.
        if (m_ImagePosition == kImageLeft)
            scale = ClampUnit(std::min((content.width - textSize.x) / imageSize.x, content.height / imageSize.y));
        else if (m_ImagePosition == kImageAbove)
            scale = ClampUnit(std::min(content.width / imageSize.x, (content.height - textSize.y) / imageSize.y));
        else if (m_ImagePosition == kImageOnly)
            scale = std::min(1.0f, std::min(content.width / imageSize.x, content.height / imageSize.y));
        imageSize = Vector2f(std::round(scale * imageSize.x), std::round(scale * imageSize.y));
    }

    const Vector2f total = CombineGUIContentSizes(m_ImagePosition, textSize, imageSize);
    const Vector2f fraction = GetGUIAlignmentFractions(m_Alignment);
    // The fraction shares out the space left over: content at x 10 and 100 wide, holding 40
    // centred, starts at 10 + 0.5 * 60 = 40. When the content is too big the leftover is negative,
    // and centred content sticks out equally on both sides.
    const float x0 = std::round(content.x + fraction.x * (content.width - total.x) + m_ContentOffset.x);
    const float y0 = std::round(content.y + fraction.y * (content.height - total.y) + m_ContentOffset.y);

    switch (m_ImagePosition)
    {
    case kImageLeft:
        placement.imageRect = Rectf(x0, y0 + (total.y - imageSize.y) * 0.5f, imageSize.x, imageSize.y);
        if (imageSize.x <= 0.0f)
            placement.imageRect.width = 0.0f;
        // The extra pixel cancels the one taken off every text rectangle below, so the text box
        // starts exactly at the right edge of the image.
        placement.textRect = Rectf(x0 + imageSize.x + 1.0f, y0 + (total.y - textSize.y) * 0.5f, textSize.x, textSize.y);
        break;
    case kImageAbove:
        // Halving the difference may give a half pixel, so the centred positions are rounded once
        // more.
        placement.imageRect = Rectf(std::round(x0 + (total.x - imageSize.x) * 0.5f), y0, imageSize.x, imageSize.y);
        placement.textRect = Rectf(std::round(x0 + (total.x - textSize.x) * 0.5f), y0 + imageSize.y, textSize.x, textSize.y);
        break;
    case kImageOnly:
        placement.imageRect = Rectf(std::round(x0 + (total.x - imageSize.x) * 0.5f), y0, imageSize.x, imageSize.y);
        break;
    case kTextOnly:
        placement.textRect = Rectf(x0, y0, textSize.x, textSize.y);
        break;
    default:
        break;
    }
    // Text sits one pixel left of its box: the glyph quads start a pixel in.
    placement.textRect.x -= 1.0f;

    // Content that fits leaves the clip alone, which spares two changes of the clip matrix per
    // draw. The test compares sizes only and does not look at the content offset.
    if (m_Clipping != 0 && (total.x > content.width || total.y > content.height))
    {
        placement.clips = true;
        placement.clipRect = Rectf(content.x + m_ContentOffset.x, content.y + m_ContentOffset.y, content.width, content.height);
        // Limited by the clip already in force, so a control inside a clipped area does not show
        // beyond that area.
        placement.clipRect.Clamp(s_ClipRect);
    }
    return placement;
}

void GUIStyle::DrawContent(const Rectf& r, const UTF16String& text, Texture* image, const GUIStyleState& state)
{
    const ContentPlacement placement = CalcContentPlacement(r, text, image);
    const ColorRGBAf content = MultiplyColors(s_GUIColor, s_GUIContentColor);
    // The text takes the state's own colour times both tints; an image has no colour in the state
    // and takes the tints alone.
    const ColorRGBAf textColor = HalveAlphaWhenDisabled(MultiplyColors(state.textColor, content));
    const ColorRGBAf imageColor = HalveAlphaWhenDisabled(content);

    const Rectf savedClip = s_ClipRect;
    if (placement.clips)
        SetGUIClipRect(placement.clipRect);
    if (placement.layout != nullptr && placement.textRect.width > 0.0f)
        RenderText(placement.textRect, *placement.layout, textColor);
    if (image != nullptr && placement.imageRect.width > 0.0f)
        DrawClippedTexture(placement.imageRect, image, 0.0f, 0.0f, 0.0f, 0.0f, imageColor);
    // The old clip goes back through the setter rather than by plain assignment, because the
    // matrix of the clip texture has to follow it.
    if (placement.clips)
        SetGUIClipRect(savedClip);
}

Font* GUIStyle::GetBuiltinFont()
{
    Font* font = ResolveFont(s_BuiltinFont);
    // The loaded font is remembered, and loaded again if the reference no longer leads to a font.
    if (font == nullptr)
    {
        font = LoadBuiltinFont();
        s_BuiltinFont = font;
    }
    return font;
}

void GUIStyle::SetBuiltinFont(Font* font)
{
    s_BuiltinFont = font;
}

void GUIStyle::RenderText(const Rectf& rect, TextMeshGenerator2& layout, const ColorRGBAf& color)
{
    // The fallback is written into the style, so the style keeps this font from now on, even if
    // the default changes later.
    if (ResolveFont(m_Font) == nullptr)
        m_Font = s_DefaultFont;
    if (ResolveFont(m_Font) == nullptr)
    {
        Font* builtin = GetBuiltinFont();
        // The built-in font is the last choice, so without it or its material the text is given up
        // here and the style's font stays as it is.
        if (builtin == nullptr || static_cast<Halvo::Material*>(builtin->GetMaterial()) == nullptr)
        {
            // Drawing on without a font would draw nothing sensible, or fail outright.
            ErrorString("Couldn't load default font or font material!");
            return;
        }
        m_Font = builtin;
    }
    Font* font = ResolveFont(m_Font);
    Halvo::Material* material = GetGUIClipMaterial(kGUITextMaterial, kGUITextClipShader);
    if (material == nullptr)
        return;
    // The shader declares no "_Color", so only the runtime sheet holds it and a rebuild drops it:
    // it is set for every drawing, into the sheet kept from the last one.
    static const Varnix::FastPropertyName kColorName("_Color");
    static const Varnix::FastPropertyName kMainTexName("_MainTex");
    // One material serves the text of all styles, so colour and font texture left by the previous
    // text have to be replaced before each drawing.
    material->SetColor(kColorName, color);
    material->SetTexture(kMainTexName, font->GetTexture());

    const Vector2f offset = layout.GetTextOffset(rect);
    Font* layoutFont = layout.GetFont();
    // Taken from the font the layout was built with, whose units its glyph positions are in; a
    // layout without a font is drawn unscaled.
    const float pixelScale = layoutFont != nullptr ? layoutFont->GetPixelScale() : 1.0f;
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    scale.SetScale(Vector3f(1.0f / pixelScale, 1.0f / pixelScale, 1.0f));
    // The scale acts first and the offset second. With a pixel scale of 2 and an offset of 5, a
    // glyph at 20 in the layout lands at 20 / 2 + 5 = 15.
    const Matrix4x4f modelView = translate * scale;

    // The clip texture cuts away everything outside the clip rectangle, so a long text need draw
    // only the glyphs that reach it: the rectangle in the layout's own units, with a margin of two
    // GUI pixels for the rounding of the clip's texture coordinates.
    const Rectf visible = LayoutRectOfClip(s_ClipRect, offset, pixelScale);

    GfxDevice& device = GetGfxDevice();
    // Push and pop bracket the matrix change, so whatever is drawn next finds the matrix it had
    // before.
    device.PushMatrix();
    device.SetMatrix(modelView.m_Data);
    const int passes = material->GetPassCount();
    // The text is rendered once per pass, because the shader's second variant builds its clipped
    // alpha in two passes before a third lays down the colour.
    for (int pass = 0; pass < passes; pass++)
    {
        material->SetPass(pass);
        layout.RenderRawWithin(visible);
    }
    device.PopMatrix();
}

void GUIStyle::DrawTextSelection(const Rectf& r, const UTF16String& text, Texture* image, int first, int last,
    const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    if (!s_GUIEnabled)
        return;
    if (ResolveFont(m_Font) == nullptr)
        m_Font = s_DefaultFont;
    const Rectf savedClip = s_ClipRect;
    // Unlike the content, the bars are clipped whenever the style clips at all, without a test for
    // overflow, since a cursor or selection can reach past the content area by itself.
    if (m_Clipping != 0)
    {
        Rectf clip = m_Padding.Remove(r);
        clip.Clamp(savedClip);
        clip.x += m_ContentOffset.x;
        clip.y += m_ContentOffset.y;
        SetGUIClipRect(clip);
    }
    Texture2D* white = builtintex::GetWhiteTexture();
    // Equal ends mean a bare cursor, which takes the cursor colour. Only the overall tint is
    // applied, not the content tint.
    const ColorRGBAf color = MultiplyColors(first == last ? cursorColor : selectionColor, s_GUIColor);
    for (const Rectf& bar : CalcTextSelectionBars(r, text, image, first, last))
        DrawClippedTexture(bar, white, 0.0f, 0.0f, 0.0f, 0.0f, color);
    if (m_Clipping != 0)
        SetGUIClipRect(savedClip);
}

std::vector<Rectf> GUIStyle::CalcTextSelectionBars(const Rectf& r, const UTF16String& text, Texture* image, int first, int last)
{
    std::vector<Rectf> bars;
    const float lineHeight = GetLineHeight();
    const Rectf content = m_Padding.Remove(r);
    // An empty range gives a single bar one pixel wide and one line high: the cursor.
    if (first == last)
    {
        const Vector2f p = GetCursorPixelPosition(r, text, image, first);
        bars.push_back(Rectf(p.x, p.y, 1.0f, lineHeight));
        return bars;
    }
    // The two ends may come in either order, as when selecting backwards, so they are sorted
    // before the bars are built.
    const Vector2f a = GetCursorPixelPosition(r, text, image, std::min(first, last));
    const Vector2f b = GetCursorPixelPosition(r, text, image, std::max(first, last));
    if (a.y == b.y)
    {
        bars.push_back(Rectf(a.x, a.y, b.x - a.x + 1.0f, lineHeight));
        return bars;
    }
    bars.push_back(Rectf(a.x, a.y, content.x + content.width - a.x, lineHeight));
    bars.push_back(Rectf(content.x, a.y + lineHeight, content.width, b.y - a.y - lineHeight));
    // A selection that ends where a line starts covers nothing of that line.
    if (b.x != content.x)
        bars.push_back(Rectf(content.x, b.y, b.x - content.x + 1.0f, lineHeight));
    return bars;
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image, const Vector2f& position)
{
    TextMeshGenerator2* layout = GetGenerator(rect, text, image);
    if (layout == nullptr)
        return 0;
    // The content offset is taken off here because GetCursorPixelPosition adds it; the two have to
    // stay each other's inverse, or clicks would miss the character shown under them.
    return layout->GetCursorIndexAtPosition(m_Padding.Remove(rect), position - m_ContentOffset);
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image, int index)
{
    TextMeshGenerator2* layout = GetGenerator(rect, text, image);
    // A style without a text layout has no cursor place and answers the origin, without the
    // content offset.
    if (layout == nullptr)
        return Vector2f(0.0f, 0.0f);
    return layout->GetCursorPosition(m_Padding.Remove(rect), index) + m_ContentOffset;
}

Halvo::Material* GUIStyle::GetGUIMaterial()
{
    return GetGUIClipMaterial(kGUIMaterial, kGUITextureClipShader);
}

Halvo::Material* GUIStyle::GetGUITextMaterial()
{
    return GetGUIClipMaterial(kGUITextMaterial, kGUITextClipShader);
}

void GUIStyle::CleanupGUIObjects()
{
    for (PPtr<Halvo::Material>* material : {&kGUIMaterial, &kGUITextMaterial})
    {
        // The shader is reached through its material, so it has to be fetched before the material
        // is destroyed. Emptying the reference afterwards makes the next request build a new
        // material.
        if (Halvo::Material* made = *material)
        {
            // Only the shader made with it: a material without one answers the default shader.
            Shader* shader = made->GetShader();
            if (shader != nullptr && shader->GetHideFlags() == kGUIObjectHideFlags)
                DestroyObject(shader);
            DestroyObject(made);
        }
        *material = PPtr<Halvo::Material>();
    }
    DestroyObject(static_cast<Texture2D*>(gGUIClipTexture));
    gGUIClipTexture = PPtr<Texture2D>();
}
