#pragma once
// Ground for character controllers, made by code: the test corridor of steps, ramps, a wall and a
// low ceiling, and the showcase's walkway up onto a platform. Each is one mesh of closed solids on
// a floor, for a mesh collider and a renderer alike.
class Mesh;

// The corridor: a floor at height 0 over x in [-2, 16], z in [-1, 11], with one feature a lane. The
// lanes run along +x, two units apart from z = 0; each feature starts at x = 4 and spans its lane
// (z within 0.9 of the lane's line) to x = 12, where the floor goes on beyond it.
enum CorridorLane
{
    kCorridorLowStepLane,    // a block 0.25 high
    kCorridorHighStepLane,   // a block 0.35 high
    kCorridorGentleRampLane, // a ramp rising at 40 degrees, then flat
    kCorridorSteepRampLane,  // a ramp rising at 50 degrees, then flat
    kCorridorWallLane,       // a wall 3 high
    kCorridorCeilingLane,    // a slab over the whole lane, its underside 2.4 high
    kCorridorLaneCount,
};
const float kCorridorFeatureStart = 4.0f;
const float kCorridorFeatureEnd = 12.0f;
const float kCorridorFloorEnd = 16.0f;
const float kCorridorLowStep = 0.25f;
const float kCorridorHighStep = 0.35f;
const float kCorridorGentleRampDegrees = 40.0f;
const float kCorridorSteepRampDegrees = 50.0f;
// How high both ramps rise before they turn flat.
const float kCorridorRampRise = 1.0f;
const float kCorridorWallHeight = 3.0f;
const float kCorridorCeilingHeight = 2.4f;
inline float CorridorLaneZ(CorridorLane lane) { return 2.0f * float(lane); }

// Named "Corridor".
Mesh* NewCorridorMesh();

// The walkway, rising along +x from its start at x = 0 on a floor at height 0 (which it does not
// hold), 2 units wide across z: a ramp up to the first landing, a step, a second landing, a step,
// and the platform. Named "Walkway".
const float kWalkwayRampDegrees = 20.0f;
const float kWalkwayRampRise = 0.2f;
const float kWalkwayStep = 0.25f;
const float kWalkwayLanding = 0.6f;
const float kWalkwayPlatformLength = 2.0f;
const float kWalkwayWidth = 2.0f;
// The platform's top, and where along x it begins and ends.
const float kWalkwayPlatformHeight = kWalkwayRampRise + 2.0f * kWalkwayStep;
float WalkwayPlatformStart();
float WalkwayLength();
Mesh* NewWalkwayMesh();
