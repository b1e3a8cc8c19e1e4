#pragma once
// A scene of boxes built on the Bullet library directly, without the kit layer: the yardstick
// the physics benchmarks, and the tests of ordinary scenes and joint stops, measure the layer
// against. Only the layer may see the library, so the yardstick lives here.
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <memory>
#include <vector>

class KitScene;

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
        // Otherwise the speeds, in units and radians a second, below which a body may sleep: below
        // 0, the library's own.
        float sleepSpeed = -1.0f;
        float sleepSpin = -1.0f;
        // Friction in two directions across each contact, as the kit's friction holds a contact
        // at rest; the library's default is one, along the sliding.
        bool twoFrictionDirections = false;
        // Each island's constraints found in a table made in one pass over the sorted list, where
        // the library searches the whole list once per island, a cost that grows with the islands
        // times the constraints (the kit's world does without the search too); the islands are
        // solved as the library solves them, in the same batches and order.
        bool islandTable = false;
        // The cars' rays meet boxes and spheres exactly, as the kit's rays do (BulletRays.h),
        // where the library's own ray test closes in on a convex shape step by step.
        bool exactCarRays = false;
        // The bounce each contact gets (the library multiplies the two objects' values).
        float restitution = 0.0f;
    };
    // The library's own solver settings, as a new user of it finds them (sleeping on, no linear
    // slop, one friction direction), with the sweeps and each contact's friction given.
    static Settings LibraryDefaults(float friction, int solverIterations);

    // A static box (centre, half extents) as the ground and unit-mass dynamic boxes.
    BulletReferenceWorld(const Settings& settings, const Vector3f& groundCentre, const Vector3f& groundHalfExtents,
        const std::vector<Vector3f>& boxPositions, const Vector3f& boxHalfExtents);
    // An empty world, for scenes built of the calls below.
    explicit BulletReferenceWorld(const Settings& settings);
    ~BulletReferenceWorld();

    // A box that takes part in collision detection without contact response, as a trigger does.
    void AddTrigger(const Vector3f& centre, const Vector3f& halfExtents);

    // Joints as the kit builds them, on the library's own constraints between boxes added here
    // (the world for a body of -1); the boxes count after the constructor's.
    int AddBody(const Vector3f& position, const Vector3f& halfExtents, float mass, const Quaternionf& rotation = Quaternionf::identity());
    // A capsule whose straight part, of the length, lies along the body's own axis (0 x, 1 y, 2 z)
    // between its two half spheres of the radius.
    int AddCapsule(const Vector3f& position, float radius, float length, float mass, int axis = 0,
        const Quaternionf& rotation = Quaternionf::identity());
    int AddSphere(const Vector3f& position, float radius, float mass, const Quaternionf& rotation = Quaternionf::identity());
    // Two boxes of the half extents side by side along the body's own x, each centred its half
    // width off the body's centre: one body of two shapes (a compound).
    int AddTwoBoxes(const Vector3f& position, const Vector3f& halfExtents, float mass, const Quaternionf& rotation = Quaternionf::identity());
    // A box that never moves: a wall, the ground or a slope.
    void AddStaticBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation = Quaternionf::identity());
    // A box that moves only where SetPose puts it (a kinematic body), as a script moves a handle;
    // it never sleeps and takes no collision with what it is joined to.
    int AddKinematicBox(const Vector3f& position, const Vector3f& halfExtents);
    // A kinematic body's move over the next step to the position: the library takes its velocity
    // from where it stood at the last step.
    void MoveKinematic(int box, const Vector3f& position);
    // Turns about the world axis through the world anchor, within the limits in radians, driven
    // at the speed (radians a second) with at most the force.
    void AddHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis, float low, float high, float speed, float force);
    // Turns about the world axis through the world anchor, its angle about it pulled towards the
    // target (radians) by the library's spring of the stiffness and damping.
    void AddSpringHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis, float spring, float damper, float target);
    // Holds the body's centre within a band of distances from a world point; the spring and
    // damper pull it towards the point with forces applied before each step.
    void AddSpring(int body, const Vector3f& hook, float minDistance, float maxDistance, float spring, float damper);
    // A spring and damper between a point of each body (the world anchor, where they stand now;
    // the world for -1), pulling the two points together along the line between them with forces
    // applied before each step; the two take no collision with each other.
    void AddSpringBetween(int body, int other, const Vector3f& anchor, float spring, float damper);
    // Slides the body along world x only, its position along x driven to the target from where it
    // stands now.
    void AddSlider(int body, float target, float spring, float damper);
    // Slides the body along world x only, its motor driving it at the speed with at most the force.
    void AddSlideMotor(int body, float speed, float force);
    // A new target for a slider, by the order they were added.
    void SetSliderTarget(int slider, float target);
    // Each joint asks the solver for the sweeps (iterations) that the kit scene's joint in its
    // place, by the order both were added, asked for in the scene's last step: the library then
    // sweeps every joint as often as the kit did. False, leaving them as they were, where the
    // scene is not on Bullet or does not hold as many joints.
    bool FollowSweeps(KitScene& scene);
    // The sweeps the joint, by the order they were added, asks for; -1 for the world's.
    int GetJointSweeps(int joint) const;
    // A wheel of the library's raycast vehicle (btRaycastVehicle) under the body, whose car is
    // made with its first wheel: at the point in the body's frame, its ray cast down the body's -y
    // as far as the travel and the radius reach; its spring and damper pushing on the compression
    // of the travel, driven by the force along the ground and steered by the angle (radians)
    // about the body's y.
    void AddRaycastWheel(int body, const Vector3f& point, float radius, float travel, float spring, float damper, float driveForce, float steer);
    // The library's own joints between two boxes, as a new user of it joins bodies: a weld
    // (btFixedConstraint) holding their pose at the moment, a ball joint (btPoint2PointConstraint)
    // and a hinge (btHingeConstraint) about the world axis, at the world anchor; and a limb's joint
    // (btGeneric6DofSpring2Constraint) twisting about the twist axis within the twist limits and
    // swinging about the swing axis, and the third axis, within their limits (radians; a swing
    // limit of a half turn or more leaves that swing free).
    void AddWeld(int body, int other, const Vector3f& anchor);
    void AddBall(int body, int other, const Vector3f& anchor);
    void AddFreeHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis);
    // The library's hinge as above, turning within the limits (radians) either way of where the
    // bodies stand now.
    void AddLimitedHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis, float low, float high);
    void AddLimb(int body, int other, const Vector3f& anchor, const Vector3f& twistAxis, const Vector3f& swingAxis, float lowTwist,
        float highTwist, float swing1, float swing2);
    // A ragdoll's joint of the library (btConeTwistConstraint): the twist about the twist axis within
    // the span either way, the twist axis swinging within the cone of the two swing limits.
    void AddCone(int body, int other, const Vector3f& anchor, const Vector3f& twistAxis, const Vector3f& swingAxis, float twistSpan, float swing1,
        float swing2);

    // A box's motion and settings, as a script sets them.
    void SetVelocity(int box, const Vector3f& velocity);
    void SetAngularVelocity(int box, const Vector3f& velocity);
    void SetDamping(int box, float linear, float angular);
    void SetUseGravity(int box, bool gravity);
    // The speeds below which the body may sleep, as the library takes them.
    void SetSleepSpeeds(int box, float speed, float spin);
    // Whether the body turns at all (the library's angular factor).
    void SetTurning(int box, bool turning);
    // A torque on the box through the next step, or the torque that turns it at the angular
    // acceleration.
    void AddTorque(int box, const Vector3f& torque);
    void AddAngularAcceleration(int box, const Vector3f& acceleration);
    // The library's continuous collision for the body: swept with a ball of the radius over a step
    // that carries it farther than the threshold.
    void SetSweep(int box, float threshold, float radius);
    // Puts the box somewhere new, moving as it was, as a script puts a body.
    void SetPose(int box, const Vector3f& position, const Quaternionf& rotation);
    // Moves a kinematic box to the pose over the next step, by the library's own kinematic path:
    // it keeps where the box stood at the last step, and the step takes the way from there as
    // the box's velocity and spin.
    void MovePose(int box, const Vector3f& position, const Quaternionf& rotation);

    // One library step of dt.
    void Step(float dt);
    // Whether the segment meets a box, found as the library finds the closest hit.
    bool RayTest(const Vector3f& from, const Vector3f& to) const;
    Vector3f GetPosition(int box) const;
    Quaternionf GetRotation(int box) const;
    Vector3f GetVelocity(int box) const;
    Vector3f GetAngularVelocity(int box) const;
    bool IsSleeping(int box) const;
    int GetBoxCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
