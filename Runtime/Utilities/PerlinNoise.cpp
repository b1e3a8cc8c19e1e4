/*
 * Computes repeatable two-dimensional gradient noise from a constant table, with no other state. A
 * point is split into a lattice cell and a position within it; the table hashes the cell's four
 * corners, each hash picks a gradient, and the gradients' contributions are blended with smoothed
 * weights. The normalised variant only rescales that result.
 */
#include "Runtime/Utilities/PerlinNoise.h"

#include <cmath>

namespace
{
// The reference permutation, written twice so that p[X + 1] and p[A + 1] never wrap.
const int p[512] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69,
    142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219,
    203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
    74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230,
    220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76,
    132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173,
    186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
    59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163,
    70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232,
    178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162,
    241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204,
    176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141,
    128, 195, 78, 66, 215, 61, 156, 180,
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69,
    142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219,
    203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
    74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230,
    220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76,
    132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173,
    186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
    59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163,
    70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232,
    178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162,
    241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204,
    176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141,
    128, 195, 78, 66, 215, 61, 156, 180
};

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero first and second derivatives at both ends, so
// neighbouring cells join without a visible crease.
inline float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

inline float Grad2(int hash, float x, float y)
{
    // Only the low four bits choose the gradient. Where a case would use z, the term is 0 because
    // the plane is z = 0.
    const int h = hash & 15;
    float first;
    float second;
    if (h > 7)
    {
        first = y;
        second = (h == 12 || h == 14) ? x : 0.0f;
    }
    else if (h <= 3)
    {
        first = x;
        second = y;
    }
    else
    {
        first = x;
        second = 0.0f;
    }
    // Bits 0 and 1 flip the signs: hash 14 takes y and x with bit 1 set, giving y − x.
    return ((h & 1) ? -first : first) + ((h & 2) ? -second : second);
}

// The lattice cell (0..255) of a non-negative coordinate, without converting values
// beyond the range of an integer.
inline int Cell(float wholePart)
{
    // The remainder is taken while still a float, so the cast sees at most 255; 300 becomes 44.
    return (int)std::fmod(wholePart, 256.0f);
}
}

float PerlinNoise::Noise(float x, float y)
{
    // Script-supplied infinities and non-numbers have no lattice cell.
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0f;

    // Dropping the sign is what mirrors the noise: −1.5 and 1.5 give the same value.
    x = std::fabs(x);
    y = std::fabs(y);
    const float wholeX = std::floor(x);
    const float wholeY = std::floor(y);
    const int X = Cell(wholeX);
    const int Y = Cell(wholeY);
    // Taken from the unwrapped whole part, so the fraction stays in 0 up to 1 in every cell.
    const float xf = x - wholeX;
    const float yf = y - wholeY;

    const float u = Fade(xf);
    const float v = Fade(yf);
    // Table values and Y reach 255 at most, so A + 1 is at most 511, the last entry. For X = 255,
    // p[X + 1] is the repeated first entry, which makes the pattern close after 256 cells.
    const int A = p[X] + Y;
    const int B = p[X + 1] + Y;

    // Each corner's gradient is applied to the offset from that corner, hence the − 1.0f on the
    // far sides. At an integer point u, v and the near offset are all 0, so the result is 0.
    return Lerp(v,
        Lerp(u, Grad2(p[p[A]], xf, yf), Grad2(p[p[B]], xf - 1.0f, yf)),
        Lerp(u, Grad2(p[p[A + 1]], xf, yf - 1.0f), Grad2(p[p[B + 1]], xf - 1.0f, yf - 1.0f)));
}

float PerlinNoise::NoiseNormalized(float x, float y)
{
    // Sends −0.69 to 0 and 0.793 to 1 without clamping, so callers needing a strict range must
    // clamp. Integer points and non-finite input give about 0.465.
    return (Noise(x, y) + 0.69f) / 1.483f;
}
