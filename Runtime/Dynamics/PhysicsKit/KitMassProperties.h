#pragma once
// Mass, centre of mass and inertia of shapes of uniform density, summed into a body's
// principal frame.
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

struct KitMassProperties
{
    float mass = 0.0f;
    // In the actor's frame.
    Vector3f centre = Vector3f(0.0f, 0.0f, 0.0f);
    // About the centre, in the actor's frame: row-major 3x3.
    float inertia[3][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

    // Adds a shape at the density.
    void AddShape(const KitShapeDesc& shape, float density);
    // Scales mass and inertia so that the mass becomes `mass`.
    void ScaleToMass(float newMass);
    // The principal frame (centre and axes) and the moments about its axes.
    void GetPrincipal(KitPose& massLocalPose, Vector3f& diagonal) const;
};

float KitShapeVolume(const KitShapeDesc& shape);
