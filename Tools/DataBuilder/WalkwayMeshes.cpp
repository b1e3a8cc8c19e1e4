/*
 * Builds two ground meshes out of boxes and wedges: a corridor of test lanes and a walkway that
 * climbs to a platform. The helpers append vertices and faces to a builder their caller holds, and
 * both mesh functions fill one builder from the header's dimensions and end with its Build. A
 * ramp's length along x is derived from its rise and angle, for the geometry as well as for the
 * walkway positions reported to callers, so that the two agree.
 */
#include "Tools/DataBuilder/WalkwayMeshes.h"

#include "Tools/AssetWriter/MeshBuilder.h"

#include <cmath>

namespace
{
const float kDegrees = 3.14159265f / 180.0f;

// A closed box between the corners, its faces looking out.
void AddBlock(MeshBuilder& builder, const Vector3f& low, const Vector3f& high)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // The two axes across the face, taken in cyclic order: axis 1 (y) gives u = 2 (z) and v =
        // 0 (x).
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (float side : {-1.0f, 1.0f})
        {
            Vector3f normal(0.0f, 0.0f, 0.0f);
            normal[axis] = side;
            UInt16 corners[4];
            for (int corner = 0; corner < 4; ++corner)
            {
                // Corners 0 to 3 get (du, dv) = (0,0), (1,0), (1,1), (0,1), which goes round the
                // face; counting in binary would cross the quad over itself.
                const int du = corner == 1 || corner == 2, dv = corner >= 2;
                Vector3f position;
                position[axis] = side < 0.0f ? low[axis] : high[axis];
                position[u] = du ? high[u] : low[u];
                position[v] = dv ? high[v] : low[v];
                // Every face gets four vertices of its own, 24 a block, because a corner shared
                // between faces could hold just one normal.
                corners[corner] = builder.Vertex(position, normal, Vector2f(float(du), float(dv)));
            }
            builder.Quad(corners[0], corners[1], corners[2], corners[3]);
        }
    }
}

// A closed wedge over z in [z0, z1] that rises from height `base` at x0 to `base + rise` at x1, with
// a vertical back face at x1.
void AddWedge(MeshBuilder& builder, float x0, float x1, float base, float rise, float z0, float z1)
{
    const float top = base + rise;
    // The incline runs along (x1 - x0, rise), so (-rise, x1 - x0) is perpendicular to it and
    // points up: a rise of 1 over a run of 1 gives about (-0.71, 0.71, 0).
    const Vector3f slope = Normalize(Vector3f(-rise, x1 - x0, 0.0f));
    auto quad = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d, const Vector3f& normal) {
        builder.Quad(builder.Vertex(a, normal, Vector2f(0, 0)), builder.Vertex(b, normal, Vector2f(1, 0)), builder.Vertex(c, normal, Vector2f(1, 1)),
            builder.Vertex(d, normal, Vector2f(0, 1)));
    };
    quad(Vector3f(x0, base, z0), Vector3f(x1, top, z0), Vector3f(x1, top, z1), Vector3f(x0, base, z1), slope);
    quad(Vector3f(x0, base, z0), Vector3f(x1, base, z0), Vector3f(x1, base, z1), Vector3f(x0, base, z1), Vector3f(0, -1, 0));
    quad(Vector3f(x1, base, z0), Vector3f(x1, top, z0), Vector3f(x1, top, z1), Vector3f(x1, base, z1), Vector3f(1, 0, 0));
    for (float z : {z0, z1})
    {
        // The exact comparison holds because z is a copy of z0 or z1, not a computed value.
        const Vector3f normal(0.0f, 0.0f, z == z0 ? -1.0f : 1.0f);
        const UInt16 a = builder.Vertex(Vector3f(x0, base, z), normal, Vector2f(0, 0));
        const UInt16 b = builder.Vertex(Vector3f(x1, base, z), normal, Vector2f(1, 0));
        const UInt16 c = builder.Vertex(Vector3f(x1, top, z), normal, Vector2f(1, 1));
        builder.Triangle(a, b, c);
    }
}

// The horizontal length of a ramp, rise / tan(angle): a rise of 1 takes about 1.19 at 40 degrees
// and 0.84 at 50. The angle must lie above 0 and below 90.
float RampRun(float rise, float degrees) { return rise / std::tan(degrees * kDegrees); }
}

Mesh* NewCorridorMesh()
{
    MeshBuilder builder;
    const float end = kCorridorFeatureEnd, start = kCorridorFeatureStart;
    // The floor, one quad facing up.
    const Vector3f up(0.0f, 1.0f, 0.0f);
    builder.Quad(builder.Vertex(Vector3f(-2.0f, 0.0f, -1.0f), up, Vector2f(0, 0)), builder.Vertex(Vector3f(kCorridorFloorEnd, 0.0f, -1.0f), up, Vector2f(1, 0)),
        builder.Vertex(Vector3f(kCorridorFloorEnd, 0.0f, 11.0f), up, Vector2f(1, 1)), builder.Vertex(Vector3f(-2.0f, 0.0f, 11.0f), up, Vector2f(0, 1)));
    auto lane = [](CorridorLane which, float& z0, float& z1) {
        // 1.8 of the 2 units between lane lines, so neighbouring features stay 0.2 apart; lane 3
        // covers z from 5.1 to 6.9.
        z0 = CorridorLaneZ(which) - 0.9f;
        z1 = CorridorLaneZ(which) + 0.9f;
    };
    float z0, z1;
    lane(kCorridorLowStepLane, z0, z1);
    AddBlock(builder, Vector3f(start, 0.0f, z0), Vector3f(end, kCorridorLowStep, z1));
    lane(kCorridorHighStepLane, z0, z1);
    AddBlock(builder, Vector3f(start, 0.0f, z0), Vector3f(end, kCorridorHighStep, z1));
    for (CorridorLane ramp : {kCorridorGentleRampLane, kCorridorSteepRampLane})
    {
        lane(ramp, z0, z1);
        const float run = RampRun(kCorridorRampRise, ramp == kCorridorGentleRampLane ? kCorridorGentleRampDegrees : kCorridorSteepRampDegrees);
        AddWedge(builder, start, start + run, 0.0f, kCorridorRampRise, z0, z1);
        // The flat part begins exactly where the wedge ends, at the same height, so the walking
        // surface has no gap or lip.
        AddBlock(builder, Vector3f(start + run, 0.0f, z0), Vector3f(end, kCorridorRampRise, z1));
    }
    lane(kCorridorWallLane, z0, z1);
    AddBlock(builder, Vector3f(start, 0.0f, z0), Vector3f(start + 0.5f, kCorridorWallHeight, z1));
    lane(kCorridorCeilingLane, z0, z1);
    // Unlike the other features, the slab starts at the floor's own beginning, x = -2, so a
    // character is under it before x = 4.
    AddBlock(builder, Vector3f(-2.0f, kCorridorCeilingHeight, z0), Vector3f(end, kCorridorCeilingHeight + 0.3f, z1));
    return builder.Build("Corridor");
}

// Ramp and both landings: about 0.55 + 2 * 0.6 = 1.75. It has to follow the steps of x in
// NewWalkwayMesh.
float WalkwayPlatformStart() { return RampRun(kWalkwayRampRise, kWalkwayRampDegrees) + 2.0f * kWalkwayLanding; }

float WalkwayLength() { return WalkwayPlatformStart() + kWalkwayPlatformLength; }

Mesh* NewWalkwayMesh()
{
    MeshBuilder builder;
    const float z0 = -kWalkwayWidth * 0.5f, z1 = kWalkwayWidth * 0.5f;
    const float run = RampRun(kWalkwayRampRise, kWalkwayRampDegrees);
    AddWedge(builder, 0.0f, run, 0.0f, kWalkwayRampRise, z0, z1);
    // The landings and the platform stand side by side, each a step above the one before.
    float x = run, top = kWalkwayRampRise;
    // The blocks reach down to height 0 and their tops are 0.2, 0.45 and 0.7; the last must stay
    // equal to kWalkwayPlatformHeight.
    AddBlock(builder, Vector3f(x, 0.0f, z0), Vector3f(x + kWalkwayLanding, top, z1));
    x += kWalkwayLanding;
    top += kWalkwayStep;
    AddBlock(builder, Vector3f(x, 0.0f, z0), Vector3f(x + kWalkwayLanding, top, z1));
    x += kWalkwayLanding;
    top += kWalkwayStep;
    AddBlock(builder, Vector3f(x, 0.0f, z0), Vector3f(x + kWalkwayPlatformLength, top, z1));
    return builder.Build("Walkway");
}
