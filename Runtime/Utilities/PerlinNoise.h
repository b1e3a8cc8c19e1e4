#pragma once
// Two-dimensional gradient noise for scripts: improved noise taken in the plane z = 0.

// Smooth pseudo-random values that are 0 at every integer point and repeat every 256 units.
class PerlinNoise
{
public:
    // Roughly -1..1, mirrored about both axes.
    static float Noise(float x, float y);
    // Noise shifted and scaled to roughly 0..1.
    static float NoiseNormalized(float x, float y);
};
