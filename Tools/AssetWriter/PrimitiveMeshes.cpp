/*
 * Generates meshes from formulas: a shape function appends vertices and triangles to a
 * MeshBuilder, and Build turns the collected arrays into a live mesh. Curved surfaces and the
 * plane hand Grid a lambda that maps a row and column to position, normal and texture coordinate,
 * while the cube and the cylinder's caps add their corners directly. The normals have to be right,
 * because Triangle takes the winding from them. The skinned tube gets its bone weights and bind
 * poses after its mesh is built.
 */
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include "Tools/AssetWriter/MeshBuilder.h"

#include <cmath>
#include <vector>

namespace
{
const float kPi = 3.14159265358979f;

// A unit vector in the xz plane, so it serves as a normal as it stands and as a position once
// scaled; angle 0 is +x and a quarter turn is +z.
Vector3f Ring(float angle) { return Vector3f(std::cos(angle), 0, std::sin(angle)); }

const int kSegments = 24;
const int kHalfRings = 8;
const float kRadius = 0.5f;

// Corners are not shared between faces, because each face needs its own normal: 6 faces of 4
// vertices give 24 vertices and 12 triangles.
void Cube(MeshBuilder& b)
{
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector3f& u = axes[(axis + 1) % 3];
        const Vector3f& v = axes[(axis + 2) % 3];
        for (float side : {1.0f, -1.0f})
        {
            const Vector3f normal = axes[axis] * side;
            const Vector3f centre = normal * 0.5f;
            const UInt16 a = b.Vertex(centre - u * 0.5f - v * 0.5f, normal, Vector2f(0, 0));
            const UInt16 c = b.Vertex(centre + u * 0.5f - v * 0.5f, normal, Vector2f(1, 0));
            const UInt16 d = b.Vertex(centre + u * 0.5f + v * 0.5f, normal, Vector2f(1, 1));
            const UInt16 e = b.Vertex(centre - u * 0.5f + v * 0.5f, normal, Vector2f(0, 1));
            // Quad needs its corners in order round the edge. For side -1 the cross product of u
            // and v points against the normal, and Triangle swaps two corners to turn the face
            // outwards.
            b.Quad(a, c, d, e);
        }
    }
}

// A sphere of kRadius whose upper half is raised and lower half lowered by stretch / 2; with a
// stretch the two halves are joined by a band, the capsule's side.
void Capsule(MeshBuilder& b, float stretch)
{
    const float height = 2 * kRadius + stretch;
    // The band costs one extra row of quads: 16 rows without a stretch, 17 with one.
    const int rows = stretch > 0 ? 2 * kHalfRings + 1 : 2 * kHalfRings;
    b.Grid(rows, kSegments, [&](int row, int column, Vector3f& position, Vector3f& normal, Vector2f& texcoord) {
        // With a band, the equator ring appears twice: once for each half.
        int ring = row;
        float offset = -stretch * 0.5f;
        // With stretch 1, row 8 is the equator at y = -0.5 and row 9 is the same ring at y = 0.5.
        if (stretch > 0 && row > kHalfRings)
        {
            ring = row - 1;
            offset = stretch * 0.5f;
        }
        // Ring 0 is the south pole (-pi/2), ring 8 the equator (0) and ring 16 the north pole
        // (pi/2). A pole's vertices share one place, and Triangle drops the flat triangles between
        // them.
        const float latitude = kPi * (float(ring) / float(2 * kHalfRings) - 0.5f);
        const float longitude = 2 * kPi * float(column) / float(kSegments);
        normal = Ring(longitude) * std::cos(latitude) + Vector3f(0, std::sin(latitude), 0);
        position = normal * kRadius + Vector3f(0, offset, 0);
        // v follows height, not latitude: on a capsule of height 2 the band runs from 0.25 to
        // 0.75.
        texcoord = Vector2f(float(column) / float(kSegments), (position.y + height * 0.5f) / height);
    });
}

void Cylinder(MeshBuilder& b)
{
    const float halfHeight = 1.0f;
    b.Grid(1, kSegments, [&](int row, int column, Vector3f& position, Vector3f& normal, Vector2f& texcoord) {
        const float longitude = 2 * kPi * float(column) / float(kSegments);
        normal = Ring(longitude);
        position = normal * kRadius + Vector3f(0, row == 0 ? -halfHeight : halfHeight, 0);
        texcoord = Vector2f(float(column) / float(kSegments), float(row));
    });
    for (float side : {1.0f, -1.0f})
    {
        const Vector3f normal(0, side, 0);
        const UInt16 centre = b.Vertex(normal * halfHeight, normal, Vector2f(0.5f, 0.5f));
        // Taken after the centre vertex is added, so that it is the index of the cap's first rim
        // vertex.
        const UInt16 first = UInt16(b.positions.size());
        for (int column = 0; column < kSegments; ++column)
        {
            const Vector3f edge = Ring(2 * kPi * float(column) / float(kSegments));
            b.Vertex(edge * kRadius + normal * halfHeight, normal, Vector2f(0.5f + edge.x * 0.5f, 0.5f + edge.z * 0.5f));
        }
        // The modulo closes the fan: triangle 23 joins rim vertices 23 and 0. The side's repeated
        // seam column is not needed here, as a cap's texture coordinates come from the position.
        for (int column = 0; column < kSegments; ++column)
            b.Triangle(centre, UInt16(first + column), UInt16(first + (column + 1) % kSegments));
    }
}

void Plane(MeshBuilder& b)
{
    const int cells = 10;
    b.Grid(cells, cells, [&](int row, int column, Vector3f& position, Vector3f& normal, Vector2f& texcoord) {
        texcoord = Vector2f(float(column) / float(cells), float(row) / float(cells));
        position = Vector3f(10.0f * texcoord.x - 5.0f, 0, 10.0f * texcoord.y - 5.0f);
        normal = Vector3f(0, 1, 0);
    });
}
}

Mesh* NewPrimitiveMesh(PrimitiveMeshShape shape, const std::string& name)
{
    MeshBuilder builder;
    switch (shape)
    {
    case kCubeShape: Cube(builder); break;
    case kSphereShape: Capsule(builder, 0.0f); break;
    case kCapsuleShape: Capsule(builder, 1.0f); break;
    case kCylinderShape: Cylinder(builder); break;
    case kPlaneShape: Plane(builder); break;
    }
    return builder.Build(name);
}

// The tube is open at both ends. boneCount, rings and segments are divisors and must be above 0,
// and (rings + 1) * (segments + 1) vertices must fit 16-bit indices.
Mesh* NewSkinnedTubeMesh(const std::string& name, int boneCount, int bindPoseCount, float length, float radius, int rings, int segments)
{
    MeshBuilder builder;
    builder.Grid(rings, segments, [&](int row, int column, Vector3f& position, Vector3f& normal, Vector2f& texcoord) {
        normal = Ring(-2 * kPi * float(column) / float(segments));
        position = normal * radius + Vector3f(0, length * float(row) / float(rings), 0);
        texcoord = Vector2f(float(column) / float(segments), float(row) / float(rings));
    });
    Mesh* mesh = builder.Build(name);
    const float boneLength = length / float(boneCount);
    // Half the stretch over which a joint blends its two bones.
    const float blend = boneLength * 0.25f;
    std::vector<BoneInfluence> weights(builder.positions.size());
    for (size_t v = 0; v < builder.positions.size(); ++v)
    {
        const float y = builder.positions[v].y;
        // The top ring lies at y = length, which divides to boneCount, so it is clamped to the
        // last bone.
        int bone = int(y / boneLength);
        bone = bone < 0 ? 0 : bone >= boneCount ? boneCount - 1 : bone;
        // Past the middle of its bone, a vertex blends with the next bone; before it, with the
        // previous one.
        const float within = y - float(bone) * boneLength;
        int other = within > boneLength * 0.5f ? bone + 1 : bone - 1;
        float otherWeight = 0.0f;
        if (other >= 0 && other < boneCount)
        {
            // The joint is the rest place of the higher bone of the two. With length 2 and 4
            // bones, y = 0.4375 lies 0.0625 from the joint at 0.5; blend is 0.125, so bone 1 gets
            // 0.25 and bone 0 keeps 0.75. At the joint both get 0.5, so the weights meet without a
            // jump.
            const float joint = other > bone ? float(bone + 1) * boneLength : float(bone) * boneLength;
            const float distance = std::fabs(y - joint);
            if (distance < blend)
                otherWeight = 0.5f * (1.0f - distance / blend);
        }
        else
            other = bone;
        BoneInfluence& influence = weights[v];
        influence.weight[0] = 1.0f - otherWeight;
        influence.weight[1] = otherWeight;
        influence.boneIndex[0] = bone;
        influence.boneIndex[1] = other;
    }
    mesh->SetBoneWeights(weights.data(), int(weights.size()));
    std::vector<Matrix4x4f> poses(size_t(bindPoseCount > 0 ? bindPoseCount : 0));
    for (int i = 0; i < bindPoseCount; ++i)
    {
        poses[size_t(i)].SetIdentity();
        // Bones rest unturned, so the inverse is the opposite shift: bone 2 of 4 in a tube of
        // length 2 gets -1 along y.
        if (i < boneCount)
            poses[size_t(i)].SetTranslate(Vector3f(0, -boneLength * float(i), 0));
    }
    mesh->SetBindposes(poses.data(), bindPoseCount);
    return mesh;
}
