/*
 * Declares the free functions that managed scripts call to reach native physics, plus three plain
 * records shared with the script side. Two macros stamp out the getter and setter pairs, so much
 * of the interface exists as pasted names and a text search for a whole function name can miss it.
 * Property values, structs included, travel by value; calls with CUSTOM in their name take
 * vectors, rays and quaternions through pointers. Native objects come in as Reference and go out
 * as MonoObject pointers. Queries that can find nothing return bool and fill a record passed by
 * the caller, or return an array.
 */
#pragma once
// The native side of the scripts' physics classes: rigid bodies and constant forces, joints,
// colliders and physic materials, the world queries of Physics and the collision record a
// script's collision handler receives. Each call resolves its component as a required argument
// and forwards to one engine operation; the catalogue of internal calls lists them and the
// generated ExportNewDynamics registers them.
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

// Forward declarations are enough here, because these types appear below only as arguments of
// Reference or behind a pointer or reference. Vector2f and Vector3f are members of the records, so
// their full headers have to be included.
class Rigidbody;
class ConstantForce;
class Collider;
class BoxCollider;
class SphereCollider;
class CapsuleCollider;
class CharacterController;
class Mesh;
class MeshCollider;
class RaycastCollider;
class WheelCollider;
class PhysicMaterial;
struct ControllerColliderHit;
class Collision;
namespace Halvo
{
// These joints live in a namespace, which is why the property macros take a class name and a
// native type separately. The first is pasted into the function name, as in
// HingeJoint_Get_Custom_PropMotor, and the second, Halvo::HingeJoint, goes inside Reference.
// Pasting the qualified name would produce a qualified function name instead of a plain global
// one.
class Joint;
class HingeJoint;
class SpringJoint;
class CharacterJoint;
class ConfigurableJoint;
}

// A hit as scripts hold it: the engine's record with the collider's twin in place of its pointer.
// 48 bytes on a 64-bit build, the reference last at offset 40.
struct ScriptRaycastHit
{
    // Field order is part of the contract with the script struct. The offsets are 0 for point, 12
    // for normal, 24 for faceID, 28 for distance and 32 for uv, so a field added or moved here
    // shifts what the script reads unless its struct changes as well.
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    Vector2f uv;
    // A managed reference, so native code cannot use it as a Collider pointer. The fields before
    // it end at 40, already a multiple of 8, so a 64-bit build puts no padding in front of it.
    MonoObject* collider;
};

// A wheel's ground as scripts hold it: the engine's record with the collider's twin in place of its
// pointer. 72 bytes on a 64-bit build, the reference last at offset 64.
struct ScriptWheelHit
{
    // Four vectors of 12 bytes start at 0, 12, 24 and 36 and fill the first 48 bytes.
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    // The three floats sit at 48, 52 and 56 and end at 60, which is not a multiple of 8.
    float force;
    float forwardSlip;
    float sidewaysSlip;
    // An 8-byte pointer needs 8-byte alignment, so 4 bytes of padding follow sidewaysSlip and move
    // this from 60 to 64. A 32-bit build needs no such gap and puts it at 60, for 64 bytes in all.
    MonoObject* collider;
};

// One point of a script's collision record: 40 bytes, the two references at 24 and 32.
struct ScriptContactPoint
{
    // Two 12-byte vectors end at 24, which suits the pointers that follow without padding.
    Vector3f point;
    Vector3f normal;
    // The two managed references close the record at 40 bytes, a multiple of 8, so consecutive
    // records in an array lie exactly 40 bytes apart on a 64-bit build. They have the same type,
    // so swapping them compiles but exchanges the two sides of the contact.
    MonoObject* thisCollider;
    MonoObject* otherCollider;
};

// A getter and a setter of a component property, by value both ways.
#define HALVO_DYNAMICS_PROPERTY(Class, Native, Name, Type) \
    Type Class##_Get_Custom_Prop##Name(Reference<Native> self); \
    void Class##_Set_Custom_Prop##Name(Reference<Native> self, Type value);
// Flags need their own macro because the two directions differ in type: the getter returns bool
// and the setter takes ScriptingBool, while the general macro uses one type for both. UseGravity
// on Rigidbody, for example, becomes Rigidbody_Get_Custom_PropUseGravity and
// Rigidbody_Set_Custom_PropUseGravity.
#define HALVO_DYNAMICS_BOOL_PROPERTY(Class, Native, Name) \
    bool Class##_Get_Custom_Prop##Name(Reference<Native> self); \
    void Class##_Set_Custom_Prop##Name(Reference<Native> self, ScriptingBool value);

// Rigidbody
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, Velocity, Vector3f)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, AngularVelocity, Vector3f)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, Drag, float)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, AngularDrag, float)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, Mass, float)
HALVO_DYNAMICS_BOOL_PROPERTY(Rigidbody, Rigidbody, UseGravity)
HALVO_DYNAMICS_BOOL_PROPERTY(Rigidbody, Rigidbody, IsKinematic)
HALVO_DYNAMICS_BOOL_PROPERTY(Rigidbody, Rigidbody, FreezeRotation)
HALVO_DYNAMICS_BOOL_PROPERTY(Rigidbody, Rigidbody, DetectCollisions)
HALVO_DYNAMICS_BOOL_PROPERTY(Rigidbody, Rigidbody, UseConeFriction)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, Interpolation, int)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, CenterOfMass, Vector3f)
Vector3f Rigidbody_Get_Custom_PropWorldCenterOfMass(Reference<Rigidbody> self);
// The world centre of mass just before this has a getter and no setter; the local one is the
// writable form. The tensor is split into a vector here and a rotation in the next pair, so
// changing both takes two calls.
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, InertiaTensor, Vector3f)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, InertiaTensorRotation, Quaternionf)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, Position, Vector3f)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, Rotation, Quaternionf)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, SolverIterationCount, int)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, SleepVelocity, float)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, SleepAngularVelocity, float)
HALVO_DYNAMICS_PROPERTY(Rigidbody, Rigidbody, MaxAngularVelocity, float)
void Rigidbody_CUSTOM_SetDensity(Reference<Rigidbody> self, float density);
// The vector comes through a pointer, whereas the setter of Position takes it by value. The
// script's declaration has to match the form used by each call, so the two cannot share a
// signature.
void Rigidbody_CUSTOM_MovePosition(Reference<Rigidbody> self, const Vector3f* position);
void Rigidbody_CUSTOM_MoveRotation(Reference<Rigidbody> self, const Quaternionf* rotation);
// The mode crosses as a plain int, here and in the other force and torque calls, so the compiler
// cannot reject a number outside the script's enumeration.
void Rigidbody_CUSTOM_AddForce(Reference<Rigidbody> self, const Vector3f* force, int mode);
// Has the same signature as the call before it, so exchanging the two in a registration would
// compile and apply the vector in the wrong frame.
void Rigidbody_CUSTOM_AddRelativeForce(Reference<Rigidbody> self, const Vector3f* force, int mode);
void Rigidbody_CUSTOM_AddTorque(Reference<Rigidbody> self, const Vector3f* torque, int mode);
void Rigidbody_CUSTOM_AddRelativeTorque(Reference<Rigidbody> self, const Vector3f* torque, int mode);
// Force comes first and position second. Both are const Vector3f pointers, so swapped arguments go
// unnoticed by the compiler.
void Rigidbody_CUSTOM_AddForceAtPosition(Reference<Rigidbody> self, const Vector3f* force, const Vector3f* position, int mode);
// Force is a single number here, unlike the vector of the other force calls; the position stands
// in for a direction. Three of the arguments are floats, so their order of force, radius and
// upwardsModifier has to be kept by hand.
void Rigidbody_CUSTOM_AddExplosionForce(Reference<Rigidbody> self, float force, const Vector3f* position, float radius, float upwardsModifier, int mode);
Vector3f Rigidbody_CUSTOM_ClosestPointOnBounds(Reference<Rigidbody> self, const Vector3f* position);
// Takes the point in world space, while the next call takes one relative to the body. The
// signatures are otherwise alike, so the parameter name is what tells a caller which space to use.
Vector3f Rigidbody_CUSTOM_GetPointVelocity(Reference<Rigidbody> self, const Vector3f* worldPoint);
Vector3f Rigidbody_CUSTOM_GetRelativePointVelocity(Reference<Rigidbody> self, const Vector3f* relativePoint);
void Rigidbody_CUSTOM_Sleep(Reference<Rigidbody> self);
// Reports the state that Sleep and WakeUp ask for. It is a call and not a property, so its name
// lacks the Get_Custom_Prop part.
bool Rigidbody_CUSTOM_IsSleeping(Reference<Rigidbody> self);
void Rigidbody_CUSTOM_WakeUp(Reference<Rigidbody> self);

// ConstantForce: stored as given, nothing checked or woken.
HALVO_DYNAMICS_PROPERTY(ConstantForce, ConstantForce, Force, Vector3f)
HALVO_DYNAMICS_PROPERTY(ConstantForce, ConstantForce, RelativeForce, Vector3f)
HALVO_DYNAMICS_PROPERTY(ConstantForce, ConstantForce, Torque, Vector3f)
HALVO_DYNAMICS_PROPERTY(ConstantForce, ConstantForce, RelativeTorque, Vector3f)

// Joint: the connected body is named by identifier only and never raises.
MonoObject* Joint_Get_Custom_PropConnectedBody(Reference<Halvo::Joint> self);
// Both parameters are References, but they are treated differently: self has to resolve to a
// joint, while body is passed on as an identifier.
void Joint_Set_Custom_PropConnectedBody(Reference<Halvo::Joint> self, Reference<Rigidbody> body);
// Axis, anchor and the two break limits are declared for the base joint alone. None of the more
// specific joints below declares them again, so a change here concerns those joints too.
HALVO_DYNAMICS_PROPERTY(Joint, Halvo::Joint, Axis, Vector3f)
HALVO_DYNAMICS_PROPERTY(Joint, Halvo::Joint, Anchor, Vector3f)
HALVO_DYNAMICS_PROPERTY(Joint, Halvo::Joint, BreakForce, float)
HALVO_DYNAMICS_PROPERTY(Joint, Halvo::Joint, BreakTorque, float)
// HingeJoint: the records pass whole, by value; angle and speed are read from the physics kit.
HALVO_DYNAMICS_PROPERTY(HingeJoint, Halvo::HingeJoint, Motor, JointMotor)
HALVO_DYNAMICS_PROPERTY(HingeJoint, Halvo::HingeJoint, Limits, JointLimits)
HALVO_DYNAMICS_PROPERTY(HingeJoint, Halvo::HingeJoint, Spring, JointSpring)
HALVO_DYNAMICS_BOOL_PROPERTY(HingeJoint, Halvo::HingeJoint, UseMotor)
HALVO_DYNAMICS_BOOL_PROPERTY(HingeJoint, Halvo::HingeJoint, UseLimits)
HALVO_DYNAMICS_BOOL_PROPERTY(HingeJoint, Halvo::HingeJoint, UseSpring)
float HingeJoint_Get_Custom_PropVelocity(Reference<Halvo::HingeJoint> self);
// Angle and velocity have no setters. What a script can write on a hinge is its motor, limits and
// spring, each with a separate flag for its use.
float HingeJoint_Get_Custom_PropAngle(Reference<Halvo::HingeJoint> self);
// Spring is a float here but a JointSpring record on HingeJoint. The class prefix keeps
// SpringJoint_Get_Custom_PropSpring and HingeJoint_Get_Custom_PropSpring apart, though their
// property names are equal.
HALVO_DYNAMICS_PROPERTY(SpringJoint, Halvo::SpringJoint, Spring, float)
HALVO_DYNAMICS_PROPERTY(SpringJoint, Halvo::SpringJoint, Damper, float)
HALVO_DYNAMICS_PROPERTY(SpringJoint, Halvo::SpringJoint, MinDistance, float)
HALVO_DYNAMICS_PROPERTY(SpringJoint, Halvo::SpringJoint, MaxDistance, float)
HALVO_DYNAMICS_PROPERTY(CharacterJoint, Halvo::CharacterJoint, SwingAxis, Vector3f)
HALVO_DYNAMICS_PROPERTY(CharacterJoint, Halvo::CharacterJoint, LowTwistLimit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(CharacterJoint, Halvo::CharacterJoint, HighTwistLimit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(CharacterJoint, Halvo::CharacterJoint, Swing1Limit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(CharacterJoint, Halvo::CharacterJoint, Swing2Limit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(CharacterJoint, Halvo::CharacterJoint, TargetRotation, Quaternionf)
HALVO_DYNAMICS_PROPERTY(CharacterJoint, Halvo::CharacterJoint, TargetAngularVelocity, Vector3f)
HALVO_DYNAMICS_PROPERTY(CharacterJoint, Halvo::CharacterJoint, RotationDrive, JointDrive)
// ConfigurableJoint: motions and modes as integers, the world-space flag as a byte.
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, XMotion, int)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, YMotion, int)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, ZMotion, int)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, AngularXMotion, int)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, AngularYMotion, int)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, AngularZMotion, int)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, LinearLimit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, LowAngularXLimit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, HighAngularXLimit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, AngularYLimit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, AngularZLimit, SoftJointLimit)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, TargetPosition, Vector3f)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, TargetVelocity, Vector3f)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, TargetAngularVelocity, Vector3f)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, TargetRotation, Quaternionf)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, XDrive, JointDrive)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, YDrive, JointDrive)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, ZDrive, JointDrive)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, AngularXDrive, JointDrive)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, AngularYZDrive, JointDrive)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, SlerpDrive, JointDrive)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, RotationDriveMode, int)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, ProjectionMode, int)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, ProjectionDistance, float)
HALVO_DYNAMICS_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, ProjectionAngle, float)
HALVO_DYNAMICS_BOOL_PROPERTY(ConfigurableJoint, Halvo::ConfigurableJoint, ConfiguredInWorldSpace)

// Collider: materials are named by identifier only.
MonoObject* Collider_Get_Custom_PropAttachedRigidbody(Reference<Collider> self);
// The trigger flag can be written, while the attached body before it and the bounds further down
// are read-only.
HALVO_DYNAMICS_BOOL_PROPERTY(Collider, Collider, IsTrigger)
MonoObject* Collider_Get_Custom_PropSharedMaterial(Reference<Collider> self);
// The material argument follows the rule of the connected body of a joint: self is the required
// one.
void Collider_Set_Custom_PropSharedMaterial(Reference<Collider> self, Reference<PhysicMaterial> material);
// Material and SharedMaterial are separate pairs with identical signatures, so crossing them in a
// registration would compile without complaint.
MonoObject* Collider_Get_Custom_PropMaterial(Reference<Collider> self);
void Collider_Set_Custom_PropMaterial(Reference<Collider> self, Reference<PhysicMaterial> material);
// The box is returned by value, so a script that changes its copy does not move the collider.
AABB Collider_Get_Custom_PropBounds(Reference<Collider> self);
Vector3f Collider_CUSTOM_ClosestPointOnBounds(Reference<Collider> self, const Vector3f* position);
// The question is put to one collider, so there is no layer mask. Origin and direction arrive
// together in a Ray here, whereas the world queries of Physics take them as two vectors. The bool
// tells the caller whether there was a hit to read from the record.
bool Collider_CUSTOM_Internal_Raycast(Reference<Collider> self, const Ray* ray, ScriptRaycastHit* hit, float distance);
// Center is declared once for each shape that has it, because Collider itself offers none and
// MeshCollider has none either. Code that handles a general collider therefore has to know the
// shape before it can ask for a centre.
HALVO_DYNAMICS_PROPERTY(BoxCollider, BoxCollider, Center, Vector3f)
HALVO_DYNAMICS_PROPERTY(BoxCollider, BoxCollider, Size, Vector3f)
HALVO_DYNAMICS_PROPERTY(SphereCollider, SphereCollider, Center, Vector3f)
HALVO_DYNAMICS_PROPERTY(SphereCollider, SphereCollider, Radius, float)
HALVO_DYNAMICS_PROPERTY(CapsuleCollider, CapsuleCollider, Center, Vector3f)
HALVO_DYNAMICS_PROPERTY(CapsuleCollider, CapsuleCollider, Radius, float)
HALVO_DYNAMICS_PROPERTY(CapsuleCollider, CapsuleCollider, Height, float)
HALVO_DYNAMICS_PROPERTY(CapsuleCollider, CapsuleCollider, Direction, int)
HALVO_DYNAMICS_PROPERTY(RaycastCollider, RaycastCollider, Center, Vector3f)
HALVO_DYNAMICS_PROPERTY(RaycastCollider, RaycastCollider, Length, float)
// WheelCollider: the records pass whole, by value; the drive is what the wheel keeps.
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, Center, Vector3f)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, Radius, float)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, SuspensionDistance, float)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, SuspensionSpring, JointSpring)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, Mass, float)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, ForwardFriction, WheelFrictionCurve)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, SidewaysFriction, WheelFrictionCurve)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, MotorTorque, float)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, BrakeTorque, float)
HALVO_DYNAMICS_PROPERTY(WheelCollider, WheelCollider, SteerAngle, float)
bool WheelCollider_Get_Custom_PropIsGrounded(Reference<WheelCollider> self);
// Like the grounded state before it, this is a result with no setter; motor torque, brake torque
// and steer angle are the inputs a script can write.
float WheelCollider_Get_Custom_PropRpm(Reference<WheelCollider> self);
// False, the record left as it was, while the wheel touches nothing.
bool WheelCollider_CUSTOM_GetGroundHit(Reference<WheelCollider> self, ScriptWheelHit* hit);
// MeshCollider: the mesh is named by identifier only.
MonoObject* MeshCollider_Get_Custom_PropSharedMesh(Reference<MeshCollider> self);
// Takes a Reference to the mesh and gives nothing back, so a script learns what is now assigned by
// calling the getter.
void MeshCollider_Set_Custom_PropSharedMesh(Reference<MeshCollider> self, Reference<Mesh> mesh);
// Both mesh flags go through the bool macro, so their setters expect ScriptingBool, as those on
// Rigidbody do.
HALVO_DYNAMICS_BOOL_PROPERTY(MeshCollider, MeshCollider, Convex)
HALVO_DYNAMICS_BOOL_PROPERTY(MeshCollider, MeshCollider, SmoothSphereCollisions)

// CharacterController: moves answer the collision flags as the script's enumeration.
int CharacterController_CUSTOM_Move(Reference<CharacterController> self, const Vector3f* motion);
// Takes a speed where Move takes a motion, and answers with a bool instead of the flags. A caller
// that wants the flags afterwards reads them from the CollisionFlags property.
bool CharacterController_CUSTOM_SimpleMove(Reference<CharacterController> self, const Vector3f* speed);
// Grounded state, velocity and collision flags have getters only: they report on the controller,
// while its shape and limits below can be set.
bool CharacterController_Get_Custom_PropIsGrounded(Reference<CharacterController> self);
Vector3f CharacterController_Get_Custom_PropVelocity(Reference<CharacterController> self);
// Uses the same integer form as the return value of Move, so a script can decode both in one way.
int CharacterController_Get_Custom_PropCollisionFlags(Reference<CharacterController> self);
// The controller has its own radius, height and centre entries and does not go through those of
// CapsuleCollider, so a change to the capsule's set leaves these as they are.
HALVO_DYNAMICS_PROPERTY(CharacterController, CharacterController, Radius, float)
HALVO_DYNAMICS_PROPERTY(CharacterController, CharacterController, Height, float)
HALVO_DYNAMICS_PROPERTY(CharacterController, CharacterController, Center, Vector3f)
HALVO_DYNAMICS_PROPERTY(CharacterController, CharacterController, SlopeLimit, float)
HALVO_DYNAMICS_PROPERTY(CharacterController, CharacterController, StepOffset, float)
HALVO_DYNAMICS_BOOL_PROPERTY(CharacterController, CharacterController, DetectCollisions)

// The script record of a controller's hit ("ControllerColliderHit"), which the controllers hand
// to "OnControllerColliderHit"; null without the managed runtime. The push a script set in it.
MonoObject* ConvertControllerColliderHitToMono(const ControllerColliderHit& hit);
// Takes the managed record and not the native hit, because the script writes its answer into that
// object. The order is therefore conversion first, then the handler, then this read on the same
// record.
int ReadControllerColliderHitPush(MonoObject* record);

// PhysicMaterial
void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(MonoObject* self, MonoString* name);
// The creation call before this takes the script object itself, while these pairs take a Reference
// that has to resolve to a PhysicMaterial, so creation comes first. The two combine modes are
// plain integers, like the other enumerations here.
HALVO_DYNAMICS_PROPERTY(PhysicMaterial, PhysicMaterial, DynamicFriction, float)
HALVO_DYNAMICS_PROPERTY(PhysicMaterial, PhysicMaterial, StaticFriction, float)
HALVO_DYNAMICS_PROPERTY(PhysicMaterial, PhysicMaterial, Bouncyness, float)
HALVO_DYNAMICS_PROPERTY(PhysicMaterial, PhysicMaterial, DynamicFriction2, float)
HALVO_DYNAMICS_PROPERTY(PhysicMaterial, PhysicMaterial, StaticFriction2, float)
HALVO_DYNAMICS_PROPERTY(PhysicMaterial, PhysicMaterial, FrictionDirection2, Vector3f)
HALVO_DYNAMICS_PROPERTY(PhysicMaterial, PhysicMaterial, FrictionCombine, int)
HALVO_DYNAMICS_PROPERTY(PhysicMaterial, PhysicMaterial, BounceCombine, int)

// Physics: the world settings and queries.
Vector3f Physics_Get_Custom_PropGravity();
// The world settings have no self argument: there is one set of them, and a change is not tied to
// a component. The vector is passed by value, as in the component properties.
void Physics_Set_Custom_PropGravity(Vector3f value);
float Physics_Get_Custom_PropMinPenetrationForPenalty();
void Physics_Set_Custom_PropMinPenetrationForPenalty(float value);
float Physics_Get_Custom_PropBounceThreshold();
void Physics_Set_Custom_PropBounceThreshold(float value);
float Physics_Get_Custom_PropSleepVelocity();
// Shares its property name and type with the SleepVelocity of Rigidbody, but sets the world's
// value and not that of one body. The angular sleep velocity, maximum angular velocity and solver
// iteration count below are doubled in the same way.
void Physics_Set_Custom_PropSleepVelocity(float value);
float Physics_Get_Custom_PropSleepAngularVelocity();
void Physics_Set_Custom_PropSleepAngularVelocity(float value);
float Physics_Get_Custom_PropMaxAngularVelocity();
void Physics_Set_Custom_PropMaxAngularVelocity(float value);
int Physics_Get_Custom_PropSolverIterationCount();
void Physics_Set_Custom_PropSolverIterationCount(int value);
float Physics_Get_Custom_PropPenetrationPenaltyForce();
void Physics_Set_Custom_PropPenetrationPenaltyForce(float value);
// The record comes before distance and layerMask, so the argument list is not simply that of
// RaycastTest with a record added at the end.
bool Physics_CUSTOM_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hit, float distance, int layerMask);
// The same question without a record, for a caller who needs no more than yes or no and so has no
// record to supply.
bool Physics_CUSTOM_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float distance, int layerMask);
// Returns its hits as a managed array, so the caller needs no buffer and does not have to guess a
// size. Several results can come back, where Internal_Raycast has room for one.
MonoArray* Physics_CUSTOM_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance, int layerMask);
// Takes the same arguments as CheckSphere, but returns an array where that one returns a bool.
MonoArray* Physics_CUSTOM_OverlapSphere(const Vector3f* position, float radius, int layerMask);
bool Physics_CUSTOM_CheckSphere(const Vector3f* position, float radius, int layerMask);
// Two points and one radius describe the capsule, so no separate height or direction is passed,
// unlike the properties of CapsuleCollider.
bool Physics_CUSTOM_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int layerMask);
// Both colliders are arguments of equal standing and neither is a self. One entry serves both
// directions, with the flag choosing between ignoring the pair and not ignoring it.
void Physics_CUSTOM_IgnoreCollision(Reference<Collider> collider1, Reference<Collider> collider2, ScriptingBool ignore);

// The texture coordinate at a hit on a mesh collider's triangle; (0, 0) for anything else.
void RaycastHit_CUSTOM_CalculateRaycastTexCoord(Vector2f* result, Reference<Collider> collider, const Vector2f* barycentric, const Vector3f* point, int faceIndex, int channel);

// The script-side collision record of a contact, as the receiver of the message being delivered
// sees it; what the script host passes to a collision handler.
MonoObject* ConvertContactToMono(Collision* collision);


#undef HALVO_DYNAMICS_PROPERTY
#undef HALVO_DYNAMICS_BOOL_PROPERTY
