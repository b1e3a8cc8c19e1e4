#pragma once

// Float rectangle as position and size: screen and viewport rectangles, GUI layout.
struct Rectf
{
    float x, y, width, height;

    constexpr Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }

    // Shrinks this rectangle to its overlap with bounds; no overlap leaves zero extents.
    void Clamp(const Rectf& bounds)
    {
        float xMax = GetXMax() < bounds.GetXMax() ? GetXMax() : bounds.GetXMax();
        float yMax = GetYMax() < bounds.GetYMax() ? GetYMax() : bounds.GetYMax();
        x = x > bounds.x ? x : bounds.x;
        y = y > bounds.y ? y : bounds.y;
        width = xMax - x > 0.0f ? xMax - x : 0.0f;
        height = yMax - y > 0.0f ? yMax - y : 0.0f;
    }
};
