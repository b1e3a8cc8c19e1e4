#pragma once
// How a GUI control looks and measures: backgrounds per state, padding, text and image placement.
// The managed style owns one record and copies its settings into it. Also home of the GUI-wide
// colours and enabled flag, and of the clip texture that cuts all GUI drawing to the innermost
// clip rectangle.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/Vector2.h"

#include <vector>

class Font;
class Texture;
class Texture2D;
class TextMeshGenerator2;
namespace Halvo
{
class Material;
}

// Pixels added to or taken from each side of a rectangle.
struct RectOffset
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    RectOffset() {}
    RectOffset(int inLeft, int inRight, int inTop, int inBottom) : left(inLeft), right(inRight), top(inTop), bottom(inBottom) {}

    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + left, r.y + top, (r.x + r.width - right) - (r.x + left), (r.y + r.height - bottom) - (r.y + top));
    }
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - left, r.y - top, (r.x + r.width + right) - (r.x - left), (r.y + r.height + bottom) - (r.y - top));
    }
};

// One visual state of a style: the background and the colour of the text drawn over it.
struct GUIStyleState
{
    PPtr<Texture2D> background;
    ColorRGBAf textColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
};

class GUIStyle
{
public:
    enum State
    {
        kNormal = 0,
        kHover,
        kActive,
        kFocused,
        kOnNormal,
        kOnHover,
        kOnActive,
        kOnFocused,
        kStateCount
    };
    enum ImagePosition
    {
        kImageLeft = 0,
        kImageAbove = 1,
        kImageOnly = 2,
        kTextOnly = 3
    };

    GUIStyle();

    GUIStyleState m_States[kStateCount];
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    PPtr<Font> m_Font;
    int m_Alignment = 0;
    bool m_WordWrap = false;
    int m_Clipping = 0;
    int m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    // Set by every drawing, so that the styles a level's first frame drew can be told apart: that
    // level's drawing preparation readies the states they have not shown yet.
    bool m_Drawn = false;

    // The state whose background and text colour a control in that condition shows; a state
    // without a background is never chosen.
    const GUIStyleState& GetGuiStyleState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    // The rectangle with the fixed width and height put in where they are set.
    Rectf ClampRect(const Rectf& rect) const;

    // Where the content of a control goes: both parts' rectangles (a part of width 0 is not
    // drawn), the text's layout, and the clip the content is cut to when it overflows.
    struct ContentPlacement
    {
        TextMeshGenerator2* layout = nullptr;
        Rectf textRect;
        Rectf imageRect;
        bool clips = false;
        Rectf clipRect;
    };

    void Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on,
        bool hasKeyboardFocus, int firstPos, int lastPos, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
    Vector2f CalcSize(const UTF16String& text, Texture* image);
    float CalcHeight(const UTF16String& text, Texture* image, float width);
    void CalcMinMaxWidth(const UTF16String& text, Texture* image, float* minWidth, float* maxWidth);
    float GetLineHeight();
    int GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image, const Vector2f& position);
    Vector2f GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image, int index);
    // The cached layout of the content's text; null for an image-only style with word wrap.
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image);
    ContentPlacement CalcContentPlacement(const Rectf& rect, const UTF16String& text, Texture* image);
    // The bars a text field draws under its text: one cursor bar when first equals last, else
    // one bar per line the selection touches.
    std::vector<Rectf> CalcTextSelectionBars(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last);

    // Null means the built-in font.
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();
    // The font text is measured with: the style's, else the default one, else the built-in one.
    Font* GetEffectiveFont() const;
    // The built-in font, loaded on first need; null when the built-in resources lack it. A host
    // without built-in resources (a test) may hand one in.
    static Font* GetBuiltinFont();
    static void SetBuiltinFont(Font* font);

    // The GUI-wide tints and enabled flag scripts set.
    static void SetColor(const ColorRGBAf& color);
    static void SetBackgroundColor(const ColorRGBAf& color);
    static void SetContentColor(const ColorRGBAf& color);
    static void SetEnabled(bool enabled);
    static const ColorRGBAf& GetColor();
    static const ColorRGBAf& GetBackgroundColor();
    static const ColorRGBAf& GetContentColor();
    static bool GetEnabled();

    // Places the clip texture so that only the rectangle (local GUI coordinates) shows; a
    // rectangle of no area hides everything.
    static void SetGUIClipRect(const Rectf& rect);
    static const Rectf& GetGUIClipRect();

    // The materials backgrounds, images and text are drawn with; made on first use.
    static Halvo::Material* GetGUIMaterial();
    static Halvo::Material* GetGUITextMaterial();
    // Destroys the materials, their shaders and the clip texture; the next drawing makes them
    // again. For programs that end without destroying every object.
    static void CleanupGUIObjects();

private:
    void DrawBackground(const Rectf& rect, const GUIStyleState& state);
    void DrawContent(const Rectf& rect, const UTF16String& text, Texture* image, const GUIStyleState& state);
    void DrawTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last, const ColorRGBAf& cursorColor,
        const ColorRGBAf& selectionColor);
    void RenderText(const Rectf& rect, TextMeshGenerator2& layout, const ColorRGBAf& color);
    // The alignment as a text anchor; alignments a stored skin got wrong anchor at the top left.
    int GetLayoutAnchor() const { return m_Alignment >= 0 && m_Alignment <= 8 ? m_Alignment : 0; }
};

// Alignment 0 to 8 as horizontal and vertical fractions of the free space; others (0, 0).
Vector2f GetGUIAlignmentFractions(int alignment);

// The 4 x 4 alpha texture, transparent on its outer ring, that clips GUI drawing; made once,
// with the device, and published as "_GUIClipTexture". Null without a device.
Texture2D* GetGUIClipTexture();
