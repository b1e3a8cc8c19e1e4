#pragma once
// GUI text laid out once: a string in one font, anchor, wrap width and tab size, kept with its
// mesh and the pen position before every character in a global cache, so the GUI's many passes
// over the same text each frame find it ready. Layouts unused for a few frames are dropped, and
// all of them after a level load.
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
    // Draws the mesh with the current pass and marks the layout used this frame.
    void RenderRaw();

    // The font laid out with, or the built-in font.
    Font* GetFont() const;
    // The block relative to the layout origin; its size is the text's size.
    const Rectf& GetBounds() const { return m_Bounds; }
    Vector2f GetSize() const { return Vector2f(m_Bounds.width, m_Bounds.height); }
    Mesh* GetMesh() const;
    int GetAnchor() const { return m_Anchor; }
    float GetWrapWidth() const { return m_WrapWidth; }
    float GetTabSize() const { return m_TabSize; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    // The laid-out text: at most kMaxMeshGlyphs characters.
    const UTF16String& GetText() const { return m_Text; }

    // Drops the layouts not used for more than five rendered frames, newest first.
    static void GarbageCollect();
    // Drops every layout.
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
    // Moves the vertices and cursor positions of the characters first..last to align a line
    // of the given width by the anchor.
    void FixLineOffset(std::vector<Vector3f>& vertices, int first, int last, float width);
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
    int m_LastUsedFrame;
    float m_LineHeight;
    // Its entry in the cache's index: a hash of the text, the font and the two sizes.
    uint64_t m_Key;
};
