/*
 * Checks colours held as four bytes or four floats, and the clamping of one rectangle to another.
 * The colour tests follow values from bytes to floats and back and compare the two blends, which
 * differ: the float one takes a fraction and runs past its ends, the byte one takes a scale from 0
 * to 256.
 */
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
TEST(Color, ByteColourIsOneWordWithRedLowest)
{
    static_assert(sizeof(ColorRGBA32) == 4, "four bytes");
    static_assert(sizeof(ColorRGBAf) == 16, "four floats");
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(0x44332211u, c.GetUInt32());
    uint32_t inMemory;
    // Copying the bytes shows that memory holds the same word as GetUInt32 on a little-endian
    // machine, with red at the lowest address.
    std::memcpy(&inMemory, &c, sizeof inMemory);
    EXPECT_EQ(0x44332211u, inMemory);
    EXPECT_EQ(c, ColorRGBA32::FromUInt32(0x44332211u));
}

TEST(Color, BytesToFloatsDivideBy255)
{
    ColorRGBAf f = ColorRGBA32(255, 0, 51, 128);
    EXPECT_EQ(1.0f, f.r);
    EXPECT_EQ(0.0f, f.g);
    EXPECT_EQ(51.0f / 255.0f, f.b);
    EXPECT_EQ(128.0f / 255.0f, f.a);
}

struct ToByteCase
{
    float in;
    uint8_t expected;
};

// The value is clamped, multiplied by 255 and rounded to the nearest: 0.998 gives 254.49, hence
// 254, and 0.002 gives 0.51, hence 1. NaN must end as 0.
TEST(Color, FastNormalizedToByteClampsAndRounds)
{
    const ToByteCase cases[] = {
        {0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {1.0f / 255.0f, 1}, {0.998f, 254}, {0.0019f, 0}, {0.002f, 1},
        {-1.0f, 0}, {2.0f, 255}, {-INFINITY, 0}, {INFINITY, 255}, {NAN, 0},
    };
    for (const ToByteCase& c : cases)
        EXPECT_EQ(c.expected, FastNormalizedToByte(c.in)) << c.in;

    ColorRGBA32 b;
    b.Set(ColorRGBAf(1.0f, 0.5f, -3.0f, 0.2f));
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 51), b);
    EXPECT_EQ(b, ColorRGBA32(ColorRGBAf(1.0f, 0.5f, -3.0f, 0.2f)));
    // Every byte survives a trip through floats.
    for (int i = 0; i < 256; ++i)
    {
        ColorRGBA32 original((uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i / 2), (uint8_t)i);
        EXPECT_EQ(original, ColorRGBA32(ColorRGBAf(original)));
    }
}

// At 2 the result lies as far beyond b as b is from a, so red goes from 0 through 1 to 2.
TEST(Color, FloatLerpDoesNotClamp)
{
    ColorRGBAf a(0, 0.5f, 1, 1), b(1, 0.5f, 0, 0);
    ColorRGBAf half = Lerp(a, b, 0.5f);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), half);
    EXPECT_EQ(ColorRGBAf(2, 0.5f, -1, -1), Lerp(a, b, 2.0f));
}

TEST(Color, ByteLerpEndpointsAndMidpoint)
{
    ColorRGBA32 black(0, 0, 0, 0), white(255, 255, 255, 255);
    // 255 * 128 / 256 is 127.5, and the fraction is dropped.
    EXPECT_EQ(ColorRGBA32(127, 127, 127, 127), Lerp(black, white, 128));
    EXPECT_EQ(black, Lerp(black, white, 0));
    EXPECT_EQ(white, Lerp(black, white, 256));

    const ColorRGBA32 pairs[][2] = {
        {ColorRGBA32(10, 20, 30, 40), ColorRGBA32(200, 100, 0, 255)},
        {ColorRGBA32(255, 0, 255, 0), ColorRGBA32(0, 255, 0, 255)},
        {ColorRGBA32(1, 254, 7, 128), ColorRGBA32(250, 3, 200, 127)},
    };
    const uint32_t scales[] = {0, 1, 64, 128, 200, 255, 256};
    for (const auto& pair : pairs)
        for (uint32_t scale : scales)
        {
            ColorRGBA32 got = Lerp(pair[0], pair[1], scale);
            // Steps through the four channels as an array, red first, relying on their being
            // adjacent bytes.
            const uint8_t* a = &pair[0].r;
            const uint8_t* b = &pair[1].r;
            const uint8_t* g = &got.r;
            // Each channel blends on its own (no carry leaks between the packed channels),
            // within one step of the exact blend.
            for (int ch = 0; ch < 4; ++ch)
            {
                float exact = a[ch] + (b[ch] - a[ch]) * (scale / 256.0f);
                EXPECT_LE(std::fabs(exact - g[ch]), 1.0f) << "channel " << ch << " scale " << scale;
            }
            // The ends must be exact; the tolerance of one step above would let them be slightly
            // off.
            if (scale == 0)
            {
                EXPECT_EQ(pair[0], got);
            }
            if (scale == 256)
            {
                EXPECT_EQ(pair[1], got);
            }
        }
}

TEST(Rect, NewRectIsZero)
{
    Rectf r;
    EXPECT_EQ(Rectf(0, 0, 0, 0), r);
    static_assert(sizeof(Rectf) == 4 * sizeof(float), "x, y, width, height");
}

struct ClampCase
{
    const char* name;
    Rectf rect, bounds, expected;
};

// A rectangle outside the bounds ends with width 0, never a negative one. On the right its x stays
// at 20; on the left x moves up to 0, though its right edge was at -15.
TEST(Rect, ClampKeepsTheOverlap)
{
    const ClampCase cases[] = {
        {"inside", Rectf(1, 1, 2, 2), Rectf(0, 0, 10, 10), Rectf(1, 1, 2, 2)},
        {"over the left and bottom", Rectf(-5, -2, 10, 4), Rectf(0, 0, 10, 10), Rectf(0, 0, 5, 2)},
        {"over the right and top", Rectf(8, 9, 5, 5), Rectf(0, 0, 10, 10), Rectf(8, 9, 2, 1)},
        {"covering", Rectf(-1, -1, 20, 20), Rectf(2, 3, 4, 5), Rectf(2, 3, 4, 5)},
        {"disjoint right", Rectf(20, 0, 5, 5), Rectf(0, 0, 10, 10), Rectf(20, 0, 0, 5)},
        {"disjoint left", Rectf(-20, 0, 5, 5), Rectf(0, 0, 10, 10), Rectf(0, 0, 0, 5)},
    };
    for (const ClampCase& c : cases)
    {
        // Clamp changes the rectangle itself, so it works on a copy of the constant case.
        Rectf r = c.rect;
        r.Clamp(c.bounds);
        EXPECT_EQ(c.expected, r) << c.name << ": " << r.x << ", " << r.y << ", " << r.width << ", " << r.height;
    }
}
}
