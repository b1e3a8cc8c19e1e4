#pragma once
// Ordinary scenes built twice, through the engine's components stepped by the physics manager and
// on the Bullet library alone (BulletReferenceWorld), and read back the same way, with the checks
// a scene's rows put on what they read: the bound a game or a law sets, and how far past the
// library's own figure on the same scene ours may go. The tables of ordinary scenes
// (OrdinaryScenesTests.cpp) and their generated family (OrdinarySceneFamilyTests.cpp) run on it.
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class BusyNeighbour;
class Collider;
class PhysicMaterial;
class Rigidbody;
class ScopedPhysics;
class ScopedPhysicsTime;
class Transform;
namespace Halvo
{
class Joint;
}

const float kSceneDegrees = 180.0f / 3.14159265f;
const float kSceneStep = 0.02f;
const float kSceneGravity = 9.81f;
const float kSceneInfinity = std::numeric_limits<float>::infinity();
// The physics manager's own friction and sweeps, which the rows keep unless they say otherwise.
const float kDefaultFriction = 0.6f;
const int kDefaultSweeps = 6;
// The physics manager's skin width (its min penetration for penalty): how deep shapes settle into
// each other, as the library's slop lets them; and its sleep speeds, in units and radians a second.
const float kManagerSkinWidth = 0.01f;
const float kManagerSleepSpeed = 0.15f;
const float kManagerSleepSpin = 0.14f;

enum SceneCheckKind
{
    // The largest value after any step (from the check's first step on) stays at or below the limit.
    kNeverAbove,
    // The value after the last step is at or below the limit.
    kEndsAtMost,
    // The largest value after any step reaches the limit.
    kReaches,
};

// One quantity a scene watches after every step, with its bounds: the limit a game or a law needs
// (infinite, or minus infinity for kReaches, where none), and how much worse than the library's
// figure on the same scene it may be (below 0 where that figure bounds nothing).
struct SceneCheck
{
    std::string what;
    SceneCheckKind kind;
    float limit;
    float slack;
    std::function<float()> read;
    // The first step after which a kNeverAbove check looks.
    int from = 0;
    // Below this the value counts as nothing gone wrong, when it is held to the library's figure:
    // no energy gained, no gap; a body resting on the ground sits its world's skin width in it.
    float none = 0.0f;
    // Held to the library's figure, the value may be worse by this share of that figure besides
    // the slack.
    float share = 0.0f;
};

// What a row's builder leaves to the run: a script's work before each step, what it notes after
// each (before the checks read), and the checks.
struct SceneScript
{
    std::function<void(int step)> beforeStep;
    std::function<void(int step)> afterStep;
    std::vector<SceneCheck> checks;
};

enum SceneJointKind
{
    // A ball joint: a configurable joint holding the point, every angle free.
    kSceneBall,
    // A hinge joint, free about its axis.
    kSceneHinge,
    // A fixed joint.
    kSceneWeld,
    // A configurable joint set up as a hinge: the point held, the twist about its axis free and the
    // two swings locked.
    kSceneConfigurableHinge,
};
extern const char* const kSceneJointNames[];

// How a body's colliders are built: one box, sphere or capsule, or two boxes side by side.
struct SceneShape
{
    enum Kind
    {
        kBox,
        kSphere,
        kCapsule,
        kTwoBoxes,
    };
    Kind kind = kBox;
    // A box's size; two boxes' each, side by side along x.
    Vector3f size = Vector3f(1, 1, 1);
    // A sphere's or capsule's radius, and a capsule's straight part between its half spheres,
    // along its own axis: 0 x, 1 y, 2 z.
    float radius = 0.5f;
    float length = 1.0f;
    int axis = 0;
};

// The half sizes of the box a body of the shape fills about its centre.
Vector3f HalfSize(const SceneShape& shape);

// The world a row builds its scene in and reads it back from: the engine's components stepped
// by the physics manager, or the same scene on the Bullet library alone. Bodies are named by the
// number Box, Capsule, Sphere or Body gives them; anchors and axes are in the body's own space.
class SceneWorld
{
public:
    virtual ~SceneWorld() {}

    int Box(const std::string& name, const Vector3f& position, const Vector3f& size, float mass, bool gravity,
        const Quaternionf& rotation = Quaternionf::identity());
    // A capsule along its own x: a straight part of the length between half spheres of the radius.
    int Capsule(const std::string& name, const Vector3f& position, float radius, float length, float mass, bool gravity);
    int Sphere(const std::string& name, const Vector3f& position, float radius, float mass, bool gravity);
    // A body of any of the shapes, turned by the rotation.
    int Body(const std::string& name, const Vector3f& position, const SceneShape& shape, float mass, bool gravity,
        const Quaternionf& rotation = Quaternionf::identity());
    // A box whose body only a script moves (a kinematic body), and its move to a new place over
    // the next step.
    int KinematicBox(const std::string& name, const Vector3f& position, const Vector3f& size);
    virtual void MoveKinematic(int box, const Vector3f& position) = 0;
    // A kinematic body's move to a new pose over the next step (MovePosition and MoveRotation), or
    // its Transform set there by a script; the library moves it there over the step by its own
    // path for a kinematic body in both, or, asked for a teleport, puts it there at once.
    virtual void MoveKinematicPose(int box, const Vector3f& position, const Quaternionf& rotation) = 0;
    virtual void PutKinematic(int box, const Vector3f& position, const Quaternionf& rotation, bool libraryTeleports) = 0;
    // A box without a body: a wall, the ground or a slope.
    virtual void StaticBox(const std::string& name, const Vector3f& position, const Vector3f& size,
        const Quaternionf& rotation = Quaternionf::identity()) = 0;
    // A box without a body that reports what enters it and stops nothing: a trigger.
    virtual void TriggerBox(const std::string& name, const Vector3f& position, const Vector3f& size) = 0;
    // Ground whose top is at height 0.
    void Ground() { StaticBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(60, 1, 60)); }
    // Joins the body at the anchor to the connected body, or to the world (-1).
    virtual void Join(SceneJointKind kind, int body, int connected, const Vector3f& anchor, const Vector3f& axis) = 0;
    // A hinge about the axis whose motor turns the body against the connected one (or the world,
    // -1) at the speed, in degrees a second, with at most the force.
    virtual void JoinMotor(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float degrees, float force) = 0;
    // A hinge about the axis whose spring pulls the body towards the turn of the target (degrees)
    // against the connected one (or the world, -1), with the damper.
    virtual void JoinSpringHinge(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float spring, float damper,
        float targetDegrees) = 0;
    // A spring joint holding the anchor within the distances of the point where it stands now on
    // the connected body (or the world, -1), its spring and damper pulling it back towards that
    // point. The library holds the distances only to the world: to a body, its spring alone.
    virtual void JoinSpring(int body, int connected, const Vector3f& anchor, float minDistance, float maxDistance, float spring, float damper) = 0;
    // A joint to the world that lets the body move along world x alone, along which its drive moves
    // it at the speed with at most the force.
    virtual void JoinSlideMotor(int body, float speed, float force) = 0;
    // A limb's joint (a character joint): twisting about the axis within the twist limits, swinging
    // about the swing axis by up to swing1 and about the third axis by up to swing2 (degrees).
    virtual void JoinLimb(int body, int connected, const Vector3f& anchor, const Vector3f& axis, const Vector3f& swingAxis, float lowTwist,
        float highTwist, float swing1, float swing2) = 0;

    virtual void SetVelocity(int box, const Vector3f& velocity) = 0;
    virtual void SetAngularVelocity(int box, const Vector3f& velocity) = 0;
    // The engine's bodies spin no faster than their limit; the library's have none.
    virtual void SetMaxAngularVelocity(int, float) {}
    virtual void SetDrag(int box, float linear, float angular) = 0;
    // A script's move of a body at rest, through its Rigidbody.
    virtual void SetPosition(int box, const Vector3f& position) = 0;
    virtual void SetRotation(int box, const Quaternionf& rotation) = 0;
    // A body's own settings: its sleep speeds, its solver sweeps (the library has none of its own)
    // and whether it may turn.
    virtual void SetSleepSpeeds(int box, float speed, float spin) = 0;
    virtual void SetSolverSweeps(int, int) {}
    virtual void SetFreezeRotation(int box, bool frozen) = 0;
    virtual void Step() = 0;
    // How deep a body resting on the ground settles into it: the physics manager's skin width, or
    // the library's linear slop.
    virtual float SkinWidth() const = 0;

    virtual Vector3f Position(int box) const = 0;
    virtual Quaternionf Rotation(int box) const = 0;
    virtual Vector3f Velocity(int box) const = 0;
    virtual Vector3f AngularVelocity(int box) const = 0;
    virtual bool Sleeping(int box) const = 0;

    int BoxCount() const { return int(m_Boxes.size()); }
    float Mass(int box) const { return m_Boxes[size_t(box)].mass; }
    // A point of the box, in its own space, in the world.
    Vector3f Point(int box, const Vector3f& local) const { return Position(box) + Rotation(box) * local; }
    Vector3f Direction(int box, const Vector3f& local) const { return Rotation(box) * local; }

    // How far the body reaches along the direction.
    float Farthest(int box, const Vector3f& direction) const;
    // How far the point lies from the body: 0 inside it.
    float DistanceTo(int box, const Vector3f& point) const;
    // How deep the body's lowest point lies below the ground's top; below 0 above it.
    float Depth(int box) const { return Farthest(box, Vector3f(0, -1, 0)); }

    // A body's moments of inertia about its own axes (a kinematic one's none).
    Vector3f Inertia(int box) const;

    // ½mv² + ½ωᵀIω, and mgh above the reference height for the bodies gravity pulls.
    float Energy(float reference) const;
    // The energy a step keeps, where the bodies' moves follow their speeds at the step's end (as
    // the library's integration takes them): the energy less half a step of gravity's work at the
    // bodies' speeds. A body swinging without loss keeps this, while its energy falls by that half
    // step's work as it drops and rises by it as it climbs.
    float StepEnergy(float reference) const;
    // Iω in the world, about the body's centre.
    Vector3f AngularMomentum(int box) const;
    // The fastest any of the bodies moves.
    float Fastest() const;

    // Energy above the budget, which a script may raise by what its move puts in; or the energy a
    // step keeps above the start.
    SceneCheck EnergyCheck(float reference, std::shared_ptr<float> budget, float tolerance, float slack);
    SceneCheck StepEnergyCheck(float reference, float tolerance, float slack);
    // The energy, and the body's angular momentum in the world, off what they are now, as a share
    // of that: a body free of torque keeps both (the law).
    SceneCheck KeptEnergyCheck(float share);
    SceneCheck KeptMomentumCheck(int body, float share);
    // The deepest any of the bodies goes below the ground's top.
    SceneCheck DepthCheck(const std::string& what, std::vector<int> boxes, SceneCheckKind kind, float limit, float slack);

protected:
    virtual int MakeBody(const std::string& name, const Vector3f& position, const SceneShape& shape, float mass, bool gravity,
        const Quaternionf& rotation) = 0;
    virtual int MakeKinematicBox(const std::string& name, const Vector3f& position, const Vector3f& size) = 0;

private:
    struct SceneBody
    {
        SceneShape shape;
        float mass;
        bool gravity;
    };
    std::vector<SceneBody> m_Boxes;
};

// What a scene's world is made with: the friction and bounce of every collider (each material
// the same), the solver's sweeps, and for the library its slop and sleeping.
struct SceneSettings
{
    float friction = kDefaultFriction;
    float bounce = 0.0f;
    int sweeps = kDefaultSweeps;
    // Below 0, the manager's skin width.
    float skinWidth = -1.0f;
    // A neighbour 100 units away along x, built after the row's scene.
    bool busy = false;
};

// The scene through the components, stepped by the physics manager: bodies and their colliders on
// game objects, joints added to them as a script adds them.
class EngineSceneWorld : public SceneWorld
{
public:
    explicit EngineSceneWorld(const SceneSettings& settings);
    ~EngineSceneWorld() override;

    void MoveKinematic(int box, const Vector3f& position) override;
    void MoveKinematicPose(int box, const Vector3f& position, const Quaternionf& rotation) override;
    void PutKinematic(int box, const Vector3f& position, const Quaternionf& rotation, bool libraryTeleports) override;
    void StaticBox(const std::string& name, const Vector3f& position, const Vector3f& size, const Quaternionf& rotation) override;
    void TriggerBox(const std::string& name, const Vector3f& position, const Vector3f& size) override;
    void Join(SceneJointKind kind, int body, int connected, const Vector3f& anchor, const Vector3f& axis) override;
    void JoinMotor(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float degrees, float force) override;
    void JoinSpringHinge(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float spring, float damper,
        float targetDegrees) override;
    void JoinSpring(int body, int connected, const Vector3f& anchor, float minDistance, float maxDistance, float spring, float damper) override;
    void JoinSlideMotor(int body, float speed, float force) override;
    void JoinLimb(int body, int connected, const Vector3f& anchor, const Vector3f& axis, const Vector3f& swingAxis, float lowTwist, float highTwist,
        float swing1, float swing2) override;

    void SetVelocity(int box, const Vector3f& velocity) override;
    void SetAngularVelocity(int box, const Vector3f& velocity) override;
    void SetMaxAngularVelocity(int box, float limit) override;
    void SetDrag(int box, float linear, float angular) override;
    void SetPosition(int box, const Vector3f& position) override;
    void SetRotation(int box, const Quaternionf& rotation) override;
    void SetSleepSpeeds(int box, float speed, float spin) override;
    void SetSolverSweeps(int box, int sweeps) override;
    void SetFreezeRotation(int box, bool frozen) override;
    void Step() override;
    float SkinWidth() const override;

    Vector3f Position(int box) const override;
    Quaternionf Rotation(int box) const override;
    Vector3f Velocity(int box) const override;
    Vector3f AngularVelocity(int box) const override;
    bool Sleeping(int box) const override;

    Rigidbody& BodyOf(int box) const { return *m_Bodies[size_t(box)]; }

protected:
    int MakeBody(const std::string& name, const Vector3f& position, const SceneShape& shape, float mass, bool gravity,
        const Quaternionf& rotation) override;
    int MakeKinematicBox(const std::string& name, const Vector3f& position, const Vector3f& size) override;

private:
    void Attach(int body, Halvo::Joint& joint, int connected, const Vector3f& anchor, const Vector3f& axis);
    // Gives the collider the scene's material.
    void Dress(Collider& collider) const;

    // The time goes before the manager, as they came the other way round.
    std::unique_ptr<ScopedPhysics> m_Physics;
    std::unique_ptr<ScopedPhysicsTime> m_Time;
    PhysicMaterial* m_Material;
    std::vector<Rigidbody*> m_Bodies;
    bool m_Busy;
    int m_Steps = 0;
    std::unique_ptr<BusyNeighbour> m_Neighbour;
};

// How the library alone runs a scene: its own slop of none, or the slop given; its own sleeping,
// none, or at the manager's sleep speeds; and its own continuous collision for every body.
struct LibrarySceneSettings
{
    float slop = -1.0f;
    bool awake = false;
    bool managerSleep = false;
    bool sweeps = false;
};

// The scene on the Bullet library alone, as a new user of it builds one: its own joints, solver
// settings, sleeping and gyroscopic term. What the scene holds is the scene's: each contact's
// friction and bounce (the library multiplies the two objects' values, so each gets the root) and
// the bodies' drag, the components' default.
class LibrarySceneWorld : public SceneWorld
{
public:
    LibrarySceneWorld(const SceneSettings& scene, const LibrarySceneSettings& library);

    void MoveKinematic(int box, const Vector3f& position) override;
    void MoveKinematicPose(int box, const Vector3f& position, const Quaternionf& rotation) override;
    void PutKinematic(int box, const Vector3f& position, const Quaternionf& rotation, bool libraryTeleports) override;
    void StaticBox(const std::string& name, const Vector3f& position, const Vector3f& size, const Quaternionf& rotation) override;
    void TriggerBox(const std::string& name, const Vector3f& position, const Vector3f& size) override;
    void Join(SceneJointKind kind, int body, int connected, const Vector3f& anchor, const Vector3f& axis) override;
    void JoinMotor(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float degrees, float force) override;
    void JoinSpringHinge(int body, int connected, const Vector3f& anchor, const Vector3f& axis, float spring, float damper,
        float targetDegrees) override;
    void JoinSpring(int body, int connected, const Vector3f& anchor, float minDistance, float maxDistance, float spring, float damper) override;
    void JoinSlideMotor(int body, float speed, float force) override;
    void JoinLimb(int body, int connected, const Vector3f& anchor, const Vector3f& axis, const Vector3f& swingAxis, float lowTwist, float highTwist,
        float swing1, float swing2) override;

    void SetVelocity(int box, const Vector3f& velocity) override;
    void SetAngularVelocity(int box, const Vector3f& velocity) override;
    void SetDrag(int box, float linear, float angular) override;
    void SetPosition(int box, const Vector3f& position) override;
    void SetRotation(int box, const Quaternionf& rotation) override;
    void SetSleepSpeeds(int box, float speed, float spin) override;
    void SetFreezeRotation(int box, bool frozen) override;
    void Step() override;
    float SkinWidth() const override;

    Vector3f Position(int box) const override;
    Quaternionf Rotation(int box) const override;
    Vector3f Velocity(int box) const override;
    Vector3f AngularVelocity(int box) const override;
    bool Sleeping(int box) const override;

protected:
    int MakeBody(const std::string& name, const Vector3f& position, const SceneShape& shape, float mass, bool gravity,
        const Quaternionf& rotation) override;
    int MakeKinematicBox(const std::string& name, const Vector3f& position, const Vector3f& size) override;

private:
    static BulletReferenceWorld::Settings Made(const SceneSettings& scene, const LibrarySceneSettings& library);

    BulletReferenceWorld::Settings m_Settings;
    BulletReferenceWorld m_World;
    bool m_Sweeps;
};

struct SceneRow
{
    std::string name;
    int steps;
    std::function<void(SceneWorld&, SceneScript&)> build;
    float friction = kDefaultFriction;
    int sweeps = kDefaultSweeps;
    // The bounce of every collider.
    float bounce = 0.0f;
    // The library runs with the manager's skin width as its slop, rather than its own of none.
    bool librarySkin = false;
    // The library's bodies never sleep. Its own sleep speeds, five times the manager's, put a
    // pile to sleep as it jitters, where ours stays awake and goes on settling.
    bool libraryAwake = false;
    // The library's bodies sleep at the manager's sleep speeds.
    bool librarySleepsAsOurs = false;
    // The library sweeps every body with its own continuous collision (a ball of the body's inner
    // radius over a step that carries it farther than that).
    bool librarySweeps = false;
    // The row runs on the components a second time beside a busy neighbour, where it must end the
    // same to the last bit.
    bool besideBusy = true;
};

void PrintTo(const SceneRow& row, std::ostream* out);

// The angle of a turn, 0 to 180.
float TurnDegrees(const Quaternionf& q);
float AngleBetween(const Vector3f& a, const Vector3f& b);

// A row's run in one world: what each check saw, and every body's final pose as numbers.
struct SceneRun
{
    std::vector<float> values;
    std::vector<float> poses;
};

// The settings a row's world on the components, or on the library, is made with.
SceneSettings EngineSettingsFor(const SceneRow& row, bool busy = false);
LibrarySceneSettings LibrarySettingsFor(const SceneRow& row);

// Builds the row in the world, takes its steps and gives each check's value: the largest it
// reached, or the last for kEndsAtMost.
SceneRun RunScene(const SceneRow& row, SceneWorld& world, std::vector<SceneCheck>* checks = nullptr);
// The row on the components, checked against what a game or a law needs and against the row on
// the library alone, whose figures it prints beside its own; and, where the row asks, again beside
// a busy neighbour, where it must end the same to the last bit, every body where it ended alone
// and every figure the same: a scene's answer is its own, whatever else the world holds.
void CheckScene(const SceneRow& row);

// The row's name as a test's: letters and digits, words joined by underscores.
std::string SceneRowName(const testing::TestParamInfo<SceneRow>& info);
