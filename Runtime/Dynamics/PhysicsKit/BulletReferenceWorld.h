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
    };

    // A static box (centre, half extents) as the ground and unit-mass dynamic boxes.
    BulletReferenceWorld(const Settings& settings, const Vector3f& groundCentre, const Vector3f& groundHalfExtents,
        const std::vector<Vector3f>& boxPositions, const Vector3f& boxHalfExtents);
    ~BulletReferenceWorld();

    // A box that takes part in collision detection without contact response, as a trigger does.
    void AddTrigger(const Vector3f& centre, const Vector3f& halfExtents);

    // One library step of dt.
    void Step(float dt);
    Vector3f GetPosition(int box) const;
    int GetBoxCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
