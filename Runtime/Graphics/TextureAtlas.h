#pragma once
// Packing textures into one atlas texture: the largest first into a binary tree of free
// rectangles, compressed inputs kept compressed (their blocks and mip levels copied) where they
// allow it, everything else drawn into an ARGB32 atlas.
#include "Runtime/Utilities/Rect.h"

class Texture2D;

namespace TexturePacker
{
// One node of the tree over the atlas: a leaf holds a texture or free space, a split node two
// children that share its rectangle.
class Node
{
public:
    Node() : m_Rect(0.0f, 0.0f, 0.0f, 0.0f), m_Used(false) { m_Children[0] = m_Children[1] = nullptr; }
    ~Node() { Reset(); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The leaf where a rectangle of the size is placed (split off a larger free leaf), or null.
    // With alignToFour the splits fall on multiples of 4 and leaves less than 4 too large are
    // taken whole, so that compressed blocks stay whole.
    Node* Insert(float width, float height, float padding, bool alignToFour);
    // Forgets the children and the texture.
    void Reset();

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    const Node* GetChild(int i) const { return m_Children[i]; }

private:
    Node* m_Children[2];
    Rectf m_Rect;
    bool m_Used;
};
}

// Packs count distinct, non-null textures into the atlas (reinitialised to the size it needs, at
// most maximumSize, a power of two of at least 8) and writes each one's rectangle in texture
// coordinates. Nothing is uploaded. False when they do not fit even shrunk 100 times.
bool PackTextureAtlas(Texture2D* atlas, int maximumSize, int count, Texture2D** textures, Rectf* rectangles, int padding);
// The same for any list: null entries get (0, 0, 0, 0), a texture listed twice is packed once
// and both get its rectangle; the maximum is limited to the device's. The atlas is updated and
// uploaded. On failure the rectangles are left as they were.
bool PackTextureAtlasSimple(Texture2D* atlas, int maximumSize, int count, Texture2D** textures, Rectf* rectangles, int padding);
