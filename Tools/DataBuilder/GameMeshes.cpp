/*
 * Builds meshes from plain numbers: a flat quad, a frame of closed bars, thin walls hung inside
 * that frame, and a sphere scaled and lifted. The first three feed their vertices to a MeshBuilder
 * and finish with Build; the sphere starts from a ready primitive whose vertices are rewritten.
 * Frame and walls take their sizes from the same goal constants, so they stay flush when one of
 * those changes.
 */
#include "Tools/DataBuilder/GameAssets.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tools/AssetWriter/MeshBuilder.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <vector>

Mesh* NewPitchMesh(float width, float length)
{
    MeshBuilder builder;
    const int columns = 1, rows = 1;
    builder.Grid(rows, columns, [&](int row, int column, Vector3f& position, Vector3f& normal, Vector2f& texcoord) {
        texcoord = Vector2f(float(column) / float(columns), float(row) / float(rows));
        // Texture coordinate 0.5 falls on the origin: with a width of 10, column 0 lands at x = -5
        // and column 1 at x = 5. Rows run along z, as the rows of DrawPitchMarkings do, so its
        // lines fall where they were drawn.
        position = Vector3f(width * (texcoord.x - 0.5f), 0.0f, length * (texcoord.y - 0.5f));
        normal = Vector3f(0.0f, 1.0f, 0.0f);
    });
    return builder.Build("Pitch");
}

namespace
{
// A closed box between the corners with a flat face on each side, its texture once over each face.
void AddGoalBar(MeshBuilder& builder, const Vector3f& low, const Vector3f& high)
{
    const Vector3f centre = (low + high) * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (float side : {-1.0f, 1.0f})
        {
            Vector3f normal(0.0f, 0.0f, 0.0f);
            normal[axis] = side;
            UInt16 corners[4];
            for (int corner = 0; corner < 4; ++corner)
            {
                const int du = corner == 1 || corner == 2, dv = corner >= 2;
                Vector3f position = centre;
                // Low must hold the smaller value on each axis, or the normals would point into
                // the bar.
                position[axis] = side < 0.0f ? low[axis] : high[axis];
                position[u] = du ? high[u] : low[u];
                position[v] = dv ? high[v] : low[v];
                // Each face gets four vertices of its own, 24 a bar, because faces that meet at a
                // corner need different normals there.
                corners[corner] = builder.Vertex(position, normal, Vector2f(float(du), float(dv)));
            }
            builder.Quad(corners[0], corners[1], corners[2], corners[3]);
        }
    }
}
}

Mesh* NewGoalFramesMesh()
{
    MeshBuilder builder;
    const float inside = kGoalMouthWidth * 0.5f, outside = inside + kGoalBarThickness;
    const float top = kGoalHeight + kGoalBarThickness, back = kGoalDepth;
    const float t = kGoalBarThickness;
    for (float side : {-1.0f, 1.0f})
    {
        // Near stays the smaller x on both sides, as AddGoalBar needs: -1.28 to -1.2 on the left,
        // 1.2 to 1.28 on the right.
        const float near = side < 0.0f ? -outside : inside, far = side < 0.0f ? -inside : outside;
        // Post, back post, the roof's side bar and the ground's side bar.
        AddGoalBar(builder, Vector3f(near, 0.0f, 0.0f), Vector3f(far, top, t));
        AddGoalBar(builder, Vector3f(near, 0.0f, back - t), Vector3f(far, top, back));
        // The side bars run from z = 0.08 to 0.62, between the two posts, so the bars touch
        // without overlapping.
        AddGoalBar(builder, Vector3f(near, kGoalHeight, t), Vector3f(far, top, back - t));
        AddGoalBar(builder, Vector3f(near, 0.0f, t), Vector3f(far, t, back - t));
    }
    // Crossbar, the back's top and ground bars.
    AddGoalBar(builder, Vector3f(-inside, kGoalHeight, 0.0f), Vector3f(inside, top, t));
    AddGoalBar(builder, Vector3f(-inside, kGoalHeight, back - t), Vector3f(inside, top, back));
    AddGoalBar(builder, Vector3f(-inside, 0.0f, back - t), Vector3f(inside, t, back));
    // Four bars a side and three across make the 11 of kGoalFrameBars, which has to follow when a
    // bar is added or removed.
    return builder.Build("Goal Frame");
}

Mesh* NewGoalNetMesh()
{
    MeshBuilder builder;
    const float halfMouth = kGoalMouthWidth * 0.5f, back = kGoalDepth - kGoalBarThickness;
    // A wall over the rectangle from the corner along the two edges; (u, v) of a point is its
    // distance along each edge, in tiles.
    auto wall = [&](const Vector3f& corner, const Vector3f& along, const Vector3f& up) {
        const Vector3f normal = Normalize(Cross(along, up));
        // The back wall is 2.4 / 0.4 = 6 tiles wide and 0.8 / 0.4 = 2 high; a side wall is 0.62 /
        // 0.4 = 1.55 tiles deep.
        const float tilesAlong = Magnitude(along) / kGoalNetTile, tilesUp = Magnitude(up) / kGoalNetTile;
        const UInt16 a = builder.Vertex(corner, normal, Vector2f(0.0f, 0.0f));
        const UInt16 b = builder.Vertex(corner + along, normal, Vector2f(tilesAlong, 0.0f));
        const UInt16 c = builder.Vertex(corner + along + up, normal, Vector2f(tilesAlong, tilesUp));
        const UInt16 d = builder.Vertex(corner + up, normal, Vector2f(0.0f, tilesUp));
        builder.Quad(a, b, c, d);
    };
    wall(Vector3f(-halfMouth, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, back), Vector3f(0.0f, kGoalHeight, 0.0f));
    wall(Vector3f(halfMouth, 0.0f, back), Vector3f(0.0f, 0.0f, -back), Vector3f(0.0f, kGoalHeight, 0.0f));
    wall(Vector3f(halfMouth, 0.0f, back), Vector3f(-kGoalMouthWidth, 0.0f, 0.0f), Vector3f(0.0f, kGoalHeight, 0.0f));
    wall(Vector3f(-halfMouth, kGoalHeight, 0.0f), Vector3f(kGoalMouthWidth, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, back));
    return builder.Build("Goal Net");
}

Mesh* NewPieceMesh(float radius, float height)
{
    // The built-in sphere, a unit across about its origin, sized and lifted.
    Mesh* mesh = NewPrimitiveMesh(kSphereShape, "Piece");
    std::vector<Vector3f> vertices(mesh->GetVertices().begin(), mesh->GetVertices().end());
    // Doubling the radius turns the unit diameter into the wanted one. Scaling alike on all axes
    // and then shifting leaves the normals right, so only positions and bounds are renewed.
    for (Vector3f& vertex : vertices)
        vertex = vertex * (2.0f * radius) + Vector3f(0.0f, height, 0.0f);
    mesh->SetVertices(vertices.data(), unsigned(vertices.size()));
    mesh->RecalculateBounds();
    return mesh;
}
