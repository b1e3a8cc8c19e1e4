/*
 * Lets Mono scripts drive the native physics objects. A typical entry point turns a script
 * reference into a native pointer, forwards one call, and falls back to a default value or to
 * doing nothing when there is no native object. Plain properties are stamped out by macros, while
 * casts, contacts and controller hits are written by hand because they fill script records that
 * hold references. Those records are written field by field over script memory, so the code leans
 * on the layout checks, on the runtime's write barrier, and on making script twins of native
 * objects before their slots are addressed.
 */
#include "Runtime/Export/DynamicsBindings.h"

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Export/ExportTestSeams.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

// These structs cross between native code and scripts by value through the joint properties below,
// with no conversion in between. A field added on one side alone would shift what the other side
// reads, so a change of size stops the build here.
static_assert(sizeof(JointSpring) == 12 && sizeof(JointMotor) == 12 && sizeof(JointLimits) == 24 && sizeof(SoftJointLimit) == 16
        && sizeof(JointDrive) == 16,
    "the joints' settings records lie in memory as scripts hold them");
// The collider is the record's one reference and fills its last 8 bytes, so the check holds for
// 64-bit pointers. The 48 bytes are also the stride at which RaycastAll steps through its result
// array.
static_assert(sizeof(ScriptRaycastHit) == 48 && offsetof(ScriptRaycastHit, collider) == 40,
    "a script's hit record keeps its collider at 40 of 48 bytes");
// The forward and sideways friction properties pass this struct by value, so its size has to match
// the script struct exactly.
static_assert(sizeof(WheelFrictionCurve) == 20, "a wheel's friction curve lies in memory as scripts hold it");
// Four vectors of 12 bytes put force at 48. Force and the two slips then end at 60, and the
// alignment of an 8-byte reference moves the collider on to 64, which leaves 4 bytes of padding
// that the script struct must have too.
static_assert(sizeof(ScriptWheelHit) == 72 && offsetof(ScriptWheelHit, collider) == 64 && offsetof(ScriptWheelHit, force) == 48,
    "a script's wheel hit keeps its collider at 64 of 72 bytes");
// Point and normal take 12 bytes each, so the two references follow at 24 and 32 and the element
// is 40 bytes long. ConvertContactToMono writes straight into array elements of this shape.
static_assert(sizeof(ScriptContactPoint) == 40 && offsetof(ScriptContactPoint, thisCollider) == 24 &&
    offsetof(ScriptContactPoint, otherCollider) == 32, "a script's contact point keeps its colliders at 24 and 32");

namespace
{
// References reach script memory only through the runtime's barrier: the record may sit in an
// object the collector has already moved to an older generation.
void StoreReference(MonoObject** slot, MonoObject* value)
{
    // The runtime call does the store itself as well as its own bookkeeping, so no plain
    // assignment goes with it. Null is stored the same way when a cast clears an old collider.
    mono_gc_wbarrier_generic_store(slot, value);
}

// Everything of a hit but the collider, which the caller fills through the barrier.
void CopyHitValues(const RaycastHit& hit, ScriptRaycastHit& out)
{
    // These are plain values without references, so ordinary assignment is enough and the barrier
    // is not involved.
    out.point = hit.point;
    out.normal = hit.normal;
    out.faceID = hit.faceID;
    out.distance = hit.distance;
    out.uv = Vector2f(hit.u, hit.v);
}

// The ray of a script's cast: false for a direction too short to give one, and for values the
// physics kit must never see.
bool PrepareRay(const Vector3f& origin, const Vector3f& direction, Ray& ray)
{
    // This comes before the length is taken, because a NaN or infinite component would spoil the
    // division below and travel on into the kit.
    if (!IsFinite(origin) || !IsFinite(direction))
        return false;
    // The direction is scaled to length one, so a cast's distance counts in world units however
    // long the script's vector was. A direction of (0, 0, 2) has length 2 and becomes (0, 0, 1).
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length fails as well. A zero direction ends
    // here, before it can cause a division by zero.
    if (!(length > 0.00001f))
        return false;
    // The out parameter is written on success only, so callers must not use their ray after a
    // false return.
    ray = Ray(origin, direction / length);
    return true;
}

// Null unless a test sets it. RaycastAll calls it with the element's index after that element's
// collider has been stored, which lets a test step in between the making of two twins.
void (*s_RaycastAllElementHook)(int) = nullptr;
} // namespace

// Installs the callback that RaycastAll runs per element. Passing null switches it off again, and
// there is one hook for the whole process, so a new one replaces the last.
void TestSeams::SetRaycastAllElementHook(void (*hook)(int))
{
    s_RaycastAllElementHook = hook;
}

// Class only forms the function's name and Native is the C++ type. They are separate because a
// qualified type such as Halvo::HingeJoint cannot be pasted into an identifier. Read is a call
// made on the target, and its result is converted to Type, which is how an enum leaves as an int.
// Without a target the caller gets Type().
#define HALVO_GETTER(Class, Native, Name, Type, Read) \
    Type Class##_Get_Custom_Prop##Name(Reference<Native> self) \
    { \
        Native* target = GetReference(self); \
        if (target == nullptr) \
            return Type(); \
        return Type(target->Read); \
    }
// Write is pasted in as an expression and refers to the parameter by name, so that parameter has
// to stay called value. Without a target the assignment is dropped without a sign.
#define HALVO_SETTER(Class, Native, Name, Type, Write) \
    void Class##_Set_Custom_Prop##Name(Reference<Native> self, Type value) \
    { \
        if (Native* target = GetReference(self)) \
            target->Write; \
    }
// Makes the pair for a readable and writable property. With Class Rigidbody and Name Mass it gives
// Rigidbody_Get_Custom_PropMass and Rigidbody_Set_Custom_PropMass, the names that the script side
// has to be bound to.
#define HALVO_PROPERTY(Class, Native, Name, Type, Read, Write) \
    HALVO_GETTER(Class, Native, Name, Type, Read) \
    HALVO_SETTER(Class, Native, Name, Type, Write)
// The two directions differ in type: the getter returns a C++ bool, while the setter takes a
// ScriptingBool. Users of the macro therefore write value != 0, which makes any nonzero value
// count as true.
#define HALVO_BOOL_PROPERTY(Class, Native, Name, Read, Write) \
    HALVO_GETTER(Class, Native, Name, bool, Read) \
    HALVO_SETTER(Class, Native, Name, ScriptingBool, Write)

// ---- Rigidbody ----
HALVO_PROPERTY(Rigidbody, Rigidbody, Velocity, Vector3f, GetVelocity(), SetVelocity(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, AngularVelocity, Vector3f, GetAngularVelocity(), SetAngularVelocity(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, Drag, float, GetDrag(), SetDrag(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, AngularDrag, float, GetAngularDrag(), SetAngularDrag(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, Mass, float, GetMass(), SetMass(value))
HALVO_BOOL_PROPERTY(Rigidbody, Rigidbody, UseGravity, GetUseGravity(), SetUseGravity(value != 0))
HALVO_BOOL_PROPERTY(Rigidbody, Rigidbody, IsKinematic, GetIsKinematic(), SetIsKinematic(value != 0))
HALVO_BOOL_PROPERTY(Rigidbody, Rigidbody, FreezeRotation, GetFreezeRotation(), SetFreezeRotation(value != 0))
HALVO_BOOL_PROPERTY(Rigidbody, Rigidbody, DetectCollisions, GetDetectCollisions(), SetDetectCollisions(value != 0))
HALVO_BOOL_PROPERTY(Rigidbody, Rigidbody, UseConeFriction, GetUseConeFriction(), SetUseConeFriction(value != 0))
HALVO_PROPERTY(Rigidbody, Rigidbody, Interpolation, int, GetInterpolation(), SetInterpolation(RigidbodyInterpolation(value)))
HALVO_PROPERTY(Rigidbody, Rigidbody, CenterOfMass, Vector3f, GetCenterOfMass(), SetCenterOfMass(value))
HALVO_GETTER(Rigidbody, Rigidbody, WorldCenterOfMass, Vector3f, GetWorldCenterOfMass())
HALVO_PROPERTY(Rigidbody, Rigidbody, InertiaTensor, Vector3f, GetInertiaTensor(), SetInertiaTensor(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, InertiaTensorRotation, Quaternionf, GetInertiaTensorRotation(), SetInertiaTensorRotation(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, Position, Vector3f, GetPosition(), SetPosition(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, Rotation, Quaternionf, GetRotation(), SetRotation(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, SolverIterationCount, int, GetSolverIterationCount(), SetSolverIterationCount(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, SleepVelocity, float, GetSleepVelocity(), SetSleepVelocity(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, SleepAngularVelocity, float, GetSleepAngularVelocity(), SetSleepAngularVelocity(value))
HALVO_PROPERTY(Rigidbody, Rigidbody, MaxAngularVelocity, float, GetMaxAngularVelocity(), SetMaxAngularVelocity(value))

void Rigidbody_CUSTOM_SetDensity(Reference<Rigidbody> self, float density)
{
    // Density has a setter and no getter, so it is written out by hand instead of going through
    // the property macros.
    if (Rigidbody* body = GetReference(self))
        body->SetDensity(density);
}

// Vectors and rotations given to methods arrive by pointer, unlike those given to property
// setters, which come by value. The pointer is followed only once the body has been found.
void Rigidbody_CUSTOM_MovePosition(Reference<Rigidbody> self, const Vector3f* position)
{
    if (Rigidbody* body = GetReference(self))
        body->MovePosition(*position);
}

void Rigidbody_CUSTOM_MoveRotation(Reference<Rigidbody> self, const Quaternionf* rotation)
{
    if (Rigidbody* body = GetReference(self))
        body->MoveRotation(*rotation);
}

// The mode goes through as the plain int the script passed. What it accepts is decided by the body
// and not here, and the same holds for the other force and torque calls.
void Rigidbody_CUSTOM_AddForce(Reference<Rigidbody> self, const Vector3f* force, int mode)
{
    if (Rigidbody* body = GetReference(self))
        body->AddForce(*force, mode);
}

void Rigidbody_CUSTOM_AddRelativeForce(Reference<Rigidbody> self, const Vector3f* force, int mode)
{
    if (Rigidbody* body = GetReference(self))
        body->AddRelativeForce(*force, mode);
}

void Rigidbody_CUSTOM_AddTorque(Reference<Rigidbody> self, const Vector3f* torque, int mode)
{
    if (Rigidbody* body = GetReference(self))
        body->AddTorque(*torque, mode);
}

void Rigidbody_CUSTOM_AddRelativeTorque(Reference<Rigidbody> self, const Vector3f* torque, int mode)
{
    if (Rigidbody* body = GetReference(self))
        body->AddRelativeTorque(*torque, mode);
}

void Rigidbody_CUSTOM_AddForceAtPosition(Reference<Rigidbody> self, const Vector3f* force, const Vector3f* position, int mode)
{
    if (Rigidbody* body = GetReference(self))
        body->AddForceAtPosition(*force, *position, mode);
}

// The arguments keep the order of the native call, and only the position comes by pointer. Radius
// and upwards modifier are passed on as they are, without a range check at this level.
void Rigidbody_CUSTOM_AddExplosionForce(Reference<Rigidbody> self, float force, const Vector3f* position, float radius, float upwardsModifier, int mode)
{
    if (Rigidbody* body = GetReference(self))
        body->AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}

// The native call reports through two out parameters, the point and its squared distance. Scripts
// get the point only, and the distance is dropped.
Vector3f Rigidbody_CUSTOM_ClosestPointOnBounds(Reference<Rigidbody> self, const Vector3f* position)
{
    Rigidbody* body = GetReference(self);
    if (body == nullptr)
        return Vector3f();
    Vector3f closest;
    float sqrDistance = 0.0f;
    body->ClosestPointOnBounds(*position, closest, sqrDistance);
    return closest;
}

// Takes a point in world space, where its relative sister below takes one in the body's own terms.
// Both return a default vector when there is no body, which a script cannot tell from a real
// result of the same value.
Vector3f Rigidbody_CUSTOM_GetPointVelocity(Reference<Rigidbody> self, const Vector3f* worldPoint)
{
    Rigidbody* body = GetReference(self);
    return body != nullptr ? body->GetPointVelocity(*worldPoint) : Vector3f();
}

Vector3f Rigidbody_CUSTOM_GetRelativePointVelocity(Reference<Rigidbody> self, const Vector3f* relativePoint)
{
    Rigidbody* body = GetReference(self);
    return body != nullptr ? body->GetRelativePointVelocity(*relativePoint) : Vector3f();
}

void Rigidbody_CUSTOM_Sleep(Reference<Rigidbody> self)
{
    if (Rigidbody* body = GetReference(self))
        body->Sleep();
}

// A missing body counts as not sleeping, because the null test comes first and ends the
// expression.
bool Rigidbody_CUSTOM_IsSleeping(Reference<Rigidbody> self)
{
    Rigidbody* body = GetReference(self);
    return body != nullptr && body->IsSleeping();
}

void Rigidbody_CUSTOM_WakeUp(Reference<Rigidbody> self)
{
    if (Rigidbody* body = GetReference(self))
        body->WakeUp();
}

// ---- ConstantForce ----
HALVO_PROPERTY(ConstantForce, ConstantForce, Force, Vector3f, GetForce(), SetForce(value))
HALVO_PROPERTY(ConstantForce, ConstantForce, RelativeForce, Vector3f, GetRelativeForce(), SetRelativeForce(value))
HALVO_PROPERTY(ConstantForce, ConstantForce, Torque, Vector3f, GetTorque(), SetTorque(value))
HALVO_PROPERTY(ConstantForce, ConstantForce, RelativeTorque, Vector3f, GetRelativeTorque(), SetRelativeTorque(value))

// ---- Joint ----
MonoObject* Joint_Get_Custom_PropConnectedBody(Reference<Halvo::Joint> self)
{
    Halvo::Joint* joint = GetReference(self);
    if (joint == nullptr)
        return nullptr;
    // Hands the script the managed twin of the body instead of a native pointer.
    return ObjectToMonoObjectImpl(joint->GetConnectedBody());
}

void Joint_Set_Custom_PropConnectedBody(Reference<Halvo::Joint> self, Reference<Rigidbody> body)
{
    Halvo::Joint* joint = GetReference(self);
    if (joint == nullptr)
        return;
    // The joint is given the body as an instance ID wrapped in a PPtr, not as a raw pointer. Only
    // self is resolved to a native object here. The body goes no further than its ID, and the
    // material and mesh setters below do likewise.
    joint->SetConnectedBody(PPtr<Rigidbody>::FromInstanceID(GetInstanceIDOnly(body).GetInstanceID()));
}

// The native joint types live in the Halvo namespace, which is why the prefix Joint and the type
// Halvo::Joint are given separately.
HALVO_PROPERTY(Joint, Halvo::Joint, Axis, Vector3f, GetAxis(), SetAxis(value))
HALVO_PROPERTY(Joint, Halvo::Joint, Anchor, Vector3f, GetAnchor(), SetAnchor(value))
HALVO_PROPERTY(Joint, Halvo::Joint, BreakForce, float, GetBreakForce(), SetBreakForce(value))
HALVO_PROPERTY(Joint, Halvo::Joint, BreakTorque, float, GetBreakTorque(), SetBreakTorque(value))

// ---- HingeJoint, SpringJoint, CharacterJoint, ConfigurableJoint ----
HALVO_PROPERTY(HingeJoint, Halvo::HingeJoint, Motor, JointMotor, GetMotor(), SetMotor(value))
HALVO_PROPERTY(HingeJoint, Halvo::HingeJoint, Limits, JointLimits, GetLimits(), SetLimits(value))
HALVO_PROPERTY(HingeJoint, Halvo::HingeJoint, Spring, JointSpring, GetSpring(), SetSpring(value))
HALVO_BOOL_PROPERTY(HingeJoint, Halvo::HingeJoint, UseMotor, GetUseMotor(), SetUseMotor(value != 0))
HALVO_BOOL_PROPERTY(HingeJoint, Halvo::HingeJoint, UseLimits, GetUseLimits(), SetUseLimits(value != 0))
HALVO_BOOL_PROPERTY(HingeJoint, Halvo::HingeJoint, UseSpring, GetUseSpring(), SetUseSpring(value != 0))
HALVO_GETTER(HingeJoint, Halvo::HingeJoint, Velocity, float, GetVelocity())
HALVO_GETTER(HingeJoint, Halvo::HingeJoint, Angle, float, GetAngle())

HALVO_PROPERTY(SpringJoint, Halvo::SpringJoint, Spring, float, GetSpring(), SetSpring(value))
HALVO_PROPERTY(SpringJoint, Halvo::SpringJoint, Damper, float, GetDamper(), SetDamper(value))
HALVO_PROPERTY(SpringJoint, Halvo::SpringJoint, MinDistance, float, GetMinDistance(), SetMinDistance(value))
HALVO_PROPERTY(SpringJoint, Halvo::SpringJoint, MaxDistance, float, GetMaxDistance(), SetMaxDistance(value))

HALVO_PROPERTY(CharacterJoint, Halvo::CharacterJoint, SwingAxis, Vector3f, GetSwingAxis(), SetSwingAxis(value))
HALVO_PROPERTY(CharacterJoint, Halvo::CharacterJoint, LowTwistLimit, SoftJointLimit, GetLowTwistLimit(), SetLowTwistLimit(value))
HALVO_PROPERTY(CharacterJoint, Halvo::CharacterJoint, HighTwistLimit, SoftJointLimit, GetHighTwistLimit(), SetHighTwistLimit(value))
HALVO_PROPERTY(CharacterJoint, Halvo::CharacterJoint, Swing1Limit, SoftJointLimit, GetSwing1Limit(), SetSwing1Limit(value))
HALVO_PROPERTY(CharacterJoint, Halvo::CharacterJoint, Swing2Limit, SoftJointLimit, GetSwing2Limit(), SetSwing2Limit(value))
HALVO_PROPERTY(CharacterJoint, Halvo::CharacterJoint, TargetRotation, Quaternionf, GetTargetRotation(), SetTargetRotation(value))
HALVO_PROPERTY(CharacterJoint, Halvo::CharacterJoint, TargetAngularVelocity, Vector3f, GetTargetAngularVelocity(), SetTargetAngularVelocity(value))
HALVO_PROPERTY(CharacterJoint, Halvo::CharacterJoint, RotationDrive, JointDrive, GetRotationDrive(), SetRotationDrive(value))

#define HALVO_CONFIGURABLE_PROPERTY(Name, Type) \
    HALVO_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, Name, Type, Get##Name(), Set##Name(value))
HALVO_CONFIGURABLE_PROPERTY(XMotion, int)
HALVO_CONFIGURABLE_PROPERTY(YMotion, int)
HALVO_CONFIGURABLE_PROPERTY(ZMotion, int)
HALVO_CONFIGURABLE_PROPERTY(AngularXMotion, int)
HALVO_CONFIGURABLE_PROPERTY(AngularYMotion, int)
HALVO_CONFIGURABLE_PROPERTY(AngularZMotion, int)
HALVO_CONFIGURABLE_PROPERTY(LinearLimit, SoftJointLimit)
HALVO_CONFIGURABLE_PROPERTY(LowAngularXLimit, SoftJointLimit)
HALVO_CONFIGURABLE_PROPERTY(HighAngularXLimit, SoftJointLimit)
HALVO_CONFIGURABLE_PROPERTY(AngularYLimit, SoftJointLimit)
HALVO_CONFIGURABLE_PROPERTY(AngularZLimit, SoftJointLimit)
HALVO_CONFIGURABLE_PROPERTY(TargetPosition, Vector3f)
HALVO_CONFIGURABLE_PROPERTY(TargetVelocity, Vector3f)
HALVO_CONFIGURABLE_PROPERTY(TargetAngularVelocity, Vector3f)
HALVO_CONFIGURABLE_PROPERTY(TargetRotation, Quaternionf)
HALVO_CONFIGURABLE_PROPERTY(XDrive, JointDrive)
HALVO_CONFIGURABLE_PROPERTY(YDrive, JointDrive)
HALVO_CONFIGURABLE_PROPERTY(ZDrive, JointDrive)
HALVO_CONFIGURABLE_PROPERTY(AngularXDrive, JointDrive)
HALVO_CONFIGURABLE_PROPERTY(AngularYZDrive, JointDrive)
HALVO_CONFIGURABLE_PROPERTY(SlerpDrive, JointDrive)
HALVO_CONFIGURABLE_PROPERTY(RotationDriveMode, int)
HALVO_CONFIGURABLE_PROPERTY(ProjectionMode, int)
HALVO_CONFIGURABLE_PROPERTY(ProjectionDistance, float)
HALVO_CONFIGURABLE_PROPERTY(ProjectionAngle, float)
#undef HALVO_CONFIGURABLE_PROPERTY
HALVO_BOOL_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, ConfiguredInWorldSpace, GetConfiguredInWorldSpace(), SetConfiguredInWorldSpace(value != 0))

// ---- Collider ----
MonoObject* Collider_Get_Custom_PropAttachedRigidbody(Reference<Collider> self)
{
    Collider* collider = GetReference(self);
    // The twin is made from whatever body the collider reports at the time of the call, as nothing
    // is cached here.
    return collider != nullptr ? ObjectToMonoObjectImpl(collider->GetRigidbody()) : nullptr;
}

// IsTrigger goes through the boolean pair, so the script's value is tested against zero before the
// collider sees it.
HALVO_BOOL_PROPERTY(Collider, Collider, IsTrigger, GetIsTrigger(), SetIsTrigger(value != 0))

MonoObject* Collider_Get_Custom_PropSharedMaterial(Reference<Collider> self)
{
    Collider* collider = GetReference(self);
    // Returns the material exactly as the collider holds it and never makes a copy. A script that
    // edits it reaches every collider sharing it, which is the difference from the Material getter
    // below.
    return collider != nullptr ? ObjectToMonoObjectImpl(collider->GetMaterial()) : nullptr;
}

void Collider_Set_Custom_PropSharedMaterial(Reference<Collider> self, Reference<PhysicMaterial> material)
{
    // Replaces the material by ID and makes no copy, so several colliders can be given the same
    // one.
    if (Collider* collider = GetReference(self))
        collider->SetMaterial(PPtr<PhysicMaterial>::FromInstanceID(GetInstanceIDOnly(material).GetInstanceID()));
}

// The collider's own material: made on first use from the shared one and kept in its place, so
// that a script changing it changes this collider alone.
MonoObject* Collider_Get_Custom_PropMaterial(Reference<Collider> self)
{
    Collider* collider = GetReference(self);
    if (collider == nullptr)
        return nullptr;
    PhysicMaterial* shared = collider->GetMaterial();
    // May return the very same material, when nothing new had to be made, or a different one tied
    // to this collider. The comparison that follows tells the two cases apart.
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(shared, *collider);
    // The instance has to be written back. Otherwise the script would edit a material that the
    // collider does not use. ID 0 stands for no material, which covers a null instance.
    if (instance != shared)
        collider->SetMaterial(PPtr<PhysicMaterial>::FromInstanceID(instance != nullptr ? instance->GetInstanceID() : 0));
    return ObjectToMonoObjectImpl(instance);
}

// Assigning here is the same as assigning the shared material. Nothing is copied at this point,
// and a collider gets its own instance only when the getter above is next read.
void Collider_Set_Custom_PropMaterial(Reference<Collider> self, Reference<PhysicMaterial> material)
{
    Collider_Set_Custom_PropSharedMaterial(self, material);
}

// Returns the whole box by value, or a default one when there is no collider.
AABB Collider_Get_Custom_PropBounds(Reference<Collider> self)
{
    Collider* collider = GetReference(self);
    return collider != nullptr ? collider->GetBounds() : AABB();
}

Vector3f Collider_CUSTOM_ClosestPointOnBounds(Reference<Collider> self, const Vector3f* position)
{
    Collider* collider = GetReference(self);
    if (collider == nullptr)
        return Vector3f();
    Vector3f closest;
    float sqrDistance = 0.0f;
    // As with the body's version, the squared distance has to be received but is not passed on to
    // the script.
    collider->ClosestPointOnBounds(*position, closest, sqrDistance);
    return closest;
}

// Tests the ray against this one collider and leaves the rest of the scene out. True means the
// record is filled. False means no collider, an unusable ray or a miss, and then only the record's
// collider field has been touched.
bool Collider_CUSTOM_Internal_Raycast(Reference<Collider> self, const Ray* ray, ScriptRaycastHit* hit, float distance)
{
    // Cleared before anything can fail, so a record reused from an earlier hit does not keep its
    // old collider after a miss. Point, normal and the other values keep what they held.
    StoreReference(&hit->collider, nullptr);
    Collider* collider = GetReference(self);
    if (collider == nullptr)
        return false;
    Ray checked;
    // From here on the normalized ray is used and not the script's own, so distance is measured
    // along a direction of length one.
    if (!PrepareRay(ray->origin, ray->direction, checked))
        return false;
    RaycastHit found;
    if (!collider->Raycast(checked, distance, found))
        return false;
    CopyHitValues(found, *hit);
    // The collider that was hit can only be self, and its script object came in with the call. It
    // is stored directly, with no twin to look up or make.
    StoreReference(&hit->collider, self.object);
    return true;
}

// Shapes share property names such as Center and Radius. The class prefix keeps the generated
// functions apart.
HALVO_PROPERTY(BoxCollider, BoxCollider, Center, Vector3f, GetCenter(), SetCenter(value))
HALVO_PROPERTY(BoxCollider, BoxCollider, Size, Vector3f, GetSize(), SetSize(value))
HALVO_PROPERTY(SphereCollider, SphereCollider, Center, Vector3f, GetCenter(), SetCenter(value))
HALVO_PROPERTY(SphereCollider, SphereCollider, Radius, float, GetRadius(), SetRadius(value))
HALVO_PROPERTY(CapsuleCollider, CapsuleCollider, Center, Vector3f, GetCenter(), SetCenter(value))
HALVO_PROPERTY(CapsuleCollider, CapsuleCollider, Radius, float, GetRadius(), SetRadius(value))
HALVO_PROPERTY(CapsuleCollider, CapsuleCollider, Height, float, GetHeight(), SetHeight(value))
HALVO_PROPERTY(CapsuleCollider, CapsuleCollider, Direction, int, GetDirection(), SetDirection(value))

// ---- RaycastCollider, WheelCollider ----
HALVO_PROPERTY(RaycastCollider, RaycastCollider, Center, Vector3f, GetCenter(), SetCenter(value))
HALVO_PROPERTY(RaycastCollider, RaycastCollider, Length, float, GetLength(), SetLength(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, Center, Vector3f, GetCenter(), SetCenter(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, Radius, float, GetRadius(), SetRadius(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, SuspensionDistance, float, GetSuspensionDistance(), SetSuspensionDistance(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, SuspensionSpring, JointSpring, GetSuspensionSpring(), SetSuspensionSpring(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, Mass, float, GetMass(), SetMass(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, ForwardFriction, WheelFrictionCurve, GetForwardFriction(), SetForwardFriction(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, SidewaysFriction, WheelFrictionCurve, GetSidewaysFriction(), SetSidewaysFriction(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, MotorTorque, float, GetMotorTorque(), SetMotorTorque(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, BrakeTorque, float, GetBrakeTorque(), SetBrakeTorque(value))
HALVO_PROPERTY(WheelCollider, WheelCollider, SteerAngle, float, GetSteerAngle(), SetSteerAngle(value))
HALVO_GETTER(WheelCollider, WheelCollider, IsGrounded, bool, IsGrounded())
HALVO_GETTER(WheelCollider, WheelCollider, Rpm, float, GetRpm())

bool WheelCollider_CUSTOM_GetGroundHit(Reference<WheelCollider> self, ScriptWheelHit* hit)
{
    WheelCollider* wheel = GetReference(self);
    if (wheel == nullptr)
        return false;
    WheelHit found;
    // Without ground contact the script's record is left wholly untouched, collider included. This
    // differs from the raycasts, which clear the collider first, so scripts must go by the return
    // value.
    if (!wheel->GetGroundHit(found))
        return false;
    // The twin first: making it may collect, and the record is filled only after.
    MonoObject* collider = ObjectToMonoObjectImpl(found.collider);
    hit->point = found.point;
    hit->normal = found.normal;
    hit->forwardDir = found.forwardDir;
    hit->sidewaysDir = found.sidewaysDir;
    hit->force = found.force;
    hit->forwardSlip = found.forwardSlip;
    hit->sidewaysSlip = found.sidewaysSlip;
    // The only reference in the record, and so the only field that goes through the barrier. The
    // values above are copied plainly.
    StoreReference(&hit->collider, collider);
    return true;
}

// ---- MeshCollider ----
MonoObject* MeshCollider_Get_Custom_PropSharedMesh(Reference<MeshCollider> self)
{
    MeshCollider* collider = GetReference(self);
    // The collider keeps its mesh as a PPtr. The ID is turned into a live object here, and the
    // cast gives null when the ID does not lead to a Mesh.
    return collider != nullptr ? ObjectToMonoObjectImpl(dynamic_instanceID_cast<Mesh*>(collider->GetSharedMesh().GetInstanceID())) : nullptr;
}

void MeshCollider_Set_Custom_PropSharedMesh(Reference<MeshCollider> self, Reference<Mesh> mesh)
{
    // Sets the mesh by ID without resolving it here, the counterpart of the lookup in the getter.
    if (MeshCollider* collider = GetReference(self))
        collider->SetSharedMesh(PPtr<Mesh>::FromInstanceID(GetInstanceIDOnly(mesh).GetInstanceID()));
}

HALVO_BOOL_PROPERTY(MeshCollider, MeshCollider, Convex, GetConvex(), SetConvex(value != 0))
HALVO_BOOL_PROPERTY(MeshCollider, MeshCollider, SmoothSphereCollisions, GetSmoothSphereCollisions(), SetSmoothSphereCollisions(value != 0))

// ---- CharacterController ----
int CharacterController_CUSTOM_Move(Reference<CharacterController> self, const Vector3f* motion)
{
    // The result of the move is cast to int for the script. A missing controller gives 0, the same
    // number as a move that reports nothing.
    CharacterController* controller = GetReference(self);
    return controller != nullptr ? int(controller->Move(*motion)) : 0;
}

bool CharacterController_CUSTOM_SimpleMove(Reference<CharacterController> self, const Vector3f* speed)
{
    CharacterController* controller = GetReference(self);
    // The null test guards the call, so false can mean either a missing controller or a false
    // result from the move itself.
    return controller != nullptr && controller->SimpleMove(*speed);
}

// Grounded state, velocity and collision flags have getters only, as they are outcomes of moving
// and not settings.
HALVO_GETTER(CharacterController, CharacterController, IsGrounded, bool, IsGrounded())
HALVO_GETTER(CharacterController, CharacterController, Velocity, Vector3f, GetVelocity())
HALVO_GETTER(CharacterController, CharacterController, CollisionFlags, int, GetCollisionFlags())
HALVO_PROPERTY(CharacterController, CharacterController, Radius, float, GetRadius(), SetRadius(value))
HALVO_PROPERTY(CharacterController, CharacterController, Height, float, GetHeight(), SetHeight(value))
HALVO_PROPERTY(CharacterController, CharacterController, Center, Vector3f, GetCenter(), SetCenter(value))
HALVO_PROPERTY(CharacterController, CharacterController, SlopeLimit, float, GetSlopeLimit(), SetSlopeLimit(value))
HALVO_PROPERTY(CharacterController, CharacterController, StepOffset, float, GetStepOffset(), SetStepOffset(value))
HALVO_BOOL_PROPERTY(CharacterController, CharacterController, DetectCollisions, GetDetectCollisions(), SetDetectCollisions(value != 0))

namespace
{
// Handles to the script class's private fields, found by name. A null entry means the class has no
// field of that name, which happens if the script side renames one without the lookup below being
// changed.
struct ControllerHitFields
{
    MonoClassField* controller = nullptr;
    MonoClassField* collider = nullptr;
    MonoClassField* point = nullptr;
    MonoClassField* normal = nullptr;
    MonoClassField* moveDirection = nullptr;
    MonoClassField* moveLength = nullptr;
    MonoClassField* push = nullptr;

    // All seven are required, because the conversion writes every one of them without testing
    // again.
    bool Complete() const { return controller && collider && point && normal && moveDirection && moveLength && push; }
};

// Looks the fields up once and keeps them for as long as the class pointer stays the same. A
// different pointer refreshes all seven, so no handle of an earlier class survives. A failed
// lookup is kept as null too and is not tried again for that class. Callers check klass for null
// first.
const ControllerHitFields& GetControllerHitFields(MonoClass* klass)
{
    static MonoClass* s_Class = nullptr;
    static ControllerHitFields s_Fields;
    if (s_Class != klass)
    {
        s_Class = klass;
        s_Fields.controller = mono_class_get_field_from_name(klass, "m_Controller");
        s_Fields.collider = mono_class_get_field_from_name(klass, "m_Collider");
        s_Fields.point = mono_class_get_field_from_name(klass, "m_Point");
        s_Fields.normal = mono_class_get_field_from_name(klass, "m_Normal");
        s_Fields.moveDirection = mono_class_get_field_from_name(klass, "m_MoveDirection");
        s_Fields.moveLength = mono_class_get_field_from_name(klass, "m_MoveLength");
        s_Fields.push = mono_class_get_field_from_name(klass, "m_Push");
    }
    return s_Fields;
}

// Gives null both when there is no manager yet and when the manager does not know the class. The
// callers treat the two alike.
MonoClass* ControllerHitClass()
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().controllerColliderHit : nullptr;
}
} // namespace

// Builds the script record that describes a controller's collision. The class and all its fields
// are checked before anything is allocated, so the result is either a record with every field set
// or null.
MonoObject* ConvertControllerColliderHitToMono(const ControllerColliderHit& hit)
{
    MonoClass* klass = ControllerHitClass();
    if (klass == nullptr || !GetControllerHitFields(klass).Complete())
        return nullptr;
    const ControllerHitFields& fields = GetControllerHitFields(klass);
    MonoObject* record = mono_object_new(mono_domain_get(), klass);
    // For a reference field Mono takes the object itself as the value, while for a value field, as
    // further down, it takes the address of the value. Mixing the two up would compile and write
    // nonsense.
    mono_field_set_value(record, fields.controller, ObjectToMonoObjectImpl(hit.controller));
    mono_field_set_value(record, fields.collider, ObjectToMonoObjectImpl(hit.collider));
    // Mono wants writable addresses, and the hit is const, so its values are copied into locals
    // first.
    Vector3f point = hit.point, normal = hit.normal, direction = hit.moveDirection;
    float length = hit.moveLength;
    // Mono copies as many bytes as the script field is wide, so this local has to match the 16-bit
    // field. ReadControllerColliderHitPush uses the same width on the way back.
    int16_t push = hit.push;
    mono_field_set_value(record, fields.point, &point);
    mono_field_set_value(record, fields.normal, &normal);
    mono_field_set_value(record, fields.moveDirection, &direction);
    mono_field_set_value(record, fields.moveLength, &length);
    mono_field_set_value(record, fields.push, &push);
    return record;
}

// Reads the push value as it stands in the record now, so a change made by a script after the
// conversion is seen. The number is widened to int with its sign kept, so -1 stays -1.
int ReadControllerColliderHitPush(MonoObject* record)
{
    MonoClass* klass = ControllerHitClass();
    // The order matters: the record is tested before its class is asked for, and klass before its
    // fields are looked up. The class must match exactly, so an object of a derived class gives 0.
    // Only the push field is needed here, not the complete set.
    if (record == nullptr || klass == nullptr || mono_object_get_class(record) != klass || GetControllerHitFields(klass).push == nullptr)
        return 0;
    int16_t push = 0;
    mono_field_get_value(record, GetControllerHitFields(klass).push, &push);
    return push;
}

// ---- PhysicMaterial ----
void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(MonoObject* self, MonoString* name)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    // Defaults are set first and the name after them, so that the reset cannot wipe the name.
    // Waking comes next, once the material has its starting values.
    material->Reset();
    material->SetName(MonoStringToCpp(name));
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    // The script object is tied to the native one last, when that is fully set up.
    SetWrappedPtr(self, material);
}

// The combine modes travel as plain ints, while the frictions and bounciness are floats. Every
// material property can be both read and written.
HALVO_PROPERTY(PhysicMaterial, PhysicMaterial, DynamicFriction, float, GetDynamicFriction(), SetDynamicFriction(value))
HALVO_PROPERTY(PhysicMaterial, PhysicMaterial, StaticFriction, float, GetStaticFriction(), SetStaticFriction(value))
HALVO_PROPERTY(PhysicMaterial, PhysicMaterial, Bouncyness, float, GetBouncyness(), SetBouncyness(value))
HALVO_PROPERTY(PhysicMaterial, PhysicMaterial, DynamicFriction2, float, GetDynamicFriction2(), SetDynamicFriction2(value))
HALVO_PROPERTY(PhysicMaterial, PhysicMaterial, StaticFriction2, float, GetStaticFriction2(), SetStaticFriction2(value))
HALVO_PROPERTY(PhysicMaterial, PhysicMaterial, FrictionDirection2, Vector3f, GetFrictionDirection2(), SetFrictionDirection2(value))
HALVO_PROPERTY(PhysicMaterial, PhysicMaterial, FrictionCombine, int, GetFrictionCombine(), SetFrictionCombine(value))
HALVO_PROPERTY(PhysicMaterial, PhysicMaterial, BounceCombine, int, GetBounceCombine(), SetBounceCombine(value))

// ---- Physics ----
Vector3f Physics_Get_Custom_PropGravity()
{
    // Physics settings belong to the one manager and not to a script object, so there is no
    // reference to resolve and no default to fall back on. The manager must exist before scripts
    // reach these calls.
    return GetPhysicsManager()->GetGravity();
}

void Physics_Set_Custom_PropGravity(Vector3f value)
{
    GetPhysicsManager()->SetGravity(value);
}

// Name is pasted after Get and Set as well as into the function names, so it must match the
// manager's own accessors letter for letter. SolverIterationCount, for example, calls
// GetSolverIterationCount and SetSolverIterationCount.
#define HALVO_PHYSICS_SETTING(Name, Type) \
    Type Physics_Get_Custom_Prop##Name() { return GetPhysicsManager()->Get##Name(); } \
    void Physics_Set_Custom_Prop##Name(Type value) { GetPhysicsManager()->Set##Name(value); }
HALVO_PHYSICS_SETTING(MinPenetrationForPenalty, float)
HALVO_PHYSICS_SETTING(BounceThreshold, float)
HALVO_PHYSICS_SETTING(SleepVelocity, float)
HALVO_PHYSICS_SETTING(SleepAngularVelocity, float)
HALVO_PHYSICS_SETTING(MaxAngularVelocity, float)
HALVO_PHYSICS_SETTING(SolverIterationCount, int)
#undef HALVO_PHYSICS_SETTING

// The penalty force has no place in this physics kit.
float Physics_Get_Custom_PropPenetrationPenaltyForce()
{
    // Constant, whatever was written before: a script that sets 5 still reads 0.
    return 0.0f;
}

// Accepts the value and drops it, so that scripts which set this property still find a function to
// call.
void Physics_Set_Custom_PropPenetrationPenaltyForce(float)
{
}

// Casts through the whole scene and reports one hit. The steps follow the single-collider version
// above: clear the collider, check the ray, cast, copy the values, then store the reference.
bool Physics_CUSTOM_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hit, float distance, int layerMask)
{
    StoreReference(&hit->collider, nullptr);
    Ray ray;
    if (!PrepareRay(*origin, *direction, ray))
        return false;
    RaycastHit found;
    if (!GetPhysicsManager()->Raycast(ray, distance, found, layerMask))
        return false;
    CopyHitValues(found, *hit);
    // Which collider was hit is known only now, so unlike the single-collider cast this one has to
    // ask for its twin.
    StoreReference(&hit->collider, ObjectToMonoObjectImpl(found.collider));
    return true;
}

// Answers yes or no without a hit record, so no twin is made and no script memory is written. An
// unusable ray counts as no hit.
bool Physics_CUSTOM_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float distance, int layerMask)
{
    Ray ray;
    if (!PrepareRay(*origin, *direction, ray))
        return false;
    return GetPhysicsManager()->RaycastTest(ray, distance, layerMask);
}

MonoArray* Physics_CUSTOM_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance, int layerMask)
{
    // Taken before the ray is checked, because the empty result needs the element class as well.
    // Scripts therefore always get an array here and never null.
    MonoClass* hitClass = GetMonoManager()->GetCommonClasses().raycastHit;
    Ray ray;
    if (!PrepareRay(*origin, *direction, ray))
        return mono_array_new(mono_domain_get(), hitClass, 0);
    // A copy: making a twin may run script code that casts again.
    const std::vector<RaycastHit> hits = GetPhysicsManager()->RaycastAll(ray, distance, layerMask);
    // The elements are structs lying inside the array, 48 bytes apart as asserted at the top.
    // Element 2 starts 96 bytes into the data and its collider sits at 136. No hits simply gives
    // an array of length zero.
    MonoArray* array = mono_array_new(mono_domain_get(), hitClass, hits.size());
    // The colliders start null and take their twins one by one: a collection while twins are
    // made only ever sees null or live references.
    for (size_t i = 0; i < hits.size(); ++i)
        CopyHitValues(hits[i], *mono_array_addr(array, ScriptRaycastHit, i));
    // A second pass, so that all plain values are in place before the first twin is made and
    // script code may run.
    for (size_t i = 0; i < hits.size(); ++i)
    {
        // Held in a local so that the element's address is worked out only after the twin exists.
        MonoObject* twin = ObjectToMonoObjectImpl(hits[i].collider);
        StoreReference(&mono_array_addr(array, ScriptRaycastHit, i)->collider, twin);
        if (s_RaycastAllElementHook != nullptr)
            s_RaycastAllElementHook(int(i));
    }
    return array;
}

// Returns the colliders touching the sphere as a script array whose element class is Collider.
MonoArray* Physics_CUSTOM_OverlapSphere(const Vector3f* position, float radius, int layerMask)
{
    const std::vector<Collider*>& found = GetPhysicsManager()->OverlapSphere(*position, radius, layerMask);
    // The manager hands out a reference to its own list. Copying it turns the pointers into the
    // Object pointers the array builder is given, and keeps the loop that makes twins off the
    // manager's list.
    const std::vector<Object*> colliders(found.begin(), found.end());
    return ContainerToMonoObjectArray(colliders, ClassID(Collider));
}

// Only asks whether anything is there, which saves building the array that OverlapSphere returns.
bool Physics_CUSTOM_CheckSphere(const Vector3f* position, float radius, int layerMask)
{
    return GetPhysicsManager()->SphereTest(*position, radius, layerMask);
}

// The two points are passed on in the order given, and the answer is a plain yes or no.
bool Physics_CUSTOM_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int layerMask)
{
    return GetPhysicsManager()->CapsuleTest(*start, *end, radius, layerMask);
}

void Physics_CUSTOM_IgnoreCollision(Reference<Collider> collider1, Reference<Collider> collider2, ScriptingBool ignore)
{
    // Both colliders have to exist for the pair to be recorded. The second is not even resolved
    // when the first is missing.
    Collider* first = GetReference(collider1);
    if (first == nullptr)
        return;
    Collider* second = GetReference(collider2);
    if (second == nullptr)
        return;
    // The flag works both ways: nonzero makes the pair ignore each other, and zero turns that off
    // again.
    GetPhysicsManager()->IgnoreCollision(*first, *second, ignore != 0);
}

// ---- RaycastHit ----
void RaycastHit_CUSTOM_CalculateRaycastTexCoord(Vector2f* result, Reference<Collider> collider, const Vector2f* barycentric, const Vector3f*, int faceIndex, int channel)
{
    *result = Vector2f(0.0f, 0.0f);
    // The result was set to (0, 0) first, so every early return below leaves that value. The
    // dynamic cast maps null to null, so a missing collider and one that is not a mesh collider
    // both stop here.
    MeshCollider* meshCollider = dynamic_cast<MeshCollider*>(GetReferenceOptional(collider));
    if (meshCollider == nullptr)
        return;
    Mesh* mesh = dynamic_instanceID_cast<Mesh*>(meshCollider->GetSharedMesh().GetInstanceID());
    UInt32 vertices[3];
    // The sign is tested before the conversion to unsigned, since -1 would turn into 4294967295.
    // An index past the last triangle is left for ExtractTriangle to refuse by returning false.
    if (mesh == nullptr || faceIndex < 0 || !mesh->ExtractTriangle(UInt32(faceIndex), vertices))
        return;
    // The second set is used only for channel 1 and only when the mesh has one. Every other case
    // reads the first set, so channel 1 on a mesh without a second set falls back and does not
    // fail.
    const MeshArray<Vector2f>* uv = channel == 1 && !mesh->GetUV1().empty() ? &mesh->GetUV1() : &mesh->GetUV();
    if (uv->empty())
        return;
    // All three corners are checked before one is read, as the coordinate array may be shorter
    // than the triangle's indices demand.
    for (UInt32 vertex : vertices)
        if (vertex >= uv->size())
            return;
    // The weights go with the corners in a fixed order: x with the second, y with the third, and
    // what is left to 1 with the first. For corners at (0, 0), (1, 0) and (0, 1) and a point of
    // (0.25, 0.25), the first weighs 0.5 and the result is (0.25, 0.25).
    const float u = barycentric->x;
    const float v = barycentric->y;
    *result = (*uv)[vertices[1]] * u + (*uv)[vertices[2]] * v + (*uv)[vertices[0]] * (1.0f - u - v);
}

// ---- Contacts ----
namespace
{
// Field handles of the script's collision class, the counterpart of ControllerHitFields. It has no
// check of its own, so ConvertContactToMono tests the four entries itself.
struct CollisionFields
{
    MonoClassField* relativeVelocity = nullptr;
    MonoClassField* rigidbody = nullptr;
    MonoClassField* collider = nullptr;
    MonoClassField* contacts = nullptr;
};

// Caches by class pointer in the same way as GetControllerHitFields, with its own statics, so the
// two classes do not push each other out.
const CollisionFields& GetCollisionFields(MonoClass* klass)
{
    static MonoClass* s_Class = nullptr;
    static CollisionFields s_Fields;
    if (s_Class != klass)
    {
        s_Class = klass;
        s_Fields.relativeVelocity = mono_class_get_field_from_name(klass, "m_RelativeVelocity");
        s_Fields.rigidbody = mono_class_get_field_from_name(klass, "m_Rigidbody");
        s_Fields.collider = mono_class_get_field_from_name(klass, "m_Collider");
        s_Fields.contacts = mono_class_get_field_from_name(klass, "m_Contacts");
    }
    return s_Fields;
}
} // namespace

// Turns a native collision into a script record with an array of its contacts. All that can be
// missing, from the manager to the fields, is checked before the first allocation, so null comes
// back in place of a record that is partly filled.
MonoObject* ConvertContactToMono(Collision* collision)
{
    MonoManager* manager = GetMonoManager();
    if (collision == nullptr || manager == nullptr)
        return nullptr;
    const CommonMonoClasses& classes = manager->GetCommonClasses();
    // The contact class is needed even for a collision without contacts, because the array is
    // created in any case.
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    const CollisionFields& fields = GetCollisionFields(classes.collision);
    if (fields.relativeVelocity == nullptr || fields.rigidbody == nullptr || fields.collider == nullptr || fields.contacts == nullptr)
        return nullptr;

    MonoObject* record = mono_object_new(mono_domain_get(), classes.collision);
    // A local is needed because Mono copies a value field from an address.
    Vector3f relativeVelocity = collision->GetRelativeVelocity();
    mono_field_set_value(record, fields.relativeVelocity, &relativeVelocity);
    mono_field_set_value(record, fields.rigidbody, ObjectToMonoObjectImpl(collision->GetOtherRigidbody()));
    mono_field_set_value(record, fields.collider, ObjectToMonoObjectImpl(collision->GetOtherCollider()));

    const size_t count = collision->contacts.size();
    // With no contacts this is an empty array and not null, so scripts can loop over it without a
    // test.
    MonoArray* contacts = mono_array_new(mono_domain_get(), classes.contactPoint, count);
    // The array is hung on the record while still empty. It can then be reached through the record
    // during the twin making below, and its elements are filled in place.
    mono_field_set_value(record, fields.contacts, contacts);
    for (size_t i = 0; i < count; ++i)
    {
        const ContactPoint contact = collision->GetContact(i);
        // This address serves only the two plain values that follow, before a twin is made. The
        // reference stores work the address out again each time.
        ScriptContactPoint* element = mono_array_addr(contacts, ScriptContactPoint, i);
        element->point = contact.point;
        element->normal = contact.normal;
        // Each twin is made before its slot is addressed: making one may collect.
        MonoObject* thisCollider = ObjectToMonoObjectImpl(contact.colliders[0]);
        // The order of the pair is kept: collider 0 becomes thisCollider and collider 1 becomes
        // otherCollider.
        StoreReference(&mono_array_addr(contacts, ScriptContactPoint, i)->thisCollider, thisCollider);
        MonoObject* otherCollider = ObjectToMonoObjectImpl(contact.colliders[1]);
        StoreReference(&mono_array_addr(contacts, ScriptContactPoint, i)->otherCollider, otherCollider);
    }
    return record;
}

