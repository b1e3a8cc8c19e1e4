#pragma once
#include "Runtime/Utilities/FloatConversion.h"

#include <cstdint>

// Colour as four floats, nominally 0..1: lights, materials, fog, vertex colours.
struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& c) { return c * s; }

// t is not clamped.
inline ColorRGBAf Lerp(const ColorRGBAf& a, const ColorRGBAf& b, float t) { return a * (1.0f - t) + b * t; }

// Colour as four bytes, the layout vertex colours are uploaded in. Read as one 32-bit word
// r is the lowest byte and a the highest.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBA32(const ColorRGBAf& c) { Set(c); }
    static constexpr ColorRGBA32 FromUInt32(uint32_t word)
    {
        return ColorRGBA32((uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16), (uint8_t)(word >> 24));
    }

    void Set(const ColorRGBAf& c)
    {
        r = FastNormalizedToByte(c.r);
        g = FastNormalizedToByte(c.g);
        b = FastNormalizedToByte(c.b);
        a = FastNormalizedToByte(c.a);
    }

    constexpr uint32_t GetUInt32() const { return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16) | ((uint32_t)a << 24); }

    operator ColorRGBAf() const
    {
        return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    }

    bool operator==(const ColorRGBA32& c) const { return GetUInt32() == c.GetUInt32(); }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }
};

// Blends two packed colours with scale 0 (a) to 256 (b), two channels per multiply: red
// and blue share one word, green and alpha the other, eight spare bits between them.
inline ColorRGBA32 Lerp(const ColorRGBA32& a, const ColorRGBA32& b, uint32_t scale)
{
    const uint32_t wa = a.GetUInt32();
    const uint32_t wb = b.GetUInt32();
    const uint32_t lo = wa & 0x00FF00FFu;
    const uint32_t redBlue = (lo + ((scale * ((wb & 0x00FF00FFu) - lo)) >> 8)) & 0x00FF00FFu;
    const uint32_t hi = wa & 0xFF00FF00u;
    const uint32_t greenAlpha = ((((wb >> 8) & 0x00FF00FFu) - (hi >> 8)) * scale + hi) & 0xFF00FF00u;
    return ColorRGBA32::FromUInt32(redBlue | greenAlpha);
}
