// The camera-facing strip builder: the rectangle two points make, the width running along the
// line, colour blends in fixed point over two colours and the five-key gradient, the texture
// running once along the line, and the degenerate pieces of segments the eye looks along.
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Builds the strip of the points with an identity camera matrix unless one is given.
std::vector<StripVertex> Build(LineParameters params, const std::vector<Vector3f>& points, MinMaxAABB* bounds = nullptr)
{
    std::vector<StripVertex> vertices(points.size() * 2);
    params.outVertices = vertices.data();
    params.outBounds = bounds;
    Build3DLine(&params, points.data(), int(points.size()));
    return vertices;
}

// A channel moved from a toward b by weight / 256, as the byte blend does.
uint8_t Blend(int a, int b, int weight)
{
    return uint8_t(a + (((b - a) * weight) >> 8));
}
}

TEST(LineBuilder, TwoPointsOfWidthOneMakeARectangleFacingTheCamera)
{
    LineParameters params;
    // In camera space the eye looks down -z: both points lie 5 ahead, one unit apart along x.
    const std::vector<StripVertex> v = Build(params, {Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 0.0f, -5.0f)});
    ASSERT_EQ(v.size(), 4u);
    const Vector3f expected[4] = {{0.0f, -0.5f, -5.0f}, {0.0f, 0.5f, -5.0f}, {1.0f, -0.5f, -5.0f}, {1.0f, 0.5f, -5.0f}};
    const Vector2f uv[4] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[size_t(i)].position.x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(v[size_t(i)].position.y, expected[i].y, 1e-6f) << i;
        EXPECT_NEAR(v[size_t(i)].position.z, expected[i].z, 1e-6f) << i;
        EXPECT_EQ(v[size_t(i)].uv, uv[i]) << i;
        EXPECT_EQ(v[size_t(i)].color, ColorRGBA32(255, 255, 255, 255)) << i;
    }

    // The camera matrix takes the world points in: a camera 5 behind the origin sees the same.
    params.cameraMatrix.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    MinMaxAABB bounds;
    const std::vector<StripVertex> moved = Build(params, {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)}, &bounds);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(moved[size_t(i)].position.y, expected[i].y, 1e-6f) << i;
    // The bounds are of the world points, without the width.
    EXPECT_EQ(bounds.GetMin(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bounds.GetMax(), Vector3f(1.0f, 0.0f, 0.0f));
}

TEST(LineBuilder, WidthRunsFromStartToEndAndTheTextureOnceAlongTheLine)
{
    LineParameters params;
    params.startWidth = 1.0f;
    params.endWidth = 3.0f;
    std::vector<Vector3f> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(Vector3f(float(i), 0.0f, -5.0f));
    const std::vector<StripVertex> v = Build(params, points);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const float width = v[size_t(2 * i + 1)].position.y - v[size_t(2 * i)].position.y;
        EXPECT_NEAR(width, 1.0f + 0.5f * float(i), 1e-5f);
        EXPECT_NEAR(v[size_t(2 * i)].uv.x, 0.25f * float(i), 1e-6f);
        EXPECT_EQ(v[size_t(2 * i)].uv.y, 1.0f);
        EXPECT_EQ(v[size_t(2 * i + 1)].uv.y, 0.0f);
    }
}

TEST(LineBuilder, ColoursBlendInFixedPointAndStopShortOfTheLastKey)
{
    struct Case
    {
        const char* what;
        int points;
        bool gradient;
        // Per point: the key blended from and the weight toward the next key.
        std::vector<std::pair<int, int>> blends;
    };
    const Case cases[] = {
        // 32764 a step: the middle point at weight 127, the last at 255, never the end colour itself.
        {"two colours over 3 points", 3, false, {{0, 0}, {0, 127}, {0, 255}}},
        {"two colours over 2 points", 2, false, {{0, 0}, {0, 255}}},
        // 65532 a step: each point i blends key i - 1 toward key i at 255.
        {"gradient over 5 points", 5, true, {{0, 0}, {0, 255}, {1, 255}, {2, 255}, {3, 255}}},
        // 32764 a step: even points sit just short of a key, odd ones halfway.
        {"gradient over 9 points", 9, true, {{0, 0}, {0, 127}, {0, 255}, {1, 127}, {1, 255}, {2, 127}, {2, 255}, {3, 127}, {3, 255}}},
    };
    const ColorRGBA32 keys[5] = {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 200, 100, 50), ColorRGBA32(0, 100, 200, 255),
        ColorRGBA32(255, 255, 255, 255), ColorRGBA32(10, 20, 30, 40)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LineParameters params;
        params.m_StartColor = keys[0];
        params.m_EndColor = keys[1];
        if (c.gradient)
            params.gradient = keys;
        std::vector<Vector3f> points;
        for (int i = 0; i < c.points; ++i)
            points.push_back(Vector3f(float(i), 0.0f, -5.0f));
        const std::vector<StripVertex> v = Build(params, points);
        for (int i = 0; i < c.points; ++i)
        {
            const ColorRGBA32& a = keys[c.blends[size_t(i)].first];
            const ColorRGBA32& b = keys[c.blends[size_t(i)].first + 1];
            const int w = c.blends[size_t(i)].second;
            const ColorRGBA32 expected(Blend(a.r, b.r, w), Blend(a.g, b.g, w), Blend(a.b, b.b, w), Blend(a.a, b.a, w));
            EXPECT_EQ(v[size_t(2 * i)].color, expected) << "point " << i;
            EXPECT_EQ(v[size_t(2 * i + 1)].color, expected) << "point " << i;
        }
    }
}

TEST(LineBuilder, ColoursSwapRedAndBlueWhereTheDeviceAsks)
{
    LineParameters params;
    params.m_StartColor = ColorRGBA32(10, 20, 30, 40);
    params.m_EndColor = ColorRGBA32(10, 20, 30, 40);
    gGraphicsCaps.needsSwappedVertexColors = true;
    const std::vector<StripVertex> v = Build(params, {Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 0.0f, -5.0f)});
    gGraphicsCaps.needsSwappedVertexColors = false;
    EXPECT_EQ(v[0].color, ColorRGBA32(30, 20, 10, 40));
}

TEST(LineBuilder, ASegmentPointingAtTheEyeGivesADegeneratePieceNotNumbersThatAreNot)
{
    LineParameters params;
    // The first segment runs straight away from the eye, the second sideways.
    const std::vector<StripVertex> v =
        Build(params, {Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, -10.0f), Vector3f(1.0f, 0.0f, -10.0f)});
    EXPECT_EQ(v[0].position, v[1].position);
    EXPECT_EQ(v[0].position, Vector3f(0.0f, 0.0f, -5.0f));
    for (const StripVertex& vertex : v)
        EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y) && std::isfinite(vertex.position.z));
    // Two points in one place: nothing to face, no offset either.
    const std::vector<StripVertex> same = Build(params, {Vector3f(1.0f, 2.0f, -5.0f), Vector3f(1.0f, 2.0f, -5.0f)});
    for (const StripVertex& vertex : same)
        EXPECT_EQ(vertex.position, Vector3f(1.0f, 2.0f, -5.0f));
}

TEST(LineBuilder, SoManyPointsThatAColourStepRoundsBelowZeroStayOnTheFirstColour)
{
    // 65535 / 29999 - 3 is below 0: an unsigned step would wrap and index far past the keys.
    LineParameters params;
    params.m_StartColor = ColorRGBA32(1, 2, 3, 4);
    params.m_EndColor = ColorRGBA32(200, 200, 200, 200);
    std::vector<Vector3f> points;
    for (int i = 0; i < 30000; ++i)
        points.push_back(Vector3f(float(i) * 0.001f, 0.0f, -5.0f));
    const std::vector<StripVertex> v = Build(params, points);
    EXPECT_EQ(v.front().color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(v.back().color, ColorRGBA32(1, 2, 3, 4));
}
