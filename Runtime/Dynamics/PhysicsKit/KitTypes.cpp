/*
 * Judges whether the physics kit's descriptors hold usable values, and supplies pose arithmetic,
 * parameter defaults, the tire force curve and the choice of angles by which a joint measures its
 * turn. A check stops at the first bad value, writes the reason to an optional string and returns
 * false. Checks nest: an actor asks its shapes and its body, a wheel shape asks its wheel
 * descriptor, and that asks its two tire curves. Six-axis joints are judged in two steps, first
 * value by value and then for whether the values agree, and the second step relies on the first
 * having passed. Nothing here keeps state between calls.
 */
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Utilities/MathUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{

// Returns false so that a check can set its reason and fail in one statement. The caller's string
// is left alone when a check passes, so its text means something only after a false result.
bool Refuse(std::string* why, const std::string& reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}

// The finite test turns away NaN and infinity, so callers need no separate test for them; zero
// passes here but not in Positive.
bool NonNegative(float value) { return IsFinite(value) && value >= 0.0f; }
bool Positive(float value) { return IsFinite(value) && value > 0.0f; }
bool NonNegative(const Vector3f& v) { return NonNegative(v.x) && NonNegative(v.y) && NonNegative(v.z); }
// A size of a shape: finite, above 0 (or 0 as well), and within the kit's reach.
bool PositiveSize(float value) { return Positive(value) && IsWithinReach(value); }
// Zero is allowed on each axis, so a flat box passes.
bool NonNegativeSize(const Vector3f& v) { return NonNegative(v) && IsWithinReach(v); }

// Joint frames: unit-ish axes that are close to perpendicular.
bool IsFrame(const Vector3f& axis, const Vector3f& normal)
{
    if (!IsFinite(axis) || !IsFinite(normal))
        return false;
    // The lengths are squared: 0.9 here is a length of about 0.95. For unit vectors a dot product
    // of 0.1 lets the pair stand about 5.7 degrees off perpendicular.
    return SqrMagnitude(axis) >= 0.9f && SqrMagnitude(normal) >= 0.9f && std::fabs(Dot(axis, normal)) <= 0.1f;
}

bool ValidSoftLimit(const KitJointLimitSoftDesc& limit)
{
    // The limit's value may have any sign here, because its range depends on which motion it
    // limits; KitD6JointDesc::DoValuesAgree judges that. A NaN restitution fails both comparisons.
    return IsFinite(limit.value) && limit.restitution >= 0.0f && limit.restitution <= 1.0f && NonNegative(limit.spring)
        && NonNegative(limit.damping);
}

bool ValidDrive(const KitJointDriveDesc& drive)
{
    // Infinity passes as a force limit, unlike for the spring and damping, which must be finite.
    return NonNegative(drive.spring) && NonNegative(drive.damping) && !std::isnan(drive.forceLimit) && drive.forceLimit >= 0.0f;
}

// An enum can carry a number that names none of its values, so the three known ones are tested one
// by one.
bool ValidMotion(KitD6Motion motion) { return motion == kKitD6MotionLocked || motion == kKitD6MotionLimited || motion == kKitD6MotionFree; }
}

KitPose KitPose::Inverse() const
{
    const Quaternionf inverse = Conjugate(rotation);
    // Solving p = R * x + t for x gives inverse(R) * p + inverse(R) * -t, hence the turned,
    // negated position. The conjugate equals the inverse only for a unit rotation, so normalize
    // first. Example: position (1, 0, 0) with a quarter turn about z inverts to position (0, 1, 0)
    // with the opposite turn.
    return KitPose(inverse * -position, inverse);
}

// Applies b first and then a, so the order of the operands matters. Example: a at (1, 0, 0) with a
// quarter turn about z, times b at (2, 0, 0) without a turn, lands at (1, 2, 0).
KitPose operator*(const KitPose& a, const KitPose& b)
{
    return KitPose(a.rotation * b.position + a.position, a.rotation * b.rotation);
}

// The rotation need not have unit length to pass; NormalizedPose brings it there.
bool IsValidPose(const KitPose& pose) { return IsFinite(pose.position) && IsWithinReach(pose.position) && IsValidRotation(pose.rotation); }

// The bound is on the squared length, so the length must exceed 0.001. That keeps the division in
// NormalizedPose away from zero.
bool IsValidRotation(const Quaternionf& rotation) { return IsFinite(rotation) && SqrMagnitude(rotation) > 1e-6f; }

std::string KitNumberText(float value)
{
    char text[32];
    // The %g format keeps six significant digits and drops trailing zeros, so 0.5 reads "0.5" and
    // 1234567 reads "1.23457e+06". Even a float with sign and exponent fits well within 32
    // characters.
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

std::string KitVectorText(const Vector3f& value)
{
    return "(" + KitNumberText(value.x) + ", " + KitNumberText(value.y) + ", " + KitNumberText(value.z) + ")";
}

// Expects a pose that passes IsValidPose, since a zero rotation would make the scale below
// infinite.
KitPose NormalizedPose(const KitPose& pose)
{
    const float length = Magnitude(pose.rotation);
    // Transforms hand over rotations a rounding away from unit length: leave those bit for bit.
    if (std::fabs(length - 1.0f) < 1e-6f)
        return pose;
    // Only the rotation is scaled: one of length 2 is multiplied by 0.5, while the position stays
    // as it was.
    return KitPose(pose.position, pose.rotation * (1.0f / length));
}

// Takes a plain int so that a number can be tested before it is treated as a KitParameter. Keep
// these cases in step with KitParameterDefault, which answers 0 for a parameter it does not list.
bool IsKnownKitParameter(int parameter)
{
    switch (parameter)
    {
        case kKitSkinWidth:
        case kKitDefaultSleepLinearVelocitySquared:
        case kKitDefaultSleepAngularVelocitySquared:
        case kKitBounceThreshold:
        case kKitMaxAngularVelocity:
            return true;
        default:
            return false;
    }
}

float KitParameterDefault(KitParameter parameter)
{
    switch (parameter)
    {
        case kKitSkinWidth: return 0.025f;
        // The sleep parameters hold squared velocities, so the defaults are written as squares:
        // 0.15 becomes 0.0225, and 0.14 below becomes 0.0196.
        case kKitDefaultSleepLinearVelocitySquared: return 0.15f * 0.15f;
        case kKitDefaultSleepAngularVelocitySquared: return 0.14f * 0.14f;
        case kKitBounceThreshold: return -2.0f;
        case kKitMaxAngularVelocity: return 7.0f;
    }
    return 0.0f;
}

bool KitSceneDesc::IsValid(std::string* why) const
{
    if (!IsFinite(gravity))
        return Refuse(why, "the gravity is not finite");
    // Zero is refused along with negative, NaN and infinite steps.
    if (!Positive(maxTimestep))
        return Refuse(why, "the maximum time step must be positive");
    if (maxIterations < 1)
        return Refuse(why, "the maximum number of sub-steps must be at least 1");
    if (timeStepMethod != kKitTimeStepFixed && timeStepMethod != kKitTimeStepVariable)
        return Refuse(why, "unknown time step method");
    return true;
}

bool KitMaterialDesc::IsValid(std::string* why) const
{
    if (!NonNegative(dynamicFriction) || !NonNegative(staticFriction))
        return Refuse(why, "frictions must be finite and not negative");
    if (!IsFinite(restitution) || restitution < 0.0f || restitution > 1.0f)
        return Refuse(why, "the restitution must lie between 0 and 1");
    // These are checked even when the material is not anisotropic, so unused values must still be
    // sound.
    if (!NonNegative(dynamicFrictionV) || !NonNegative(staticFrictionV))
        return Refuse(why, "frictions along the second direction must be finite and not negative");
    if (!IsFinite(dirOfAnisotropy))
        return Refuse(why, "the direction of anisotropy is not finite");
    // Unit length matters only with the anisotropic flag; without it a zero direction passes. The
    // tolerance is on the squared length, so the length itself may be off by about 0.0005.
    if ((flags & kKitMaterialAnisotropic) != 0 && std::fabs(SqrMagnitude(dirOfAnisotropy) - 1.0f) > 1e-3f)
        return Refuse(why, "an anisotropic material needs a unit direction of anisotropy");
    // Both modes are range-checked against the count because either may have been filled from an
    // arbitrary number.
    if (frictionCombineMode < 0 || frictionCombineMode >= kKitCombineModeCount || restitutionCombineMode < 0
        || restitutionCombineMode >= kKitCombineModeCount)
        return Refuse(why, "unknown combine mode");
    return true;
}

// Floats are compared without a tolerance, so a friction that differs by one rounding makes the
// materials different, and a NaN friction makes a descriptor unequal even to itself.
bool KitMaterialDesc::operator==(const KitMaterialDesc& other) const
{
    return dynamicFriction == other.dynamicFriction && staticFriction == other.staticFriction && restitution == other.restitution
        && dynamicFrictionV == other.dynamicFrictionV && staticFrictionV == other.staticFrictionV
        && dirOfAnisotropy == other.dirOfAnisotropy && flags == other.flags && frictionCombineMode == other.frictionCombineMode
        && restitutionCombineMode == other.restitutionCombineMode;
}

// Like the other makers below, sets the type and the fields that go with it and leaves the rest at
// the descriptor's defaults. Nothing is checked here; IsValid does that.
KitShapeDesc KitShapeDesc::Box(const Vector3f& halfExtents)
{
    KitShapeDesc desc;
    desc.type = kKitShapeBox;
    desc.dimensions = halfExtents;
    return desc;
}

KitShapeDesc KitShapeDesc::Sphere(float r)
{
    KitShapeDesc desc;
    desc.type = kKitShapeSphere;
    desc.radius = r;
    return desc;
}

KitShapeDesc KitShapeDesc::Capsule(float r, float h)
{
    KitShapeDesc desc;
    desc.type = kKitShapeCapsule;
    desc.radius = r;
    desc.height = h;
    return desc;
}

KitShapeDesc KitShapeDesc::Wheel(float r)
{
    KitShapeDesc desc;
    desc.type = kKitShapeWheel;
    desc.radius = r;
    return desc;
}

// Stores the pointer as given, null included; IsValid refuses a null mesh.
KitShapeDesc KitShapeDesc::Convex(KitConvexMesh* mesh)
{
    KitShapeDesc desc;
    desc.type = kKitShapeConvex;
    desc.convexMesh = mesh;
    return desc;
}

KitShapeDesc KitShapeDesc::TriangleMesh(KitTriangleMesh* mesh)
{
    KitShapeDesc desc;
    desc.type = kKitShapeMesh;
    desc.triangleMesh = mesh;
    return desc;
}

// After the pose and the group, looks only at fields that go with the type, so a stray negative
// radius does not spoil a box.
bool KitShapeDesc::IsValid(std::string* why) const
{
    if (!IsValidPose(localPose))
        return Refuse(why, "the shape's local pose is not finite");
    // The message spells out the number, so it has to change together with kKitShapeGroupCount.
    if (group >= kKitShapeGroupCount)
        return Refuse(why, "the shape's group must lie below 32");
    // There is no default case: a type that matches none of these leaves the switch and is refused
    // at the end.
    switch (type)
    {
        case kKitShapeBox:
            if (!NonNegativeSize(dimensions))
                return Refuse(why, "a box's dimensions must be finite, not negative and within the kit's reach");
            return true;
        case kKitShapeSphere:
            if (!PositiveSize(radius))
                return Refuse(why, "a sphere's radius must be finite, above 0 and within the kit's reach");
            return true;
        case kKitShapeCapsule:
            if (!PositiveSize(radius) || !PositiveSize(height))
                return Refuse(why, "a capsule's radius and height must be finite, above 0 and within the kit's reach");
            // Clearing the known bits leaves only the unknown ones, so one unknown bit is enough
            // to refuse. The other known-flags tests work the same way.
            if ((capsuleFlags & ~uint32_t(kKitCapsuleKnownFlags)) != 0)
                return Refuse(why, "unknown capsule flags");
            return true;
        case kKitShapeWheel:
            if (!PositiveSize(radius))
                return Refuse(why, "a wheel's radius must be finite, above 0 and within the kit's reach");
            if ((shapeFlags & kKitTriggerEnable) != 0)
                return Refuse(why, "a wheel cannot be a trigger");
            // The wheel descriptor gives the final answer, and on failure the reason comes from
            // it.
            return wheel.IsValid(why);
        case kKitShapeConvex:
        case kKitShapeMesh:
            // Both mesh types share this branch, and each looks only at its own pointer; a mesh
            // set in the other field does not count. The contents of the mesh are not examined.
            if (type == kKitShapeConvex ? convexMesh == nullptr : triangleMesh == nullptr)
                return Refuse(why, type == kKitShapeConvex ? "a convex shape needs a convex mesh" : "a triangle-mesh shape needs a triangle mesh");
            if ((meshFlags & ~uint32_t(kKitMeshSmoothSphereCollisions)) != 0)
                return Refuse(why, "unknown mesh shape flags");
            return true;
    }
    return Refuse(why, "unknown shape type");
}

bool KitTireFunctionDesc::IsValid(std::string* why) const
{
    if (!IsFinite(extremumSlip) || !IsFinite(asymptoteSlip) || !IsFinite(extremumValue) || !IsFinite(asymptoteValue)
        || !IsFinite(stiffnessFactor))
        return Refuse(why, "a tire curve's values must be finite");
    // The strict order keeps both divisions in HermiteEval away from zero: one divides by the
    // extremum slip, the other by the gap between the two slips. Equal slips are therefore
    // refused.
    if (!(extremumSlip > 0.0f) || !(extremumSlip < asymptoteSlip))
        return Refuse(why, "a tire curve's extremum slip must lie above 0 and below its asymptote slip");
    if (!(extremumValue > 0.0f) || !(asymptoteValue > 0.0f))
        return Refuse(why, "a tire curve's extremum and asymptote values must lie above 0");
    if (stiffnessFactor < 0.0f)
        return Refuse(why, "a tire curve's stiffness factor must not be negative");
    return true;
}

// Gives the curve's value at a slip, mirrored for negative slip. It rises from 0 to the extremum,
// eases to the asymptote and stays flat beyond. With extremum (1, 2) and asymptote (2, 1), a slip
// of 0.5 gives 1.25, 1.5 gives 1.5 and -3 gives -1. The stiffness factor takes no part here. Needs
// a curve that passes IsValid.
float KitTireFunctionDesc::HermiteEval(float slip) const
{
    const float s = std::fabs(slip);
    float value;
    if (s < extremumSlip)
    {
        const float t = s / extremumSlip;
        // At t = 1 the polynomial is 1 and its slope 1 + 2 - 3 is 0, so the curve meets the next
        // piece at the peak without a kink.
        value = (t + t * t - t * t * t) * extremumValue;
    }
    else if (s < asymptoteSlip)
    {
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        // The blend 3t^2 - 2t^3 runs from 0 to 1 with zero slope at both ends, so the curve joins
        // the peak and the flat tail smoothly.
        value = extremumValue + (asymptoteValue - extremumValue) * (3.0f * t * t - 2.0f * t * t * t);
    }
    else
        value = asymptoteValue;
    return slip < 0.0f ? -value : value;
}

bool KitTireFunctionDesc::operator==(const KitTireFunctionDesc& other) const
{
    return extremumSlip == other.extremumSlip && extremumValue == other.extremumValue && asymptoteSlip == other.asymptoteSlip
        && asymptoteValue == other.asymptoteValue && stiffnessFactor == other.stiffnessFactor;
}

bool KitWheelDesc::IsValid(std::string* why) const
{
    if (!NonNegative(suspensionTravel) || !IsWithinReach(suspensionTravel))
        return Refuse(why, "a wheel's suspension travel must be finite, not negative and within the kit's reach");
    // Must be above 0, so a wheel of infinite mass, whose inverse would be 0, is refused.
    if (!Positive(inverseWheelMass))
        return Refuse(why, "a wheel's inverse mass must be finite and above 0");
    if (!IsFinite(motorTorque) || !IsFinite(steerAngle))
        return Refuse(why, "a wheel's motor torque and steer angle must be finite");
    if (!NonNegative(brakeTorque))
        return Refuse(why, "a wheel's brake torque must be finite and not negative");
    if (!NonNegative(suspension.spring) || !NonNegative(suspension.damper))
        return Refuse(why, "a wheel's suspension spring and damper must be finite and not negative");
    if (!IsFinite(suspension.targetValue) || suspension.targetValue < 0.0f || suspension.targetValue > 1.0f)
        return Refuse(why, "a wheel's suspension target must lie between 0 and 1");
    if ((wheelFlags & ~uint32_t(kKitWheelKnownFlags)) != 0)
        return Refuse(why, "unknown wheel flags");
    // The lateral curve is looked at only if the longitudinal one passes, so the reason belongs to
    // the first curve that fails.
    return longitudalTireForceFunction.IsValid(why) && lateralTireForceFunction.IsValid(why);
}

// Judges the body on its own. A mass or inertia of 0 passes here because shapes and density may
// stand in for it, which only KitActorDesc::IsValid can tell.
bool KitBodyDesc::IsValid(std::string* why) const
{
    if (!IsValidPose(massLocalPose))
        return Refuse(why, "the centre of mass is not finite");
    if (!NonNegative(massSpaceInertia) || !IsSimulatableInertia(massSpaceInertia))
        return Refuse(why, "the inertia about each axis must be 0 or lie between 1e-20 and 1e20");
    // Zero is let through before the range test, which would otherwise see a mass below its lower
    // bound.
    if (!NonNegative(mass) || (mass != 0.0f && !IsSimulatableMass(mass)))
        return Refuse(why, "the mass must be 0 or lie between 1e-20 and 1e7");
    if (!IsFinite(linearVelocity) || !IsFinite(angularVelocity))
        return Refuse(why, "the velocities are not finite");
    if (!NonNegative(wakeUpCounter))
        return Refuse(why, "the wake counter must be finite and not negative");
    if (!NonNegative(linearDamping) || !NonNegative(angularDamping))
        return Refuse(why, "the damping must be finite and not negative");
    // Only finiteness is required of these three; their sign is not checked.
    if (!IsFinite(maxAngularVelocity) || !IsFinite(sleepLinearVelocity) || !IsFinite(sleepAngularVelocity))
        return Refuse(why, "the velocity limits are not finite");
    if (solverIterationCount < 1)
        return Refuse(why, "the solver iteration count must be at least 1");
    return true;
}

// Checks the parts first and the rules between them last, so the mass rules can rely on sound
// shapes and a sound body.
bool KitActorDesc::IsValid(std::string* why) const
{
    if (!IsValidPose(globalPose))
        return Refuse(why, "the actor's pose is not finite");
    if (!IsFinite(density) || density < 0.0f)
        return Refuse(why, "the density must be finite and not negative");
    for (const KitShapeDesc& shape : shapes)
    {
        if (!shape.IsValid(why))
            return false;
    }
    // An actor without a body is static and needs neither mass nor density; its shapes have been
    // checked above.
    if (body == nullptr)
        return true;
    if (!body->IsValid(why))
        return false;
    if ((body->flags & kKitBodyKinematic) == 0)
    {
        for (const KitShapeDesc& shape : shapes)
        {
            if (shape.type == kKitShapeMesh)
                return Refuse(why, "a triangle mesh goes only on a static actor or a kinematic body");
        }
    }
    bool solid = false;
    // Wheels weigh nothing: only the ground sees them.
    for (const KitShapeDesc& shape : shapes)
        solid = solid || ((shape.shapeFlags & kKitTriggerEnable) == 0 && shape.type != kKitShapeWheel);
    // A body's mass comes from its descriptor or from its solid shapes at a density.
    if (body->mass > 0.0f)
    {
        if (density != 0.0f)
            return Refuse(why, "a body gets either a mass or a density, not both");
        // Without a solid shape there is nothing to work an inertia out from, so all three
        // components must be given. With a solid shape a zero inertia passes.
        if (!solid && (body->massSpaceInertia.x <= 0.0f || body->massSpaceInertia.y <= 0.0f || body->massSpaceInertia.z <= 0.0f))
            return Refuse(why, "a body without solid shapes needs a positive inertia");
        return true;
    }
    // The mass is 0 here, since body->IsValid refused a negative one. Example: density 2 with a
    // box passes, but density 2 with only wheels or triggers does not. The rule holds for
    // kinematic bodies too.
    if (density > 0.0f && solid)
        return true;
    return Refuse(why, "a body needs a positive mass, or solid shapes and a positive density");
}

bool KitJointDesc::AreValuesValid(std::string* why) const
{
    // Equal pointers cover two cases, both null and the same actor twice. One null actor is
    // allowed.
    if (actors[0] == actors[1])
        return Refuse(why, actors[0] == nullptr ? "a joint needs at least one actor" : "a joint needs two different actors");
    for (int i = 0; i < 2; ++i)
    {
        if (actors[i] != nullptr && !actors[i]->IsDynamic())
            return Refuse(why, "a joint's actors must be dynamic");
        // The anchor and frame are checked for both sides, also where the actor is null.
        if (!IsFinite(localAnchor[i]))
            return Refuse(why, "a joint's anchor is not finite");
        if (!IsWithinReach(localAnchor[i]))
            return Refuse(why, "a joint's anchor lies beyond the kit's reach");
        if (!IsFrame(localAxis[i], localNormal[i]))
            return Refuse(why, "a joint's axis and normal must be unit length and perpendicular");
    }
    if (!AreValidBreakLimits(maxForce, maxTorque))
        return Refuse(why, "a joint's break force and torque must be above 0");
    return true;
}

bool KitD6JointDesc::AreValuesValid(std::string* why) const
{
    // The base checks run first and have already written the reason if they fail.
    if (!KitJointDesc::AreValuesValid(why))
        return false;
    const KitD6Motion motions[] = {xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion};
    for (KitD6Motion motion : motions)
    {
        if (!ValidMotion(motion))
            return Refuse(why, "unknown joint motion");
    }
    // Limits and drives are checked whatever the motions and flags say, so a value that is not in
    // use must still be finite.
    const KitJointLimitSoftDesc* limits[] = {&linearLimit, &swing1Limit, &swing2Limit, &twistLimit.low, &twistLimit.high};
    for (const KitJointLimitSoftDesc* limit : limits)
    {
        if (!ValidSoftLimit(*limit))
            return Refuse(why, "a joint limit is not finite or out of range");
    }
    const KitJointDriveDesc* drives[] = {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive};
    for (const KitJointDriveDesc* drive : drives)
    {
        if (!ValidDrive(*drive))
            return Refuse(why, "a joint drive is not finite or negative");
    }
    if (!IsFinite(drivePosition) || !IsFinite(driveOrientation) || !IsFinite(driveLinearVelocity) || !IsFinite(driveAngularVelocity)
        || !IsFinite(projectionDistance) || !IsFinite(projectionAngle) || !IsFinite(gearRatio))
        return Refuse(why, "a joint target is not finite");
    return true;
}

// Judges combinations, and expects AreValuesValid to have passed: each comparison looks for a bad
// value, and a NaN would answer false to all of them. Ranges are tested only for limited motions,
// so a leftover limit on a locked or free one is accepted.
bool KitD6JointDesc::DoValuesAgree(std::string* why) const
{
    if ((flags & kKitD6SlerpDrive) != 0
        && (swing1Motion == kKitD6MotionLocked || swing2Motion == kKitD6MotionLocked || twistMotion == kKitD6MotionLocked))
        return Refuse(why, "a slerp drive needs every angular motion unlocked");
    if ((flags & kKitD6GearEnabled) != 0 && twistMotion == kKitD6MotionLocked)
        return Refuse(why, "a gear needs the twist unlocked");
    // One linear limit serves all three directions, so a single limited direction is enough to
    // make its sign matter.
    if (linearLimit.value < 0.0f && (xMotion == kKitD6MotionLimited || yMotion == kKitD6MotionLimited || zMotion == kKitD6MotionLimited))
        return Refuse(why, "a linear limit must not be negative");
    if (swing1Motion == kKitD6MotionLimited && (swing1Limit.value < 0.0f || swing1Limit.value > kPI))
        return Refuse(why, "a swing limit must lie between 0 and pi");
    if (swing2Motion == kKitD6MotionLimited && (swing2Limit.value < 0.0f || swing2Limit.value > kPI))
        return Refuse(why, "a swing limit must lie between 0 and pi");
    // Example: swing1 limited to 2.0 passes beside a limited or locked swing2, but is refused
    // beside a free one, because 2.0 is above pi/2, about 1.57.
    if ((swing1Motion == kKitD6MotionLimited && swing2Motion == kKitD6MotionFree && swing1Limit.value > kPI * 0.5f)
        || (swing2Motion == kKitD6MotionLimited && swing1Motion == kKitD6MotionFree && swing2Limit.value > kPI * 0.5f))
        return Refuse(why, "a limited swing beside a free one must not exceed pi/2");
    // Low may equal high, which leaves a single allowed angle.
    if (twistMotion == kKitD6MotionLimited
        && (twistLimit.low.value < -kPI || twistLimit.high.value > kPI || twistLimit.low.value > twistLimit.high.value))
        return Refuse(why, "a twist limit must lie between -pi and pi with low not above high");
    return true;
}

bool KitD6JointDesc::IsWeld() const
{
    return xMotion == kKitD6MotionLocked && yMotion == kKitD6MotionLocked && zMotion == kKitD6MotionLocked
        && swing1Motion == kKitD6MotionLocked && swing2Motion == kKitD6MotionLocked && twistMotion == kKitD6MotionLocked;
}

// Brings an angle to the nearest equivalent between -pi and pi, because std::remainder rounds the
// quotient to the nearest whole number instead of cutting it off. Example: 4.0 becomes 4.0 -
// 6.283, about -2.283.
float KitWrappedAngle(float radians) { return std::remainder(radians, 2.0f * kPI); }

// Picks which angle is measured second, the one with the least reach, and settles whether its
// range must be cut or the turn measured as swing and twist. Index 0 is the twist, 1 is swing1 and
// 2 is swing2. Limits are copied for all three, but they affect the choice only where the motion
// is limited.
KitTurnMeasure KitMeasureTurn(const KitD6Motion motions[3], const float low[3], const float high[3])
{
    KitTurnMeasure measure;
    // How far each angle may go from no turn; ties keep the swing about y second, then the one
    // about z, so that welds and hinges measure as they always have.
    float reach[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        measure.low[axis] = low[axis];
        measure.high[axis] = high[axis];
        // A limited angle counts by its farther end: -1 to 0.5 has reach 1. Locked counts as 0 and
        // free as infinity, so locked angles come first and free ones last.
        reach[axis] = motions[axis] == kKitD6MotionLocked  ? 0.0f
            : motions[axis] == kKitD6MotionLimited        ? std::max(std::fabs(low[axis]), std::fabs(high[axis]))
                                                          : std::numeric_limits<float>::infinity();
    }
    for (int axis : {2, 0})
    {
        // The strict comparison is what settles ties: an equal reach does not displace the present
        // choice, and since 2 is tried before 0, it wins over the twist.
        if (reach[axis] < reach[measure.second])
            measure.second = axis;
    }
    const int second = measure.second;
    // A locked second angle has no range to cut. A free one can only be chosen when all three are
    // free, so there is nothing to cut then either.
    if (motions[second] != kKitD6MotionLimited)
        return measure;
    const bool allLimited = motions[0] == kKitD6MotionLimited && motions[1] == kKitD6MotionLimited && motions[2] == kKitD6MotionLimited;
    // With all three limited, the swing-and-twist measure is used if the twist has the least reach
    // or if even the least reach is too large. The limits are then returned uncut.
    if (allLimited && (second == 0 || reach[second] > kKitMaxSecondAngle))
    {
        measure.swingAndTwist = true;
        return measure;
    }
    // Here at least one other angle is free, so the swing-and-twist way is not taken. Only an end
    // that lies beyond the maximum is pulled in, and narrowed records which angle lost range.
    if (reach[second] > kKitMaxSecondAngle)
    {
        measure.low[second] = std::max(-kKitMaxSecondAngle, low[second]);
        measure.high[second] = std::min(kKitMaxSecondAngle, high[second]);
        measure.narrowed = second;
    }
    return measure;
}

// Lays the joint's limits out in the index order the other overload expects. The twist has its own
// low and high, while a swing has one value used both ways: 0.5 becomes -0.5 to 0.5.
KitTurnMeasure KitMeasureTurn(const KitD6JointDesc& desc)
{
    const KitD6Motion motions[3] = {desc.twistMotion, desc.swing1Motion, desc.swing2Motion};
    const float low[3] = {desc.twistLimit.low.value, -desc.swing1Limit.value, -desc.swing2Limit.value};
    const float high[3] = {desc.twistLimit.high.value, desc.swing1Limit.value, desc.swing2Limit.value};
    return KitMeasureTurn(motions, low, high);
}

namespace
{
bool InUnitRange(float value) { return IsFinite(value) && value >= 0.0f && value <= 1.0f; }
}

bool KitJointLimitPairDesc::IsValid(std::string* why) const
{
    if (!IsFinite(low.value) || !IsFinite(high.value))
        return Refuse(why, "a joint limit is not finite");
    if (!InUnitRange(low.restitution) || !InUnitRange(high.restitution))
        return Refuse(why, "a joint limit's restitution must lie between 0 and 1");
    if (!InUnitRange(low.hardness) || !InUnitRange(high.hardness))
        return Refuse(why, "a joint limit's hardness must lie between 0 and 1");
    // Equal limits are allowed. Both values are known to be finite by now, so the comparison can
    // be relied on.
    if (low.value > high.value)
        return Refuse(why, "a joint's low limit must not lie above its high limit");
    return true;
}

bool KitMotorDesc::IsValid(std::string* why) const
{
    // The sign is free, so a motor may turn either way; its force, in contrast, must not be
    // negative.
    if (!IsFinite(velTarget))
        return Refuse(why, "a motor's target velocity is not finite");
    if (!NonNegative(maxForce))
        return Refuse(why, "a motor's force must be finite and not negative");
    return true;
}

bool KitSpringDesc::IsValid(std::string* why) const
{
    if (!NonNegative(spring) || !NonNegative(damper))
        return Refuse(why, "a spring and its damper must be finite and not negative");
    if (!IsFinite(targetValue))
        return Refuse(why, "a spring's target is not finite");
    return true;
}

bool KitRevoluteJointDesc::AreValuesValid(std::string* why) const
{
    // The chain stops at the first part that fails, so the reason is that part's own. Limit, motor
    // and spring are checked whether or not the flags use them.
    if (!KitJointDesc::AreValuesValid(why) || !limit.IsValid(why) || !motor.IsValid(why) || !spring.IsValid(why))
        return false;
    if ((flags & ~uint32_t(kKitRevoluteKnownFlags)) != 0)
        return Refuse(why, "unknown revolute joint flags");
    if (!IsFinite(projectionDistance) || !IsFinite(projectionAngle))
        return Refuse(why, "a joint's projection is not finite");
    return true;
}

bool KitDistanceJointDesc::AreValuesValid(std::string* why) const
{
    if (!KitJointDesc::AreValuesValid(why))
        return false;
    // Zero is a valid distance for both ends, and both are checked whatever the flags say.
    if (!NonNegative(minDistance) || !NonNegative(maxDistance))
        return Refuse(why, "a distance joint's distances must be finite and not negative");
    if (!IsWithinReach(minDistance) || !IsWithinReach(maxDistance))
        return Refuse(why, "a distance joint's distances lie beyond the kit's reach");
    if (!spring.IsValid(why))
        return false;
    if ((flags & ~uint32_t(kKitDistanceKnownFlags)) != 0)
        return Refuse(why, "unknown distance joint flags");
    return true;
}
