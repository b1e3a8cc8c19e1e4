#pragma once
// The values and descriptors the engine hands the physics kit, with the kit's own numbers for
// parameters, flags, shape types and combine modes, and the validity rules the kit applies to
// every descriptor before it builds anything. The rules live here, in engine code, so that
// whatever runs behind the kit never sees a descriptor it would have to refuse.
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class KitActor;
class KitConvexMesh;
class KitTriangleMesh;

// A rigid placement: rotation applied first, then the translation.
struct KitPose
{
    Vector3f position;
    Quaternionf rotation;

    KitPose() : position(0.0f, 0.0f, 0.0f), rotation(Quaternionf::identity()) {}
    KitPose(const Vector3f& p, const Quaternionf& q) : position(p), rotation(q) {}

    Vector3f Transform(const Vector3f& point) const { return rotation * point + position; }
    Vector3f InverseTransform(const Vector3f& point) const { return Conjugate(rotation) * (point - position); }
    KitPose Inverse() const;
    bool operator==(const KitPose& other) const { return position == other.position && rotation == other.rotation; }
};

// a * b: b's placement taken into a's frame.
KitPose operator*(const KitPose& a, const KitPose& b);

// Inline: every ray and every pose the engine hands the kit is checked with them.
inline bool IsFinite(float value) { return std::isfinite(value); }
inline bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(const Quaternionf& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
// No place or size the kit simulates lies farther from the origin than this: beyond it the
// products the solver and the collision tests form of places and sizes overflow, and would leave
// bodies without numbers.
const float kKitMaxDistance = 1e9f;
inline bool IsWithinReach(float value) { return std::fabs(value) <= kKitMaxDistance; }
inline bool IsWithinReach(const Vector3f& v) { return IsWithinReach(v.x) && IsWithinReach(v.y) && IsWithinReach(v.z); }
// No body moves faster than this, in units or radians a second: the solver's products of its
// speed with the masses and distances it meets would overflow.
const float kKitMaxSpeed = 1e8f;
// Masses lie between these. The solver passes over every contact between bodies that each show it
// an inverse mass shorter than single precision's epsilon: a body heavier than about 1.45e7 on
// static ground would take no contact at all and fall through it.
const float kKitMinMass = 1e-20f;
const float kKitMaxMass = 1e7f;
inline bool IsSimulatableMass(float mass) { return std::isfinite(mass) && mass >= kKitMinMass && mass <= kKitMaxMass; }
// The inertia about each axis (where it is not 0, which keeps the body from turning about the
// axis) lies between these: the solver divides by them and multiplies speeds by them.
const float kKitMinInertia = 1e-20f;
const float kKitMaxInertia = 1e20f;
inline bool IsSimulatableMoment(float moment) { return moment == 0.0f || (std::isfinite(moment) && moment >= kKitMinInertia && moment <= kKitMaxInertia); }
inline bool IsSimulatableInertia(const Vector3f& inertia)
{
    return IsSimulatableMoment(inertia.x) && IsSimulatableMoment(inertia.y) && IsSimulatableMoment(inertia.z);
}
// A body turns no more easily than a fiftieth of its mass at its shapes' reach from its centre
// would: a contact that far out spins a body that turns more easily instead of holding it up, and
// the solver lets it sink through the ground (a unit box of 1 kg sank 3 centimetres at a two
// hundredth, and through the ground at a thousandth). A solid shape of uniform density turns at
// least ten times as hard. A sphere reaches only as far as its centre: what it touches pushes
// through that.
const float kKitMinTurningShare = 0.02f;
// The least inertia about each axis for a body of the mass whose shapes reach the distance along
// each axis from its centre: the share of the mass at the reach across the axis.
inline Vector3f KitLeastInertia(float mass, const Vector3f& reach)
{
    const Vector3f r2(reach.x * reach.x, reach.y * reach.y, reach.z * reach.z);
    return Vector3f(r2.y + r2.z, r2.x + r2.z, r2.x + r2.y) * (kKitMinTurningShare * mass);
}
// Each moment that is not 0 at least the least one.
inline bool TurnsNoMoreEasilyThan(const Vector3f& inertia, const Vector3f& least)
{
    for (int i = 0; i < 3; ++i)
    {
        if (inertia[i] != 0.0f && inertia[i] < least[i])
            return false;
    }
    return true;
}
// Finite and within reach, with a rotation far enough from zero length to be normalised.
bool IsValidPose(const KitPose& pose);
// A rotation far enough from zero length, and finite, to be normalised.
bool IsValidRotation(const Quaternionf& rotation);
// Values as the lines that refuse them quote them: "2e+09", "(2e+09, 1, 1)".
std::string KitNumberText(float value);
std::string KitVectorText(const Vector3f& value);
// The pose with its rotation brought to unit length.
KitPose NormalizedPose(const KitPose& pose);

// SDK parameters the engine sets and reads, by the kit's numbers.
enum KitParameter
{
    kKitSkinWidth = 1,
    kKitDefaultSleepLinearVelocitySquared = 2,
    kKitDefaultSleepAngularVelocitySquared = 3,
    kKitBounceThreshold = 4,
    kKitMaxAngularVelocity = 7,
};
const int kKitParameterCount = 8;
bool IsKnownKitParameter(int parameter);
// The kit's value of a parameter before anyone sets it.
float KitParameterDefault(KitParameter parameter);

// Error codes of reports on the error stream.
enum KitErrorCode
{
    kKitErrorInvalidParameter = 1,
    kKitErrorInvalidOperation = 2,
    kKitErrorOutOfMemory = 3,
    kKitErrorInternal = 4,
    kKitErrorAssertion = 5,
    kKitDebugInfo = 205,
    // Debug warnings: the engine drops them.
    kKitDebugWarning = 206,
    kKitDebugPrint = 208,
};

// The kit's channel for what it has to say; the engine turns each call into a log line.
class KitErrorStream
{
public:
    virtual ~KitErrorStream() {}
    virtual void ReportError(int code, const char* message, const char* file, int line) = 0;
    // True tells the kit to continue.
    virtual bool ReportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void Print(const char* message) = 0;
};

enum KitTimeStepMethod
{
    kKitTimeStepFixed = 0,
    kKitTimeStepVariable = 1,
};

// Scene flags; the engine only ever clears the separate-thread one.
enum KitSceneFlags
{
    kKitSceneSimulateSeparateThread = 0x4,
    kKitSceneDefaultFlags = 0x44,
};

struct KitSceneDesc
{
    Vector3f gravity = Vector3f(0.0f, 0.0f, 0.0f);
    float maxTimestep = 1.0f / 60.0f;
    int maxIterations = 8;
    KitTimeStepMethod timeStepMethod = kKitTimeStepFixed;
    uint32_t flags = kKitSceneDefaultFlags;

    bool IsValid(std::string* why = nullptr) const;
};

enum KitCombineMode
{
    kKitCombineAverage = 0,
    kKitCombineMinimum = 1,
    kKitCombineMultiply = 2,
    kKitCombineMaximum = 3,
};
const int kKitCombineModeCount = 4;
// Of two modes the higher one rules a contact. Inline: every contact point of every step combines.
inline float KitCombine(int modeA, float a, int modeB, float b)
{
    switch (modeA > modeB ? modeA : modeB)
    {
        case kKitCombineMinimum: return a < b ? a : b;
        case kKitCombineMultiply: return a * b;
        case kKitCombineMaximum: return a > b ? a : b;
        default: return (a + b) * 0.5f;
    }
}

enum KitMaterialFlags
{
    kKitMaterialAnisotropic = 0x1,
    kKitMaterialDisableFriction = 0x10,
    kKitMaterialDisableStrongFriction = 0x20,
};

struct KitMaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    Vector3f dirOfAnisotropy = Vector3f(1.0f, 0.0f, 0.0f);
    uint32_t flags = 0;
    int frictionCombineMode = kKitCombineAverage;
    int restitutionCombineMode = kKitCombineAverage;

    bool IsValid(std::string* why = nullptr) const;
    bool operator==(const KitMaterialDesc& other) const;
};

enum KitShapeType
{
    kKitShapeSphere = 1,
    kKitShapeBox = 2,
    kKitShapeCapsule = 3,
    // A vehicle wheel: no geometry of its own, it finds the ground with a ray along its suspension.
    kKitShapeWheel = 4,
    kKitShapeConvex = 5,
    kKitShapeMesh = 6,
};

// Flags of a convex or triangle-mesh shape.
enum KitMeshShapeFlags
{
    // Spheres roll over the mesh as over a smooth surface.
    kKitMeshSmoothSphereCollisions = 0x1,
};

// Flags of a capsule shape.
enum KitCapsuleFlags
{
    // The capsule stands for a ray along its axis, from its end at -y to its end at +y: a back end
    // that cannot collide a capsule this thin meets the world with a ray test along it instead.
    kKitCapsuleRay = 0x1,
    kKitCapsuleKnownFlags = 0x1,
};

// Flags of a wheel shape: bit 1 and bit 2 take the lateral and the longitudinal slip as the
// velocities the tire slides at, rather than as ratios, which is how the engine's wheels ask for
// them; bit 0 pushes the suspension along the contact normal instead of the wheel's own axis.
enum KitWheelShapeFlags
{
    kKitWheelAxisContactNormal = 0x1,
    kKitWheelInputLateralSlipVelocity = 0x2,
    kKitWheelInputLongitudalSlipVelocity = 0x4,
    kKitWheelKnownFlags = 0x7,
};

// Shape flags the engine uses.
enum KitShapeFlags
{
    kKitTriggerOnEnter = 0x1,
    kKitTriggerOnLeave = 0x2,
    kKitTriggerOnStay = 0x4,
    kKitTriggerEnable = 0x7,
};

const int kKitShapeGroupCount = 32;

// A spring and damper: a revolute joint's pull towards its target angle, a distance joint's pull
// between its anchors towards the target distance, a wheel's suspension towards its target
// compression (a share of the travel, 0 to 1).
struct KitSpringDesc
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetValue = 0.0f;

    // Spring and damper finite and not negative, a finite target.
    bool IsValid(std::string* why = nullptr) const;
};

// A tire's force against its slip: an odd curve of the slip that rises from 0 to its extremum,
// eases over to its asymptote and stays there, times the stiffness factor. The defaults are the
// kit's own.
struct KitTireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    // 0 < extremum slip < asymptote slip, both values above 0, a stiffness of 0 or more, all finite.
    bool IsValid(std::string* why = nullptr) const;
    // The curve at the slip, before the stiffness factor.
    float HermiteEval(float slip) const;
    bool operator==(const KitTireFunctionDesc& other) const;
};

// What a wheel shape adds to a shape: its suspension (the travel the wheel has below its shape's
// origin along the shape's -y, and the spring that holds it), its two tire curves (along the
// rolling direction, the shape's +z turned by the steer angle about +y, and across it), the
// inverse of its mass, and what drives it: torques in newton metres, the steer angle in radians.
struct KitWheelDesc
{
    float suspensionTravel = 1.0f;
    KitSpringDesc suspension;
    KitTireFunctionDesc longitudalTireForceFunction;
    KitTireFunctionDesc lateralTireForceFunction;
    float inverseWheelMass = 1.0f;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;
    uint32_t wheelFlags = 0;

    // A finite travel of 0 or more, a finite inverse mass above 0, finite torques and steer with
    // the brake torque 0 or more, spring and damper 0 or more, a target from 0 to 1, valid curves.
    bool IsValid(std::string* why = nullptr) const;
};

// A wheel's touch of the ground as a back end last found it: the world point and normal, the
// rolling and the sideways direction in the ground's plane, the suspension's force, and the two
// slips.
struct KitWheelContactData
{
    Vector3f contactPoint = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f contactNormal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f longitudalDirection = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f lateralDirection = Vector3f(0.0f, 0.0f, 0.0f);
    float contactForce = 0.0f;
    float longitudalSlip = 0.0f;
    float lateralSlip = 0.0f;
};

// The parts of a live wheel its operations change in place, as the back end hears of them.
enum KitWheelSettings
{
    kKitWheelRadiusChanged = 0x1,
    kKitWheelTravelChanged = 0x2,
    kKitWheelSuspensionChanged = 0x4,
    kKitWheelLongitudalFunctionChanged = 0x8,
    kKitWheelLateralFunctionChanged = 0x10,
    kKitWheelMassChanged = 0x20,
    kKitWheelMotorTorqueChanged = 0x40,
    kKitWheelBrakeTorqueChanged = 0x80,
    kKitWheelSteerChanged = 0x100,
};


struct KitShapeDesc
{
    KitShapeType type = kKitShapeBox;
    // Relative to the actor's frame.
    KitPose localPose;
    uint32_t shapeFlags = 0;
    uint16_t group = 0;
    uint16_t materialIndex = 0;
    void* userData = nullptr;
    // Box: half extents.
    Vector3f dimensions = Vector3f(0.0f, 0.0f, 0.0f);
    // Sphere and capsule.
    float radius = 1.0f;
    // Capsule: the distance between the centres of its caps, along the shape's y axis.
    float height = 1.0f;
    uint32_t capsuleFlags = 0;
    // Convex shape: the kit convex mesh it is made of; triangle-mesh shape: the kit triangle mesh.
    // The shapes made from a mesh keep it alive.
    KitConvexMesh* convexMesh = nullptr;
    KitTriangleMesh* triangleMesh = nullptr;
    uint32_t meshFlags = 0;
    // Wheel: its radius is `radius`.
    KitWheelDesc wheel;

    static KitShapeDesc Box(const Vector3f& halfExtents);
    static KitShapeDesc Sphere(float radius);
    static KitShapeDesc Capsule(float radius, float height);
    static KitShapeDesc Convex(KitConvexMesh* mesh);
    static KitShapeDesc TriangleMesh(KitTriangleMesh* mesh);
    static KitShapeDesc Wheel(float radius);

    bool IsValid(std::string* why = nullptr) const;
};

// Body flags.
enum KitBodyFlags
{
    kKitBodyDisableGravity = 0x1,
    kKitBodyFrozenPosX = 0x2,
    kKitBodyFrozenPosY = 0x4,
    kKitBodyFrozenPosZ = 0x8,
    kKitBodyFrozenRotX = 0x10,
    kKitBodyFrozenRotY = 0x20,
    kKitBodyFrozenRotZ = 0x40,
    kKitBodyFrozenRot = 0x70,
    kKitBodyKinematic = 0x80,
};

// Actor flags.
enum KitActorFlags
{
    kKitActorDisableCollision = 0x1,
    kKitActorForceConeFriction = 0x20,
};

// The wake counter a body gets when woken: twenty steps of 0.02 s, multiplied in single precision.
const float kKitDefaultWakeCounter = 20.0f * 0.02f;

struct KitBodyDesc
{
    // Centre of mass and principal axes, relative to the actor's frame.
    KitPose massLocalPose;
    Vector3f massSpaceInertia = Vector3f(0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    Vector3f linearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    float wakeUpCounter = kKitDefaultWakeCounter;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    // Negative: the SDK's parameter applies.
    float maxAngularVelocity = -1.0f;
    uint32_t flags = 0;
    // Negative: the SDK's default applies. Not squared.
    float sleepLinearVelocity = -1.0f;
    float sleepAngularVelocity = -1.0f;
    int solverIterationCount = 4;

    bool IsValid(std::string* why = nullptr) const;
};

// Either static (no body) or dynamic. A dynamic actor needs its mass from a positive mass with
// an inertia, or from solid shapes at a density; a triangle mesh goes only on a static actor or
// a kinematic body, which never need its mass.
struct KitActorDesc
{
    std::vector<KitShapeDesc> shapes;
    const KitBodyDesc* body = nullptr;
    float density = 0.0f;
    KitPose globalPose;
    uint16_t group = 0;
    uint32_t flags = 0;
    void* userData = nullptr;

    bool IsValid(std::string* why = nullptr) const;
};

enum KitJointFlags
{
    // The joined actors still collide with each other.
    kKitJointCollisionEnabled = 0x1,
};

enum KitJointType
{
    kKitJointRevolute = 1,
    kKitJointDistance = 6,
    kKitJointD6 = 9,
};

// What the joint frames mean: the anchor is the joint's origin in the actor's frame, the axis its
// primary (twist) direction and the normal its second direction. Whatever a joint measures or
// drives (a hinge's angle and speed, limits, drive targets) is actor 0's frame as seen from actor
// 1's: a positive angle turns actor 0 about the axis by the right-hand rule, and a drive position
// of (1, 0, 0) puts actor 0's anchor one unit along actor 1's axis from actor 1's anchor.
struct KitJointDesc
{
    explicit KitJointDesc(KitJointType t) : type(t) {}
    virtual ~KitJointDesc() {}

    KitJointType type;
    // Null: the world, its frame given in world space.
    KitActor* actors[2] = {nullptr, nullptr};
    Vector3f localNormal[2] = {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)};
    Vector3f localAxis[2] = {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    Vector3f localAnchor[2] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    float maxForce = 3.40282347e+38f;
    float maxTorque = 3.40282347e+38f;
    void* userData = nullptr;
    uint32_t jointFlags = 0;

    // Every rule of the joint's kind: those each value meets on its own and those that tie values
    // to one another.
    bool IsValid(std::string* why = nullptr) const { return AreValuesValid(why) && DoValuesAgree(why); }
    // The rules each value meets whatever the others hold; for every joint: two different actors,
    // not both the world, each dynamic, orthonormal frames, positive break limits, finite values.
    virtual bool AreValuesValid(std::string* why = nullptr) const;
    // The rules that tie one value to others, so that a value one of them refuses may be taken
    // once the others change; none but a six-degree joint's.
    virtual bool DoValuesAgree(std::string* = nullptr) const { return true; }
};

// Held as a whole int: a stored motion of any value reaches the rules, which refuse the unknown.
enum KitD6Motion : int
{
    kKitD6MotionLocked = 0,
    kKitD6MotionLimited = 1,
    kKitD6MotionFree = 2,
};

struct KitJointLimitSoftDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

struct KitJointLimitSoftPairDesc
{
    KitJointLimitSoftDesc low;
    KitJointLimitSoftDesc high;
};

// The type bits of a six-degree joint's drive.
enum KitD6DriveType
{
    kKitD6DrivePosition = 0x1,
    kKitD6DriveVelocity = 0x2,
};

struct KitJointDriveDesc
{
    uint32_t driveType = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = 3.40282347e+38f;
};

enum KitD6JointFlags
{
    kKitD6SlerpDrive = 0x1,
    kKitD6GearEnabled = 0x2,
};

struct KitD6JointDesc : KitJointDesc
{
    KitD6JointDesc() : KitJointDesc(kKitJointD6) {}

    KitD6Motion xMotion = kKitD6MotionFree;
    KitD6Motion yMotion = kKitD6MotionFree;
    KitD6Motion zMotion = kKitD6MotionFree;
    KitD6Motion swing1Motion = kKitD6MotionFree;
    KitD6Motion swing2Motion = kKitD6MotionFree;
    KitD6Motion twistMotion = kKitD6MotionFree;
    KitJointLimitSoftDesc linearLimit;
    KitJointLimitSoftDesc swing1Limit;
    KitJointLimitSoftDesc swing2Limit;
    KitJointLimitSoftPairDesc twistLimit;
    KitJointDriveDesc xDrive, yDrive, zDrive;
    KitJointDriveDesc swingDrive, twistDrive, slerpDrive;
    Vector3f drivePosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf driveOrientation = Quaternionf::identity();
    Vector3f driveLinearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f driveAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    int projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    float gearRatio = 1.0f;
    uint32_t flags = 0;

    // Known motions; limits, drives and targets finite and in range.
    bool AreValuesValid(std::string* why = nullptr) const override;
    // A slerp drive needs every angular motion unlocked, a gear the twist; a limit's range holds
    // while its motion is limited, and a limited swing beside a free one holds within a quarter
    // turn.
    bool DoValuesAgree(std::string* why = nullptr) const override;
    // Every motion locked: the bodies keep their relative pose.
    bool IsWeld() const;
};

// A joint measures the turn between its frames by three angles about the frame's axes, one after
// the other: twist about x (axis 0), first swing about y (1) and second swing about z (2). The
// angle measured second reads no further than a quarter turn either way, and as it nears one the
// other two lose their meaning; so the joint measures second the held angle (locked or limited)
// with the narrowest stops, and its free and widely limited angles first and last, where they read
// round the whole circle. When every angle is limited and the narrowest is the twist, or none is
// narrow enough to be measured second, the joint measures its twist about its own axis and its
// swing as one turn of that axis instead, limited by an ellipse whose half axes are the swing
// limits: that measure has no answer only at a half turn of swing. Every stop is held on the one
// measure the motions and limits give the joint, whatever the bodies do.
struct KitTurnMeasure
{
    // The axis measured second.
    int second = 1;
    // Twist and swing measured apart, rather than by three angles.
    bool swingAndTwist = false;
    // The stops of each limited axis as held, low and high in radians. They are the asked ones but
    // where the second angle cannot hold them: within kKitMaxSecondAngle.
    float low[3] = {0.0f, 0.0f, 0.0f};
    float high[3] = {0.0f, 0.0f, 0.0f};
    // The axis whose stops are held narrower than asked, or -1.
    int narrowed = -1;
};
// The farthest the angle measured second is held from no turn: past it, the first and third
// angles' measures of the turn lie too close to each other to keep either; and a stop at the
// quarter turn, where that angle reads no farther and turns back, holds nothing, so that one
// between two free angles needs this much room before it as well.
const float kKitMaxSecondAngle = 1.4f;
// Break limits a joint can have: both above 0 (+infinity being the largest finite float).
inline bool AreValidBreakLimits(float maxForce, float maxTorque) { return maxForce > 0.0f && maxTorque > 0.0f; }
// The same turn as the angle (radians), within a half turn either way, where joints read angles.
float KitWrappedAngle(float radians);
// The measure for the angular motions and the limits asked for them (radians, by axis).
KitTurnMeasure KitMeasureTurn(const KitD6Motion motions[3], const float low[3], const float high[3]);
KitTurnMeasure KitMeasureTurn(const KitD6JointDesc& desc);

// One stop of a revolute joint: the angle in radians, the bounce at it, and a hardness in 0 to 1
// that the back ends leave unused.
struct KitJointLimitDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;
};

struct KitJointLimitPairDesc
{
    KitJointLimitDesc low;
    KitJointLimitDesc high;

    // Finite stops, low not above high, restitutions and hardnesses in 0 to 1.
    bool IsValid(std::string* why = nullptr) const;
};

// Turns a revolute joint at the target speed (radians a second) with at most the force; with free
// spin the motor only drives, never brakes a joint that turns faster.
struct KitMotorDesc
{
    float velTarget = 0.0f;
    float maxForce = 0.0f;
    bool freeSpin = false;

    // A finite target and a force that is finite and not negative.
    bool IsValid(std::string* why = nullptr) const;
};

enum KitRevoluteJointFlags
{
    kKitRevoluteLimitEnabled = 0x1,
    kKitRevoluteMotorEnabled = 0x2,
    kKitRevoluteSpringEnabled = 0x4,
    kKitRevoluteKnownFlags = 0x7,
};

// Turns actor 0 against actor 1 about the frames' axes, everything else held; its limits, motor
// and spring act while their flags are set, and obey their rules either way.
struct KitRevoluteJointDesc : KitJointDesc
{
    KitRevoluteJointDesc() : KitJointDesc(kKitJointRevolute) {}

    KitJointLimitPairDesc limit;
    KitMotorDesc motor;
    KitSpringDesc spring;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872f;
    int projectionMode = 0;
    uint32_t flags = 0;

    bool AreValuesValid(std::string* why = nullptr) const override;
};

enum KitDistanceJointFlags
{
    kKitDistanceMaxEnabled = 0x1,
    kKitDistanceMinEnabled = 0x2,
    kKitDistanceSpringEnabled = 0x4,
    kKitDistanceKnownFlags = 0x7,
};

// Keeps the distance between the two anchors within its band, while its flags say so, with a
// spring pulling it towards the spring's target distance.
struct KitDistanceJointDesc : KitJointDesc
{
    KitDistanceJointDesc() : KitJointDesc(kKitJointDistance) {}

    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    KitSpringDesc spring;
    uint32_t flags = 0;

    // Distances, spring and damper finite and not negative.
    bool AreValuesValid(std::string* why = nullptr) const override;
};

// The parts of a live joint its operations change in place, as the back end hears of them.
enum KitJointSettings
{
    kKitJointLimitsChanged = 0x1,
    kKitJointMotorChanged = 0x2,
    kKitJointSpringChanged = 0x4,
    kKitJointFlagsChanged = 0x8,
    kKitJointDriveTargetsChanged = 0x10,
};

// States a joint can be in.
enum KitJointState
{
    kKitJointUnbound = 0,
    kKitJointSimulating = 1,
    kKitJointBroken = 2,
};

// Events of a contact pair, as reported and as set on actor-group pairs.
enum KitContactPairFlags
{
    kKitIgnorePair = 0x1,
    kKitNotifyOnStartTouch = 0x2,
    kKitNotifyOnEndTouch = 0x4,
    kKitNotifyOnTouch = 0x8,
};

// The kit's byte stream: the cooker writes a mesh's cooked data into one and the SDK creates the
// mesh from it. Values travel as the machine's raw bytes; the store operations return the stream.
class KitStream
{
public:
    virtual ~KitStream() {}
    virtual uint8_t readByte() = 0;
    virtual uint16_t readWord() = 0;
    virtual uint32_t readDword() = 0;
    virtual float readFloat() = 0;
    virtual double readDouble() = 0;
    virtual void readBuffer(void* destination, unsigned int size) = 0;
    virtual KitStream& storeByte(uint8_t value) = 0;
    virtual KitStream& storeWord(uint16_t value) = 0;
    virtual KitStream& storeDword(uint32_t value) = 0;
    virtual KitStream& storeFloat(float value) = 0;
    virtual KitStream& storeDouble(double value) = 0;
    virtual KitStream& storeBuffer(const void* source, unsigned int size) = 0;
};
