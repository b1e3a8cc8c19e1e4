/*
 * Builds one physics scene in two worlds, on the engine's components over its Bullet kit and on
 * the Bullet library alone, and tests the first against fixed limits and against the second. A
 * row's build function sees only the shared SceneWorld interface; it adds bodies, joints and
 * checks, and RunScene then steps the world and keeps one figure for each check. CheckScene runs
 * the row in both worlds and compares the figures by index, so a build has to add the same checks
 * in the same order whichever world it gets. Bodies go by an integer index, which has to mean the
 * same body in the shared shape records and in the world's own store. Anchors, axes and sizes are
 * given in body space, full size and degrees, and each world turns them into what its side takes.
 */
#include "Tests/Dynamics/Support/SceneWorlds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Tests/Dynamics/Support/BusyNeighbour.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

const char* const kSceneJointNames[] = {"ball", "hinge", "fixed", "configurable hinge"};

// Half the extents of the shape along its own axes, about the body's origin and before any
// rotation. The box corners in Farthest, the clamping in DistanceTo and the box moments in Inertia
// are all built on it.
Vector3f HalfSize(const SceneShape& shape)
{
    switch (shape.kind)
    {
        case SceneShape::kSphere:
            return Vector3f(shape.radius, shape.radius, shape.radius);
        case SceneShape::kCapsule:
        {
            Vector3f half(shape.radius, shape.radius, shape.radius);
            // The length is the straight part only, so the round end adds a radius on top: radius
            // 0.5 and length 1 along y give halves of (0.5, 1, 0.5).
            half[shape.axis] += 0.5f * shape.length;
            return half;
        }
        case SceneShape::kTwoBoxes:
            // The size is that of one box, and two of them stand side by side along x, meeting at
            // the origin. The pair therefore reaches a whole size.x each way: boxes of 1 x 1 x 1
            // give (1, 0.5, 0.5).
            return Vector3f(shape.size.x, 0.5f * shape.size.y, 0.5f * shape.size.z);
        case SceneShape::kBox:
            break;
    }
    return shape.size * 0.5f;
}

namespace
{
// The component is dereferenced unchecked, so the body has to sit on an object with a Transform.
Transform& TransformOf(const Rigidbody& body) { return *body.QueryComponent<Transform>(); }

SoftJointLimit SceneLimit(float degrees)
{
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}


// The library's damping for a component's drag: the engine takes a drag d off a body's speed as
// 1 / (1 + d dt) each step, the library as (1 - damping)^dt, its damping held to 1 at most.
float LibraryDamping(float drag) { return 1.0f - std::pow(1.0f / (1.0f + drag * kSceneStep), 1.0f / kSceneStep); }
}

// The world a row builds in

int SceneWorld::Box(const std::string& name, const Vector3f& position, const Vector3f& size, float mass, bool gravity, const Quaternionf& rotation)
{
    // The kind is not set here, so this relies on a fresh SceneShape being a box.
    SceneShape shape;
    shape.size = size;
    return Body(name, position, shape, mass, gravity, rotation);
}

int SceneWorld::Capsule(const std::string& name, const Vector3f& position, float radius, float length, float mass, bool gravity)
{
    SceneShape shape;
    shape.kind = SceneShape::kCapsule;
    shape.radius = radius;
    shape.length = length;
    return Body(name, position, shape, mass, gravity);
}

int SceneWorld::Sphere(const std::string& name, const Vector3f& position, float radius, float mass, bool gravity)
{
    SceneShape shape;
    shape.kind = SceneShape::kSphere;
    shape.radius = radius;
    return Body(name, position, shape, mass, gravity);
}

int SceneWorld::Body(const std::string& name, const Vector3f& position, const SceneShape& shape, float mass, bool gravity, const Quaternionf& rotation)
{
    // The record is appended in step with the body, and the measuring methods look up m_Boxes with
    // the index MakeBody returns. MakeBody therefore has to hand out 0, 1, 2 and so on in the
    // order of these calls, counted together with the kinematic boxes.
    m_Boxes.push_back({shape, mass, gravity});
    return MakeBody(name, position, shape, mass, gravity, rotation);
}

int SceneWorld::KinematicBox(const std::string& name, const Vector3f& position, const Vector3f& size)
{
    SceneShape shape;
    shape.size = size;
    // The zero mass marks a body that is moved by hand: Energy and StepEnergy pass over it, since
    // the work done in moving it is not the scene's own.
    m_Boxes.push_back({shape, 0.0f, false});
    return MakeKinematicBox(name, position, size);
}

// How far the body reaches along a world direction, as the largest dot product of that direction
// with a point of the shape. The direction has to be of unit length, because the radius is added
// unscaled. A ball of radius 0.5 centred at y = 2, asked along (0, -1, 0), gives -2 + 0.5 = -1.5,
// so its lowest point is at y = 1.5.
float SceneWorld::Farthest(int box, const Vector3f& direction) const
{
    const SceneShape& shape = m_Boxes[size_t(box)].shape;
    if (shape.kind == SceneShape::kSphere)
        return Dot(Position(box), direction) + shape.radius;
    if (shape.kind == SceneShape::kCapsule)
    {
        Vector3f axis;
        axis[shape.axis] = 1.0f;
        // The end of the axis that leans along the direction counts, whichever it is, hence the
        // absolute value. With length 1 and radius 0.5, a capsule standing along the direction
        // reaches 0.5 + 0.5 = 1 past its centre, and one lying across it reaches 0.5.
        return Dot(Position(box), direction) + std::fabs(Dot(Direction(box, axis), direction)) * 0.5f * shape.length + shape.radius;
    }
    const Vector3f half = HalfSize(shape);
    float farthest = -kSceneInfinity;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three low bits of the counter pick the sign on x, y and z, so 0 to 7 visit each
        // corner once: corner 5, binary 101, is (+x, -y, +z).
        const Vector3f local((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y, (corner & 4) ? half.z : -half.z);
        farthest = std::max(farthest, Dot(Point(box, local), direction));
    }
    return farthest;
}

// Distance from a world point to the body's surface, zero for a point on or inside it. The point
// is taken into the body's frame, where the nearest point of the shape is found by clamping each
// coordinate: with halves of 0.5, a local point (2, 0, 0) clamps to (0.5, 0, 0) and is 1.5 away.
float SceneWorld::DistanceTo(int box, const Vector3f& point) const
{
    const SceneShape& shape = m_Boxes[size_t(box)].shape;
    const Vector3f local = Conjugate(Rotation(box)) * (point - Position(box));
    Vector3f nearest;
    float rounded = 0.0f;
    if (shape.kind == SceneShape::kSphere || shape.kind == SceneShape::kCapsule)
    {
        // The nearest point of the capsule's axis (a ball's centre), and the ball about it.
        const float reach = shape.kind == SceneShape::kCapsule ? 0.5f * shape.length : 0.0f;
        // Only the coordinate along the axis can slide. For a ball the reach is 0, so the nearest
        // point stays at the centre.
        nearest[shape.axis] = std::clamp(local[shape.axis], -reach, reach);
        rounded = shape.radius;
    }
    else
    {
        const Vector3f half = HalfSize(shape);
        nearest = Vector3f(std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y), std::clamp(local.z, -half.z, half.z));
    }
    // Inside the round part the difference goes negative, and it is held at zero to agree with the
    // boxes.
    return std::max(Magnitude(local - nearest) - rounded, 0.0f);
}

// The principal moments of inertia about the centre, along the body's own axes and not the
// world's, for a solid of even density. Callers have to bring the spin into the body's frame
// before using them.
Vector3f SceneWorld::Inertia(int box) const
{
    const SceneBody& body = m_Boxes[size_t(box)];
    const SceneShape& shape = body.shape;
    const float mass = body.mass;
    if (shape.kind == SceneShape::kSphere)
    {
        // Two fifths of m r squared: mass 10 and radius 0.5 give 1.
        const float moment = 0.4f * mass * shape.radius * shape.radius;
        return Vector3f(moment, moment, moment);
    }
    if (shape.kind == SceneShape::kCapsule)
    {
        // The straight part a cylinder, the ends a sphere split in two, of one density.
        const float r = shape.radius, length = shape.length, cylinder = length, ends = 4.0f / 3.0f * r;
        // Mass is shared out by volume, with the common factor of pi r squared left out of both
        // parts. For radius 0.5 and length 1 the parts are 1 and 0.667, so the cylinder takes 0.6
        // of the mass: 3 out of 5.
        const float cylinderMass = mass * cylinder / (cylinder + ends), endsMass = mass - cylinderMass;
        const float along = cylinderMass * r * r / 2.0f + endsMass * 2.0f * r * r / 5.0f;
        // The moment about a line through the middle, across the axis. Each half ball has its
        // centre of mass 3r/8 beyond the end of the straight part, and shifting it there by the
        // parallel axis rule leaves the terms in length squared and in length times radius.
        const float across = cylinderMass * (r * r / 4.0f + length * length / 12.0f)
            + endsMass * (2.0f * r * r / 5.0f + length * length / 4.0f + 3.0f * length * r / 8.0f);
        Vector3f moments(across, across, across);
        moments[shape.axis] = along;
        return moments;
    }
    // Two boxes side by side with equal mass make one box of twice the width, so they need no case
    // of their own. A mass of 12 and full sides of 1, 2 and 3 give moments of 13, 10 and 5.
    const Vector3f size = HalfSize(shape) * 2.0f;
    const float share = mass / 12.0f;
    return Vector3f(size.y * size.y + size.z * size.z, size.x * size.x + size.z * size.z, size.x * size.x + size.y * size.y) * share;
}

// Kinetic energy of motion and spin, plus height energy measured from the reference height, summed
// over the bodies that have mass. The reference shifts the sum by a constant only, which matters
// where the result is used as a divisor.
float SceneWorld::Energy(float reference) const
{
    float sum = 0.0f;
    for (int box = 0; box < BoxCount(); ++box)
    {
        if (Mass(box) <= 0.0f)
            continue;
        const Vector3f v = Velocity(box);
        // The moments hold along the body's axes, so the spin is turned into that frame before its
        // components are squared.
        const Vector3f w = Conjugate(Rotation(box)) * AngularVelocity(box);
        const Vector3f inertia = Inertia(box);
        sum += 0.5f * Mass(box) * Dot(v, v) + 0.5f * (inertia.x * w.x * w.x + inertia.y * w.y * w.y + inertia.z * w.z * w.z);
        // A body without gravity gains no speed by falling, so counting its height would show
        // energy appearing or vanishing as it moves.
        if (m_Boxes[size_t(box)].gravity)
            sum += Mass(box) * kSceneGravity * (Position(box).y - reference);
    }
    return sum;
}

// Energy with half a step of gravity's work added, a sum that stays constant in free fall when
// each step changes the speed first and then moves by the new speed. Take mass 1, gravity 10 and a
// step of 0.1 from rest: speed 1 and a drop of 0.1 give 0.5 - 1 = -0.5, and the added 0.5 x 0.1 x
// 10 x 1 = 0.5 brings it back to 0. Plain Energy would show a loss at each such step.
float SceneWorld::StepEnergy(float reference) const
{
    float work = 0.0f;
    for (int box = 0; box < BoxCount(); ++box)
    {
        if (Mass(box) > 0.0f && m_Boxes[size_t(box)].gravity)
            work += Mass(box) * kSceneGravity * -Velocity(box).y;
    }
    return Energy(reference) + 0.5f * kSceneStep * work;
}

// The spin goes into the body's frame to be scaled by the moments, and the result is turned back,
// so values from different steps can be compared in world axes while the body tumbles.
Vector3f SceneWorld::AngularMomentum(int box) const
{
    const Vector3f w = Conjugate(Rotation(box)) * AngularVelocity(box);
    return Rotation(box) * Scale(Inertia(box), w);
}

float SceneWorld::Fastest() const
{
    float most = 0.0f;
    for (int box = 0; box < BoxCount(); ++box)
        most = std::max(most, Magnitude(Velocity(box)));
    return most;
}

// The budget is shared and read again at each reading, so a script can raise it while the scene
// runs as it puts energy in. Like the other checks made here, this one keeps a pointer to the
// world and can be read only while that world lives.
SceneCheck SceneWorld::EnergyCheck(float reference, std::shared_ptr<float> budget, float tolerance, float slack)
{
    return {"energy above what was put in", kNeverAbove, tolerance, slack, [this, reference, budget] { return Energy(reference) - *budget; }};
}

SceneCheck SceneWorld::StepEnergyCheck(float reference, float tolerance, float slack)
{
    // The start is taken when the check is made, so the bodies have to be in place with their
    // opening speeds set by then.
    const float start = StepEnergy(reference);
    return {"energy a step keeps, above the start", kNeverAbove, tolerance, slack, [this, reference, start] { return StepEnergy(reference) - start; }};
}

SceneCheck SceneWorld::KeptEnergyCheck(float share)
{
    // The start is also the divisor, so the scene must have energy about height zero at this
    // point. A slack of -1 turns off the comparison with the library's figure in CheckScene,
    // leaving only the limit.
    const float start = Energy(0.0f);
    return {"energy off its start, as a share", kNeverAbove, share, -1.0f, [this, start] { return std::fabs(Energy(0.0f) - start) / start; }};
}

SceneCheck SceneWorld::KeptMomentumCheck(int body, float share)
{
    // The body has to be spinning already, since the change is divided by the size of this first
    // value.
    const Vector3f start = AngularMomentum(body);
    return {"angular momentum off its start, as a share", kNeverAbove, share, -1.0f,
        [this, body, start] { return Magnitude(AngularMomentum(body) - start) / Magnitude(start); }};
}

// Follows the deepest of the listed bodies, so one body sinking is enough to move the figure. An
// empty list reads as minus infinity.
SceneCheck SceneWorld::DepthCheck(const std::string& what, std::vector<int> boxes, SceneCheckKind kind, float limit, float slack)
{
    SceneCheck check = {what, kind, limit, slack, [this, boxes] {
                            float deepest = -kSceneInfinity;
                            for (int box : boxes)
                                deepest = std::max(deepest, Depth(box));
                            return deepest;
                        }};
    // Contacts may rest this deep in this world, so CheckScene takes it off before it compares
    // depths. The two worlds can have different skins, and each check carries its own.
    check.none = SkinWidth();
    return check;
}

// The scene on the components

EngineSceneWorld::EngineSceneWorld(const SceneSettings& settings)
    : m_Physics(new ScopedPhysics(&CreateBulletSDK)), m_Time(new ScopedPhysicsTime(kSceneStep)), m_Material(nullptr), m_Busy(settings.busy)
{
    // The manager is set up here, before the row's build adds any collider or joint to the world.
    m_Physics->Manager().SetSolverIterationCount(settings.sweeps);
    // A negative width keeps the manager's own value.
    if (settings.skinWidth >= 0.0f)
        m_Physics->Manager().SetMinPenetrationForPenalty(settings.skinWidth);
    // The material is made only for a row that departs from the defaults; otherwise the manager's
    // default material reference is left alone.
    if (settings.friction != kDefaultFriction || settings.bounce != 0.0f)
    {
        m_Material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
        m_Material->Reset();
        m_Material->SetDynamicFriction(settings.friction);
        m_Material->SetStaticFriction(settings.friction);
        m_Material->SetBouncyness(settings.bounce);
        m_Physics->Manager().SetDefaultMaterialReference(m_Material);
    }
}

EngineSceneWorld::~EngineSceneWorld()
{
    // This world made the material, so it destroys it. The destructor's body runs before the
    // members are torn down, so the physics scope still stands at this point.
    if (m_Material != nullptr)
        DestroyObject(m_Material);
}

void EngineSceneWorld::MoveKinematic(int box, const Vector3f& position) { m_Bodies[size_t(box)]->MovePosition(position); }

void EngineSceneWorld::MoveKinematicPose(int box, const Vector3f& position, const Quaternionf& rotation)
{
    Rigidbody& body = *m_Bodies[size_t(box)];
    body.MoveRotation(rotation);
    body.MovePosition(position);
}

// Writes the pose straight to the transform instead of asking the body to move there, so the body
// jumps. The last argument only makes a difference in the library's world.
void EngineSceneWorld::PutKinematic(int box, const Vector3f& position, const Quaternionf& rotation, bool)
{
    Transform& transform = TransformOf(*m_Bodies[size_t(box)]);
    transform.SetRotation(rotation);
    transform.SetPosition(position);
}

// A collider with no Rigidbody, which keeps it still. It is not added to m_Bodies and so has no
// index by which a row could move or measure it.
void EngineSceneWorld::StaticBox(const std::string& name, const Vector3f& position, const Vector3f& size, const Quaternionf& rotation)
{
    Transform* transform = m_Physics->NewTransform(name, position);
    transform->SetRotation(rotation);
    AddComponentTo<BoxCollider>(*transform)->SetSize(size);
}

void EngineSceneWorld::TriggerBox(const std::string& name, const Vector3f& position, const Vector3f& size)
{
    Transform* transform = m_Physics->NewTransform(name, position);
    BoxCollider* trigger = AddComponentTo<BoxCollider>(*transform);
    trigger->SetSize(size);
    trigger->SetIsTrigger(true);
}

namespace
{
// Makes a joint with its default settings that belongs to no object yet, so the caller can set it
// up before Attach adds it to a body.
template <class T>
T* NewJoint()
{
    T* joint = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    joint->Reset();
    return joint;
}
}

// Anchor and axis are in the frame of the first body. A negative connected index ties that body to
// the world, and any kind that is not tested for by name becomes a ball.
void EngineSceneWorld::Join(SceneJointKind kind, int body, int connected, const Vector3f& anchor, const Vector3f& axis)
{
    if (kind == kSceneHinge)
        Attach(body, *NewJoint<Halvo::HingeJoint>(), connected, anchor, axis);
    else if (kind == kSceneWeld)
        Attach(body, *NewJoint<Halvo::FixedJoint>(), connected, anchor, axis);
    else
    {
        Halvo::ConfigurableJoint* joint = NewJoint<Halvo::ConfigurableJoint>();
        joint->SetXMotion(0);
        joint->SetYMotion(0);
        joint->SetZMotion(0);
        // Both remaining kinds hold the three positions and leave the turn about the axis free.
        // They differ in the other two angles: the hinge holds them with 0, the ball leaves them
        // free with 2.
        const int swings = kind == kSceneConfigurableHinge ? 0 : 2;
        joint->SetAngularXMotion(2);
        joint->SetAngularYMotion(swings);
        joint->SetAngularZMotion(swings);
        Attach(body, *joint, connected, anchor, axis);
    }
}

void EngineSceneWorld::JoinMotor(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float degrees, float force)
{
    Halvo::HingeJoint* hinge = NewJoint<Halvo::HingeJoint>();
    JointMotor motor;
    motor.targetVelocity = degrees;
    motor.force = force;
    // The motor is set before Attach for the same reason as the anchor: the first kit joint is
    // then built with it in place.
    hinge->SetMotor(motor);
    hinge->SetUseMotor(true);
    Attach(body, *hinge, connected, anchor, axis);
}

void EngineSceneWorld::JoinSpringHinge(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float spring, float damper,
    float targetDegrees)
{
    Halvo::HingeJoint* hinge = NewJoint<Halvo::HingeJoint>();
    JointSpring pull;
    pull.spring = spring;
    pull.damper = damper;
    pull.targetPosition = targetDegrees;
    hinge->SetSpring(pull);
    hinge->SetUseSpring(true);
    Attach(body, *hinge, connected, anchor, axis);
}

void EngineSceneWorld::JoinSpring(int body, int connected, const Vector3f& anchor, float minDistance, float maxDistance, float spring, float damper)
{
    Halvo::SpringJoint* joint = NewJoint<Halvo::SpringJoint>();
    joint->SetMinDistance(minDistance);
    joint->SetMaxDistance(maxDistance);
    joint->SetSpring(spring);
    joint->SetDamper(damper);
    Attach(body, *joint, connected, anchor, Vector3f(1, 0, 0));
}

void EngineSceneWorld::JoinSlideMotor(int body, float speed, float force)
{
    Halvo::ConfigurableJoint* slider = NewJoint<Halvo::ConfigurableJoint>();
    SlideAlongAxisOnly(*slider);
    slider->SetXDrive(MakeJointDrive(2, 0.0f, 0.0f, force));
    slider->SetTargetVelocity(Vector3f(speed, 0, 0));
    // The index -1 leaves the joint without a connected body, so the slide runs along x against
    // the world.
    Attach(body, *slider, -1, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
}

void EngineSceneWorld::JoinLimb(int body, int connected, const Vector3f& anchor, const Vector3f& axis, const Vector3f& swingAxis, float lowTwist,
    float highTwist, float swing1, float swing2)
{
    Halvo::CharacterJoint* joint = NewJoint<Halvo::CharacterJoint>();
    joint->SetSwingAxis(swingAxis);
    joint->SetLowTwistLimit(SceneLimit(lowTwist));
    joint->SetHighTwistLimit(SceneLimit(highTwist));
    joint->SetSwing1Limit(SceneLimit(swing1));
    joint->SetSwing2Limit(SceneLimit(swing2));
    Attach(body, *joint, connected, anchor, axis);
}

void EngineSceneWorld::Attach(int body, Halvo::Joint& joint, int connected, const Vector3f& anchor, const Vector3f& axis)
{
    Transform& transform = TransformOf(*m_Bodies[size_t(body)]);
    // Set up before it joins, so that its first kit joint is framed where the body stands.
    joint.SetAnchor(anchor);
    joint.SetAxis(axis);
    // The object is switched off while the joint is added, so that the joint has its connected
    // body by the time it comes to life. Added to an active object, it could first be made against
    // the world and then have to be made again.
    transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    transform.GetGameObject().AddComponent(&joint);
    // A negative index means the world, and the joint is then left without a connected body.
    if (connected >= 0)
        joint.SetConnectedBody(m_Bodies[size_t(connected)]);
    transform.GetGameObject().Activate();
}

void EngineSceneWorld::SetVelocity(int box, const Vector3f& velocity) { m_Bodies[size_t(box)]->SetVelocity(velocity); }
void EngineSceneWorld::SetAngularVelocity(int box, const Vector3f& velocity) { m_Bodies[size_t(box)]->SetAngularVelocity(velocity); }
void EngineSceneWorld::SetMaxAngularVelocity(int box, float limit) { m_Bodies[size_t(box)]->SetMaxAngularVelocity(limit); }
void EngineSceneWorld::SetDrag(int box, float linear, float angular)
{
    m_Bodies[size_t(box)]->SetDrag(linear);
    m_Bodies[size_t(box)]->SetAngularDrag(angular);
}
void EngineSceneWorld::SetPosition(int box, const Vector3f& position) { m_Bodies[size_t(box)]->SetPosition(position); }
void EngineSceneWorld::SetRotation(int box, const Quaternionf& rotation) { m_Bodies[size_t(box)]->SetRotation(rotation); }
void EngineSceneWorld::SetSleepSpeeds(int box, float speed, float spin)
{
    m_Bodies[size_t(box)]->SetSleepVelocity(speed);
    m_Bodies[size_t(box)]->SetSleepAngularVelocity(spin);
}
void EngineSceneWorld::SetSolverSweeps(int box, int sweeps) { m_Bodies[size_t(box)]->SetSolverIterationCount(sweeps); }
void EngineSceneWorld::SetFreezeRotation(int box, bool frozen) { m_Bodies[size_t(box)]->SetFreezeRotation(frozen); }

void EngineSceneWorld::Step()
{
    // Built after the row's scene, the neighbour's script runs before every step.
    if (m_Busy && m_Neighbour == nullptr)
        m_Neighbour.reset(new BusyNeighbour(Vector3f(100, 0, 0)));
    // The neighbour is driven with the number of steps already done, so its first drive gets 0. It
    // stands at x = 100, apart from the row, as CheckScene expects the row to end the same with
    // and without it.
    if (m_Neighbour != nullptr)
        m_Neighbour->Drive(m_Steps);
    m_Physics->Manager().FixedUpdate();
    ++m_Steps;
}

float EngineSceneWorld::SkinWidth() const { return m_Physics->Manager().GetMinPenetrationForPenalty(); }

Vector3f EngineSceneWorld::Position(int box) const { return TransformOf(*m_Bodies[size_t(box)]).GetPosition(); }
Quaternionf EngineSceneWorld::Rotation(int box) const { return TransformOf(*m_Bodies[size_t(box)]).GetRotation(); }
Vector3f EngineSceneWorld::Velocity(int box) const { return m_Bodies[size_t(box)]->GetVelocity(); }
Vector3f EngineSceneWorld::AngularVelocity(int box) const { return m_Bodies[size_t(box)]->GetAngularVelocity(); }
bool EngineSceneWorld::Sleeping(int box) const { return m_Bodies[size_t(box)]->IsSleeping(); }

// A plain box comes from the support code with its collider; the other shapes start as a bare body
// and get theirs here. The index returned is the place in m_Bodies, which has to match the record
// SceneWorld has just added.
int EngineSceneWorld::MakeBody(const std::string& name, const Vector3f& position, const SceneShape& shape, float mass, bool gravity,
    const Quaternionf& rotation)
{
    Rigidbody* body = nullptr;
    if (shape.kind == SceneShape::kBox)
        body = m_Physics->NewBoxBody(name, position, shape.size, rotation);
    else
    {
        body = m_Physics->NewBody(name, position);
        Transform& transform = TransformOf(*body);
        transform.SetRotation(rotation);
        if (shape.kind == SceneShape::kSphere)
            AddComponentTo<SphereCollider>(transform)->SetRadius(shape.radius);
        else if (shape.kind == SceneShape::kCapsule)
        {
            CapsuleCollider* capsule = AddComponentTo<CapsuleCollider>(transform);
            capsule->SetDirection(shape.axis);
            capsule->SetRadius(shape.radius);
            // The collider's height runs from tip to tip while the scene's length is the straight
            // part alone: length 1 and radius 0.5 give a height of 2.
            capsule->SetHeight(shape.length + 2.0f * shape.radius);
        }
        else
        {
            // Two colliders on one body, each half a width off the origin, so they touch there. A
            // width of 1 puts the centres at -0.5 and 0.5 and the pair spans -1 to 1, as HalfSize
            // has it.
            for (float side : {-0.5f, 0.5f})
            {
                BoxCollider* box = AddComponentTo<BoxCollider>(transform);
                box->SetSize(shape.size);
                box->SetCenter(Vector3f(side * shape.size.x, 0, 0));
            }
        }
    }
    // Mass comes after the colliders, once the whole shape is on the body.
    body->SetMass(mass);
    body->SetUseGravity(gravity);
    m_Bodies.push_back(body);
    return int(m_Bodies.size()) - 1;
}

int EngineSceneWorld::MakeKinematicBox(const std::string& name, const Vector3f& position, const Vector3f& size)
{
    Rigidbody* body = m_Physics->NewBoxBody(name, position, size);
    body->SetIsKinematic(true);
    m_Bodies.push_back(body);
    return int(m_Bodies.size()) - 1;
}

// The scene on the library alone

BulletReferenceWorld::Settings LibrarySceneWorld::Made(const SceneSettings& scene, const LibrarySceneSettings& library)
{
    BulletReferenceWorld::Settings settings = BulletReferenceWorld::LibraryDefaults(scene.friction, scene.sweeps);
    settings.restitution = scene.bounce;
    if (library.slop >= 0.0f)
        settings.linearSlop = library.slop;
    settings.keepAwake = library.awake;
    if (library.managerSleep)
    {
        settings.sleepSpeed = kManagerSleepSpeed;
        settings.sleepSpin = kManagerSleepSpin;
    }
    return settings;
}

// The world is built from m_Settings, so that member has to stay declared ahead of m_World;
// members are initialised in the order of declaration, not of this list.
LibrarySceneWorld::LibrarySceneWorld(const SceneSettings& scene, const LibrarySceneSettings& library)
    : m_Settings(Made(scene, library)), m_World(m_Settings), m_Sweeps(library.sweeps)
{
}

void LibrarySceneWorld::MoveKinematic(int box, const Vector3f& position) { m_World.MoveKinematic(box, position); }

void LibrarySceneWorld::MoveKinematicPose(int box, const Vector3f& position, const Quaternionf& rotation)
{
    m_World.MovePose(box, position, rotation);
}

// With the flag off this is the same call as MoveKinematicPose, a move to the pose and not a jump.
void LibrarySceneWorld::PutKinematic(int box, const Vector3f& position, const Quaternionf& rotation, bool libraryTeleports)
{
    if (libraryTeleports)
        m_World.SetPose(box, position, rotation);
    else
        m_World.MovePose(box, position, rotation);
}

void LibrarySceneWorld::StaticBox(const std::string&, const Vector3f& position, const Vector3f& size, const Quaternionf& rotation)
{
    // Scene sizes are full sides and the library's world takes half of them, here and for the
    // other boxes.
    m_World.AddStaticBox(position, size * 0.5f, rotation);
}

void LibrarySceneWorld::TriggerBox(const std::string&, const Vector3f& position, const Vector3f& size) { m_World.AddTrigger(position, size * 0.5f); }

void LibrarySceneWorld::Join(SceneJointKind kind, int body, int connected, const Vector3f& anchor, const Vector3f& axis)
{
    // The library's world takes joints in world space, so anchor and axis go through the body's
    // present pose. The body has to stand where the joint is meant to be made: at (0, 2, 0)
    // unturned, an anchor of (0, 0.5, 0) becomes (0, 2.5, 0).
    const Vector3f at = Point(body, anchor);
    if (kind == kSceneHinge)
        m_World.AddFreeHinge(body, connected, at, Direction(body, axis));
    else if (kind == kSceneConfigurableHinge)
        // The library's six-degree joint with its angles locked but the one about the axis, which
        // its low stop above its high one leaves free.
        m_World.AddHinge(body, connected, at, Direction(body, axis), 1.0f, -1.0f, 0.0f, 0.0f);
    else if (kind == kSceneWeld)
        m_World.AddWeld(body, connected, at);
    else
        m_World.AddBall(body, connected, at);
}

// Angles are divided by the degrees in a radian on the way in, so a target of 180 degrees a second
// becomes about 3.14 radians a second.
void LibrarySceneWorld::JoinMotor(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float degrees, float force)
{
    // No stops: the library's low stop above its high one leaves the angle free.
    m_World.AddHinge(body, connected, Point(body, anchor), Direction(body, axis), 1.0f, -1.0f, degrees / kSceneDegrees, force);
}

void LibrarySceneWorld::JoinSpringHinge(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float spring, float damper,
    float targetDegrees)
{
    m_World.AddSpringHinge(body, connected, Point(body, anchor), Direction(body, axis), spring, damper, targetDegrees / kSceneDegrees);
}

void LibrarySceneWorld::JoinSpring(int body, int connected, const Vector3f& anchor, float minDistance, float maxDistance, float spring, float damper)
{
    // The distance range is passed on only for a spring to the world; the call for a spring
    // between two bodies takes no range.
    if (connected < 0)
        m_World.AddSpring(body, Point(body, anchor), minDistance, maxDistance, spring, damper);
    else
        m_World.AddSpringBetween(body, connected, Point(body, anchor), spring, damper);
}

void LibrarySceneWorld::JoinSlideMotor(int body, float speed, float force) { m_World.AddSlideMotor(body, speed, force); }

void LibrarySceneWorld::JoinLimb(int body, int connected, const Vector3f& anchor, const Vector3f& axis, const Vector3f& swingAxis, float lowTwist,
    float highTwist, float swing1, float swing2)
{
    // The twist and swing axes are both turned to world space by the same body, and the four
    // limits go over in radians.
    m_World.AddLimb(body, connected, Point(body, anchor), Direction(body, axis), Direction(body, swingAxis), lowTwist / kSceneDegrees,
        highTwist / kSceneDegrees, swing1 / kSceneDegrees, swing2 / kSceneDegrees);
}

void LibrarySceneWorld::SetVelocity(int box, const Vector3f& velocity) { m_World.SetVelocity(box, velocity); }
void LibrarySceneWorld::SetAngularVelocity(int box, const Vector3f& velocity) { m_World.SetAngularVelocity(box, velocity); }
// Were the step 0.02, a drag of 0.05 would become 1 - (1 / 1.001)^50, about 0.0488. No drag gives
// no damping.
void LibrarySceneWorld::SetDrag(int box, float linear, float angular) { m_World.SetDamping(box, LibraryDamping(linear), LibraryDamping(angular)); }
// The library's world sets a whole pose at once, so the half that is not being changed is read
// back and passed in again. SetRotation does the same with the position.
void LibrarySceneWorld::SetPosition(int box, const Vector3f& position) { m_World.SetPose(box, position, Rotation(box)); }
void LibrarySceneWorld::SetRotation(int box, const Quaternionf& rotation) { m_World.SetPose(box, Position(box), rotation); }
void LibrarySceneWorld::SetSleepSpeeds(int box, float speed, float spin) { m_World.SetSleepSpeeds(box, speed, spin); }
// The sense is turned round: the library's world is told whether the body may turn, not whether it
// is frozen.
void LibrarySceneWorld::SetFreezeRotation(int box, bool frozen) { m_World.SetTurning(box, !frozen); }
void LibrarySceneWorld::Step() { m_World.Step(kSceneStep); }
float LibrarySceneWorld::SkinWidth() const { return m_Settings.linearSlop; }

Vector3f LibrarySceneWorld::Position(int box) const { return m_World.GetPosition(box); }
Quaternionf LibrarySceneWorld::Rotation(int box) const { return m_World.GetRotation(box); }
Vector3f LibrarySceneWorld::Velocity(int box) const { return m_World.GetVelocity(box); }
Vector3f LibrarySceneWorld::AngularVelocity(int box) const { return m_World.GetAngularVelocity(box); }
bool LibrarySceneWorld::Sleeping(int box) const { return m_World.IsSleeping(box); }

int LibrarySceneWorld::MakeBody(const std::string&, const Vector3f& position, const SceneShape& shape, float mass, bool gravity,
    const Quaternionf& rotation)
{
    int body = -1;
    // The radius of the largest ball that fits inside the shape, or inside one of the two boxes: a
    // plate of 2 x 0.1 x 2 gives 0.05. It is used only when the row asks for sweeps.
    float inner = 0.0f;
    switch (shape.kind)
    {
        case SceneShape::kSphere:
            body = m_World.AddSphere(position, shape.radius, mass, rotation);
            inner = shape.radius;
            break;
        case SceneShape::kCapsule:
            body = m_World.AddCapsule(position, shape.radius, shape.length, mass, shape.axis, rotation);
            inner = shape.radius;
            break;
        case SceneShape::kTwoBoxes:
            body = m_World.AddTwoBoxes(position, shape.size * 0.5f, mass, rotation);
            inner = 0.5f * std::min(shape.size.x, std::min(shape.size.y, shape.size.z));
            break;
        case SceneShape::kBox:
            body = m_World.AddBody(position, shape.size * 0.5f, mass, rotation);
            inner = 0.5f * std::min(shape.size.x, std::min(shape.size.y, shape.size.z));
            break;
    }
    m_World.SetUseGravity(body, gravity);
    // New bodies start with no damping on their motion and with what a drag of 0.05 amounts to on
    // their spin. A later SetDrag replaces both.
    m_World.SetDamping(body, 0.0f, LibraryDamping(0.05f));
    if (m_Sweeps)
        m_World.SetSweep(body, inner, inner);
    return body;
}

int LibrarySceneWorld::MakeKinematicBox(const std::string&, const Vector3f& position, const Vector3f& size)
{
    return m_World.AddKinematicBox(position, size * 0.5f);
}

// Rows and their runs

void PrintTo(const SceneRow& row, std::ostream* out) { *out << row.name; }

// The angle of the rotation, from 0 to 180 degrees. A quaternion and its negative are the same
// rotation, so the sign of w is dropped; without that a tiny turn could read as nearly 360. A
// quarter turn about y has y and w both at 0.707, giving 2 x 45 = 90.
float TurnDegrees(const Quaternionf& q) { return 2.0f * std::atan2(Magnitude(Vector3f(q.x, q.y, q.z)), std::fabs(q.w)) * kSceneDegrees; }

// Works for vectors of any nonzero length, since both arguments grow by the same factor, and
// unlike an arc cosine it stays accurate near 0 and 180 degrees.
float AngleBetween(const Vector3f& a, const Vector3f& b) { return std::atan2(Magnitude(Cross(a, b)), Dot(a, b)) * kSceneDegrees; }

SceneSettings EngineSettingsFor(const SceneRow& row, bool busy)
{
    SceneSettings settings;
    settings.friction = row.friction;
    settings.bounce = row.bounce;
    settings.sweeps = row.sweeps;
    settings.busy = busy;
    return settings;
}

LibrarySceneSettings LibrarySettingsFor(const SceneRow& row)
{
    LibrarySceneSettings settings;
    // The -1 makes Made keep the library's own slop.
    settings.slop = row.librarySkin ? kManagerSkinWidth : -1.0f;
    settings.awake = row.libraryAwake;
    settings.managerSleep = row.librarySleepsAsOurs;
    settings.sweeps = row.librarySweeps;
    return settings;
}

// Builds the row in the given world, runs its steps, and returns one figure for each check and the
// final pose of each body. The checks are copied out on request, but their read functions still
// point at the world, so once it is gone only their texts and numbers may be used.
SceneRun RunScene(const SceneRow& row, SceneWorld& world, std::vector<SceneCheck>* checks)
{
    SceneScript scene;
    row.build(world, scene);
    // A check whose first step lies beyond the run is never read and stays at minus infinity,
    // which fails a check that must reach its limit and passes the others.
    std::vector<float> seen(scene.checks.size(), -kSceneInfinity);
    for (int step = 0; step < row.steps; ++step)
    {
        // The script acts before the step and again after it, and the checks are read last, so
        // they see whatever afterStep has changed.
        if (scene.beforeStep)
            scene.beforeStep(step);
        world.Step();
        if (scene.afterStep)
            scene.afterStep(step);
        for (size_t i = 0; i < scene.checks.size(); ++i)
        {
            const SceneCheck& c = scene.checks[i];
            if (step < c.from)
                continue;
            float value = c.read();
            // A value that is no number never reaches a limit and always breaks one.
            if (std::isnan(value))
                value = c.kind == kReaches ? -kSceneInfinity : kSceneInfinity;
            // A check on the end is overwritten each time and keeps the last step's value. The
            // other kinds keep the largest value so far, be it the worst excess or the best reach.
            seen[i] = c.kind == kEndsAtMost ? value : std::max(seen[i], value);
        }
    }
    SceneRun run;
    run.values = seen;
    for (int box = 0; box < world.BoxCount(); ++box)
    {
        const Vector3f p = world.Position(box);
        const Quaternionf q = world.Rotation(box);
        // Seven numbers for each body, in index order, so two runs can be compared as plain lists.
        run.poses.insert(run.poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    if (checks != nullptr)
        *checks = scene.checks;
    return run;
}

// Runs the row on the engine, a second time beside a busy neighbour if the row asks for it, then
// on the library, and holds the engine's figures to both. The library's run is only a yardstick:
// it cannot fail by its own figures.
void CheckScene(const SceneRow& row)
{
    std::vector<SceneCheck> checks, libraryChecks;
    std::vector<SceneRun> runs;
    SceneRun library;
    // Run 0 is the row by itself and run 1 the one beside the neighbour. Each has a fresh world
    // and log, which go before the next run begins.
    for (int busy = 0; busy < (row.besideBusy ? 2 : 1); ++busy)
    {
        LogCapture log;
        EngineSceneWorld world(EngineSettingsFor(row, busy == 1));
        runs.push_back(RunScene(row, world, &checks));
        // One message logged during the build or the run is enough to fail the row.
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    }
    {
        LibrarySceneWorld world(EngineSettingsFor(row), LibrarySettingsFor(row));
        library = RunScene(row, world, &libraryChecks);
    }
    if (runs.size() > 1)
    {
        // Compared exactly, with no tolerance: the neighbour must not change the row even in the
        // last digit. A pose that is not a number also fails, as it equals nothing.
        EXPECT_EQ(runs[1].poses, runs[0].poses) << "where the bodies end beside a busy neighbour";
    }
    for (size_t i = 0; i < checks.size(); ++i)
    {
        const SceneCheck& c = checks[i];
        const float raw = library.values[i];
        // Only marks the printed line when the library itself misses the limit; it fails nothing.
        const bool rawPast = c.kind == kReaches ? raw < c.limit : raw > c.limit;
        if (runs.size() > 1)
        {
            std::printf("  %-58s ours %10.4g  busy %10.4g  bound %8.4g  raw Bullet %10.4g%s\n", c.what.c_str(), double(runs[0].values[i]),
                double(runs[1].values[i]), double(c.limit), double(raw), rawPast ? ", past it" : "");
            EXPECT_EQ(runs[1].values[i], runs[0].values[i]) << c.what << " beside a busy neighbour";
        }
        else
            std::printf("  %-58s ours %10.4g  bound %8.4g  raw Bullet %10.4g%s\n", c.what.c_str(), double(runs[0].values[i]), double(c.limit),
                double(raw), rawPast ? ", past it" : "");
        for (const SceneRun& run : runs)
        {
            // Both the run alone and the busy one are held to the bounds.
            const float value = run.values[i];
            // Each world's figure beyond what counts as nothing in it.
            const float beyond = std::max(value - c.none, 0.0f), rawBeyond = std::max(raw - libraryChecks[i].none, 0.0f);
            if (c.kind == kReaches)
            {
                EXPECT_GE(value, c.limit) << c.what;
                // A negative slack means the check stands on its limit alone.
                if (c.slack >= 0.0f)
                {
                    // May fall short of the library by the slack and by a share of its figure:
                    // with raw 10, slack 0.5 and share 0.1 the value must be at least 8.5. The
                    // absolute value keeps the share a concession when the raw figure is negative.
                    EXPECT_GE(value, raw - c.slack - c.share * std::fabs(raw)) << c.what << ", against raw Bullet's " << raw;
                }
            }
            else
            {
                EXPECT_LE(value, c.limit) << c.what;
                if (c.slack >= 0.0f)
                {
                    // Say the engine sinks 0.012 with a skin of 0.01 and the library 0.045 with
                    // one of 0.04: that leaves 0.002 against 0.005. A slack of 0.001 and a share
                    // of 0.1 allow up to 0.0065, so it passes, provided the limit above holds too.
                    EXPECT_LE(beyond, rawBeyond + c.slack + c.share * rawBeyond) << c.what << ", against raw Bullet's " << raw;
                }
            }
        }
    }
}

// Googletest accepts only letters, digits and underscores in these names. Spaces become single
// underscores and other signs are dropped, so "ball, on a (slope)" turns into "ball_on_a_slope".
// Names that differ only in punctuation would come out the same, and they have to be unique within
// a suite.
std::string SceneRowName(const testing::TestParamInfo<SceneRow>& info)
{
    std::string name;
    for (char c : info.param.name)
    {
        // The cast is needed because std::isalnum is undefined for the negative values a plain
        // char can hold.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (c == ' ' && !name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}
