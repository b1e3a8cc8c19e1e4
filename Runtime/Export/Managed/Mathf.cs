using System;

namespace HalvoEngine
{
// Scalar math in double precision, each result rounded once to a float.
public partial struct Mathf
{
    public static float Sqrt(float f) { return (float)Math.Sqrt(f); }

    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    public static float Round(float f) { return (float)Math.Round(f); }

    // With a NaN on either side the second argument wins.
    public static float Min(float a, float b) { return a < b ? a : b; }
    public static float Max(float a, float b) { return a > b ? a : b; }
    public static int Min(int a, int b) { return a < b ? a : b; }
    public static int Max(int a, int b) { return a > b ? a : b; }

    // The lower bound is tested first, so a minimum above the maximum wins.
    public static float Clamp(float value, float min, float max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }

    public static float ClampToUnit(float value)
    {
        if (value < 0f)
            return 0f;
        if (value > 1f)
            return 1f;
        return value;
    }

    public static float Lerp(float from, float to, float t)
    {
        return (float)(from + ((double)to - from) * ClampToUnit(t));
    }

    public static float SmoothStep(float from, float to, float t)
    {
        t = ClampToUnit(t);
        t = (float)(-2.0 * t * t * t + 3.0 * t * t);
        return (float)((double)to * t + (double)from * (1.0 - t));
    }
}
}
