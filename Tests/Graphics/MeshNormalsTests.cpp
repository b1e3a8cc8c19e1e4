/*
 * Checks CalculateNormals on small hand-made meshes: a vertex normal is the normalised sum of the
 * raw cross products of its triangles, which weighs the larger faces more. The helper fills the
 * output with other values first, so a record that was skipped would show. The cases include an
 * unused vertex and triangles whose sum is zero.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshNormals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<Tangent> Normals(const std::vector<Vector3f>& vertices, const IndexList& triangles)
{
    // Whatever was there before is overwritten.
    std::vector<Tangent> out(vertices.size(), Tangent(Vector3f(7, 7, 7), Vector3f(1, 2, 3), -1));
    CalculateNormals(vertices.data(), triangles.data(), int(vertices.size()), int(triangles.size() / 3), out.data());
    return out;
}

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}
}

TEST(MeshNormals, WeighFacesByAreaAndZeroTheTangents)
{
    // Vertex 0 is shared by a triangle of area 1 facing +z and one of area 3 facing +x.
    const std::vector<Vector3f> vertices = {
        Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 1, 0),
        Vector3f(0, 3, 0), Vector3f(0, 0, 2), Vector3f(5, 5, 5)};
    // The cross products are (0, 0, 2) for the first triangle and (6, 0, 0) for the second. Their
    // sum (6, 0, 2) has the direction of (3, 0, 1).
    const std::vector<Tangent> out = Normals(vertices, {0, 1, 2, 0, 3, 4});
    ExpectNear(out[0].normal, NormalizeSafe(Vector3f(3, 0, 1)));
    ExpectNear(out[1].normal, Vector3f(0, 0, 1));
    ExpectNear(out[3].normal, Vector3f(1, 0, 0));
    // Nothing uses vertex 5.
    EXPECT_EQ(out[5].normal, Vector3f(0, 0, 0));
    for (const Tangent& record : out)
    {
        EXPECT_EQ(record.tangent, Vector3f(0, 0, 0));
        EXPECT_EQ(record.handedness, 0.0f);
    }
    // The raw normal is twice the area long: edges (2, 0, 0) and (0, 1, 0) give 2 for an area of
    // 1.
    EXPECT_EQ(CalcRawNormalFromTriangle(vertices[0], vertices[1], vertices[2]), Vector3f(0, 0, 2));
}

TEST(MeshNormals, DegenerateAndOpposedTrianglesAddNothing)
{
    const std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(2, 0, 0)};
    struct Case
    {
        const char* name;
        IndexList triangles;
    };
    const Case cases[] = {
        {"opposite windings", {0, 1, 2, 0, 2, 1}},
        {"a corner twice", {0, 1, 1, 0, 0, 2}},
        {"corners on a line", {0, 1, 3}},
    };
    for (const Case& c : cases)
    {
        // The opposite windings add (0, 0, 1) and (0, 0, -1); the other cases have zero cross
        // products. A plain division by the length would turn these sums into NaN.
        const std::vector<Tangent> out = Normals(vertices, c.triangles);
        for (const Tangent& record : out)
            EXPECT_EQ(record.normal, Vector3f(0, 0, 0)) << c.name;
    }
}
