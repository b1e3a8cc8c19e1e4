#pragma once
// GUI text laid out once: a string in one font, anchor, wrap width and tab size, kept with the pen
// position before every character (and, once drawn, its mesh) in a global cache, so the GUI's many
// passes over the same text each frame find it ready. Layouts unused for a few frames are dropped,
// and all of them after a level load.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <vector>

class Font;
class Mesh;

class TextMeshGenerator2
{
public:
    // Anchor 9 in a request matches a layout of any anchor.
    enum
    {
        kAnyAnchor = 9
    };
    // Glyphs a layout's mesh holds at most: four vertices each under the 16-bit index limit. A
    // layout lays out, measures and keeps only a text's first kMaxMeshGlyphs characters.
    enum
    {
        kMaxMeshGlyphs = 16383
    };
    // Glyphs up to which a layout partly inside the visible rectangle still draws its whole mesh,
    // made once; a longer one (more than a screen holds) draws a mesh of the glyphs that can show.
    enum
    {
        kWholeMeshGlyphs = 1024
    };

    // The cached layout of the text (of its first kMaxMeshGlyphs characters), or a new one; never
    // null. A null font stands for the built-in font. Callers must not keep the layout across
    // frames.
    static TextMeshGenerator2& Get(const UTF16String& text, Font* font, int anchor, float wrapWidth, float tabSize);

    // Where the layout's origin lies when it is placed in the rectangle.
    Vector2f GetTextOffset(const Rectf& rect) const;
    // The pixel position of a character index (limited to the laid-out text) in the rectangle.
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    // The character index nearest to a pixel position in the rectangle.
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& position) const;
    // Draws the whole mesh with the current pass and marks the layout used this frame.
    void RenderRaw();
    // Draws with the current pass the glyphs whose quads meet the rectangle (in the layout's own
    // coordinates), where the caller cuts away everything outside it; marks the layout used this
    // frame. A long text partly inside draws from a mesh of those glyphs alone.
    void RenderRawWithin(const Rectf& visible);

    // The font laid out with, or the built-in font.
    Font* GetFont() const;
    // The block relative to the layout origin; its size is the text's size.
    const Rectf& GetBounds() const { return m_Bounds; }
    Vector2f GetSize() const { return Vector2f(m_Bounds.width, m_Bounds.height); }
    // The mesh of the whole layout, made on first need: four vertices for every character (those
    // of whitespace all at its cursor position), two triangles for every glyph.
    Mesh* GetMesh();
    // The mesh of the glyphs the last partial drawing drew, or null when there was none.
    Mesh* GetPartMesh() const;
    int GetAnchor() const { return m_Anchor; }
    float GetWrapWidth() const { return m_WrapWidth; }
    float GetTabSize() const { return m_TabSize; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    // The laid-out text: at most kMaxMeshGlyphs characters.
    const UTF16String& GetText() const { return m_Text; }

    // Drops the layouts not used for more than five rendered frames, newest first.
    static void GarbageCollect();
    // Drops every layout; the next text too long to draw whole is reported again.
    static void Flush();
    // The cache, oldest first.
    static const std::vector<TextMeshGenerator2*>& GetCache();

private:
    TextMeshGenerator2(const UTF16String& text, Font* font, int anchor, float wrapWidth, float tabSize);
    ~TextMeshGenerator2();
    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    bool Matches(const UTF16String& text, int fontID, int anchor, float wrapWidth, float tabSize) const;
    void Generate();
    // Moves the cursor positions of the characters first..last to align a line of the given width
    // by the anchor.
    void FixLineOffset(int first, int last, float width);
    // Whether character i draws a quad: every character but spaces, tabs and line feeds.
    bool IsGlyph(int i) const;
    // The quad of glyph i: four corners from its cursor position and texture coordinates.
    void MakeGlyphQuad(Font* font, bool hasKerning, int i, Vector3f* corners, Vector2f* uvs) const;
    // The mesh behind the reference, made if it does not resolve and emptied otherwise.
    static Mesh* ReuseMesh(PPtr<Mesh>& mesh);
    // Draws the mesh of the glyphs that may meet the rectangle, made anew when it differs from
    // the rectangle the last one was made for.
    void RenderGlyphsWithin(const Rectf& visible);
    // -1 when the position lies before cursor position m, 1 after it, 0 when m is its index.
    int ComparePositions(const Vector2f& position, int m) const;

    float m_WrapWidth;
    int m_Anchor;
    float m_TabSize;
    PPtr<Font> m_Font;
    Rectf m_Bounds;
    UTF16String m_Text;
    PPtr<Mesh> m_Mesh;
    std::vector<Vector2f> m_CursorPositions;
    // How far a glyph's quad reaches from its cursor position, over all glyphs of the layout, and
    // the rectangle every quad lies in; both empty (zero) without glyphs.
    Rectf m_GlyphReach;
    Rectf m_InkBounds;
    int m_GlyphCount;
    // The mesh of the glyphs that may meet m_PartRect, for a long text drawn partly.
    PPtr<Mesh> m_PartMesh;
    Rectf m_PartRect;
    int m_LastUsedFrame;
    float m_LineHeight;
    // Its entry in the cache's index: a hash of the text, the font and the two sizes.
    uint64_t m_Key;
};
