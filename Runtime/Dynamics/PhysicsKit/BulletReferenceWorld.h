#pragma once
// A scene of boxes built on the Bullet library directly, without the kit layer: the yardstick
// the physics benchmarks measure the layer against. Only the layer may see the library, so the
// yardstick lives here.
#include "Runtime/Utilities/Vector3.h"

#include <memory>
#include <vector>

class BulletReferenceWorld
{
public:
    struct Settings
    {
        Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f);
        // The friction each contact gets (the library multiplies the two objects' values).
        float friction = 0.6f;
        int solverIterations = 6;
        // How deep resting contacts settle, as the kit's skin width.
        float linearSlop = 0.01f;
        float restitutionThreshold = 2.0f;
        // Bodies never sleep, so that every step moves all of them.
        bool keepAwake = true;
        // Friction in two directions across each contact, as the kit's friction has it; the
        // library's default is one, along the sliding.
        bool twoFrictionDirections = false;
    };

    // A static box (centre, half extents) as the ground and unit-mass dynamic boxes.
    BulletReferenceWorld(const Settings& settings, const Vector3f& groundCentre, const Vector3f& groundHalfExtents,
        const std::vector<Vector3f>& boxPositions, const Vector3f& boxHalfExtents);
    ~BulletReferenceWorld();

    // A box that takes part in collision detection without contact response, as a trigger does.
    void AddTrigger(const Vector3f& centre, const Vector3f& halfExtents);

    // Joints as the kit builds them, on the library's own constraints between boxes added here
    // (the world for a body of -1); the boxes count after the constructor's.
    int AddBody(const Vector3f& position, const Vector3f& halfExtents, float mass);
    // Turns about the world axis through the world anchor, within the limits in radians, driven
    // at the speed (radians a second) with at most the force.
    void AddHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis, float low, float high, float speed, float force);
    // Holds the body's centre within a band of distances from a world point; the spring and
    // damper pull it towards the point with forces applied before each step.
    void AddSpring(int body, const Vector3f& hook, float minDistance, float maxDistance, float spring, float damper);
    // Slides the body along world x only, its position along x driven to the target from where it
    // stands now.
    void AddSlider(int body, float target, float spring, float damper);
    // A new target for a slider, by the order they were added.
    void SetSliderTarget(int slider, float target);

    // One library step of dt.
    void Step(float dt);
    // Whether the segment meets a box, found as the library finds the closest hit.
    bool RayTest(const Vector3f& from, const Vector3f& to) const;
    Vector3f GetPosition(int box) const;
    int GetBoxCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
