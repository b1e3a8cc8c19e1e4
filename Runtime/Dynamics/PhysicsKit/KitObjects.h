#pragma once
// The physics kit as the engine sees it: an SDK with scenes; scenes with actors, joints and
// materials; actors with shapes. Every operation checks its arguments against the kit's rules
// here and reports a refusal on the SDK's error stream; what passes reaches a back end, which
// derives from these classes and does the simulating. Only the back ends know the library
// behind them.
#include "Runtime/Dynamics/PhysicsKit/KitMeshes.h"
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class KitSDK;
class KitScene;
class KitActor;
class KitShape;
class KitJoint;
class KitMaterial;

// One contact point of a pair: the two touching shapes, the world point, the normal pointing
// from shapes[1] towards shapes[0], and how deep the shapes overlap there (negative: apart).
struct KitContactPoint
{
    KitShape* shapes[2] = {nullptr, nullptr};
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    float separation = 0.0f;
};

// Two actors in contact during a step.
struct KitContactPair
{
    KitActor* actors[2] = {nullptr, nullptr};
    // The forces of the step, summed over the points: along the normals, and along the surfaces.
    Vector3f sumNormalForce = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f sumFrictionForce = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<KitContactPoint> points;
};

// Where a ray met a shape: the world point and normal, the distance from the ray's origin, and
// the face with the barycentric place on it (0 for shapes that are no triangle meshes).
struct KitRaycastHit
{
    KitShape* shape = nullptr;
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// The filter of a sweep or contact query: which shapes it may meet.
class KitShapeFilter
{
public:
    virtual ~KitShapeFilter() {}
    virtual bool Accepts(const KitShape& shape) const = 0;
};

// Where an upright capsule swept along a motion first touched a shape: the fraction of the motion
// it travelled, the world point and the shape's normal there (towards the capsule), and the face
// of a triangle mesh (0 for other shapes).
struct KitSweepHit
{
    KitShape* shape = nullptr;
    float fraction = 1.0f;
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t faceID = 0;
};

// A shape an upright capsule overlaps: the direction that pushes the capsule out of it and how far.
struct KitOverlapContact
{
    KitShape* shape = nullptr;
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    float depth = 0.0f;
};

// What a ray cast collects: the nearest hit, every hit, or whether there is any.
enum KitRaycastMode
{
    kKitRaycastClosest = 0,
    kKitRaycastAll = 1,
    kKitRaycastAny = 2,
};

// Receives the contact events of the actor-group pairs that ask for them, inside FetchResults.
class KitContactReport
{
public:
    virtual ~KitContactReport() {}
    virtual void OnContactNotify(const KitContactPair& pair, uint32_t events) = 0;
};

// Receives trigger events, inside FetchResults: status is one of the trigger shape flags.
class KitTriggerReport
{
public:
    virtual ~KitTriggerReport() {}
    virtual void OnTrigger(KitShape& triggerShape, KitShape& otherShape, uint32_t status) = 0;
};

// Why the kit stopped a body where it began a step.
enum KitRestoreReason
{
    // The forces gathered for the step summed to no finite number.
    kKitRestoreForcesNotFinite = 0,
    // Its forces would have moved it faster than kKitMaxSpeed.
    kKitRestoreTooFast = 1,
    // The step left its pose or velocities without numbers.
    kKitRestoreStepNotFinite = 2,
};

// Receives joint breaks, inside FetchResults; true lets the kit release the broken joint.
class KitUserNotify
{
public:
    virtual ~KitUserNotify() {}
    virtual bool OnJointBreak(float breakForce, KitJoint& joint) = 0;
    // A body the last step could not go on with, told at every step it happens, inside
    // FetchResults: its forces summed to no number or would have moved it faster than the solver
    // can take, and the kit stopped it where it stood; or the step left its pose or velocities
    // without numbers, and the kit put it back, stopped, where the step began, before anything
    // else could take them on.
    virtual void OnActorRestored(KitActor&, KitRestoreReason) {}
};

// Force modes, as the kit numbers them.
enum KitForceMode
{
    kKitForce = 0,
    kKitImpulse = 1,
    kKitVelocityChange = 2,
    kKitSmoothImpulse = 3,
    kKitSmoothVelocityChange = 4,
    kKitAcceleration = 5,
};

class KitMaterial
{
public:
    uint16_t GetMaterialIndex() const { return m_Index; }
    KitScene& GetScene() const { return *m_Scene; }

    void SaveToDesc(KitMaterialDesc& desc) const { desc = m_Desc; }
    // A descriptor the kit refuses leaves the material as it was.
    bool LoadFromDesc(const KitMaterialDesc& desc);
    const KitMaterialDesc& GetDesc() const { return m_Desc; }

    // Each setter refuses a value the material's rules don't allow and keeps the old one.
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetRestitution(float value);
    void SetDynamicFrictionV(float value);
    void SetStaticFrictionV(float value);
    void SetDirOfAnisotropy(const Vector3f& direction);
    void SetFlags(uint32_t flags);
    void SetFrictionCombineMode(int mode);
    void SetRestitutionCombineMode(int mode);

    float GetDynamicFriction() const { return m_Desc.dynamicFriction; }
    float GetStaticFriction() const { return m_Desc.staticFriction; }
    float GetRestitution() const { return m_Desc.restitution; }
    float GetDynamicFrictionV() const { return m_Desc.dynamicFrictionV; }
    float GetStaticFrictionV() const { return m_Desc.staticFrictionV; }
    const Vector3f& GetDirOfAnisotropy() const { return m_Desc.dirOfAnisotropy; }
    uint32_t GetFlags() const { return m_Desc.flags; }
    int GetFrictionCombineMode() const { return m_Desc.frictionCombineMode; }
    int GetRestitutionCombineMode() const { return m_Desc.restitutionCombineMode; }

private:
    friend class KitScene;
    KitMaterial(KitScene& scene, uint16_t index, const KitMaterialDesc& desc) : m_Scene(&scene), m_Index(index), m_Desc(desc) {}
    bool Apply(const KitMaterialDesc& desc, const char* operation);

    KitScene* m_Scene;
    uint16_t m_Index;
    KitMaterialDesc m_Desc;
};

class KitShape
{
public:
    // A shape made from a mesh lets go of it.
    virtual ~KitShape();

    KitActor& GetActor() const { return *m_Actor; }
    KitShapeType GetType() const { return m_Desc.type; }
    void* GetUserData() const { return m_Desc.userData; }
    void SetUserData(void* data) { m_Desc.userData = data; }

    const KitPose& GetLocalPose() const { return m_Desc.localPose; }
    void SetLocalPose(const KitPose& pose);
    KitPose GetGlobalPose() const;
    // Moves the shape on its actor so that it lands at the pose in the world.
    void SetGlobalPose(const KitPose& pose);

    uint16_t GetGroup() const { return m_Desc.group; }
    void SetGroup(uint16_t group);
    uint16_t GetMaterial() const { return m_Desc.materialIndex; }
    void SetMaterial(uint16_t index);
    uint32_t GetFlags() const { return m_Desc.shapeFlags; }
    bool GetFlag(uint32_t flag) const { return (m_Desc.shapeFlags & flag) != 0; }
    void SetFlag(uint32_t flag, bool value);
    bool IsTrigger() const { return (m_Desc.shapeFlags & kKitTriggerEnable) != 0; }

    // Box only: half extents.
    const Vector3f& GetDimensions() const { return m_Desc.dimensions; }
    void SetDimensions(const Vector3f& halfExtents);
    // Sphere and capsule.
    float GetRadius() const { return m_Desc.radius; }
    void SetRadius(float radius);
    // Capsule only.
    float GetHeight() const { return m_Desc.height; }
    void SetHeight(float height);
    // Convex and triangle-mesh shapes: the kit mesh they are made of (null for other shapes), and
    // their mesh flags.
    const KitMesh* GetMesh() const { return KitShapeMesh(m_Desc); }
    uint32_t GetMeshFlags() const { return m_Desc.meshFlags; }

    // Wheel only: its suspension, tire curves, mass and what drives it. Each setter refuses, with a
    // report, a shape that is no wheel and a value the wheel's rules don't allow, and keeps the
    // old value. Torques are newton metres, the steer angle radians.
    float GetSuspensionTravel() const { return m_Desc.wheel.suspensionTravel; }
    void SetSuspensionTravel(float travel);
    const KitSpringDesc& GetSuspension() const { return m_Desc.wheel.suspension; }
    void SetSuspension(const KitSpringDesc& suspension);
    const KitTireFunctionDesc& GetLongitudalTireForceFunction() const { return m_Desc.wheel.longitudalTireForceFunction; }
    void SetLongitudalTireForceFunction(const KitTireFunctionDesc& function);
    const KitTireFunctionDesc& GetLateralTireForceFunction() const { return m_Desc.wheel.lateralTireForceFunction; }
    void SetLateralTireForceFunction(const KitTireFunctionDesc& function);
    float GetInverseWheelMass() const { return m_Desc.wheel.inverseWheelMass; }
    void SetInverseWheelMass(float inverseMass);
    float GetMotorTorque() const { return m_Desc.wheel.motorTorque; }
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const { return m_Desc.wheel.brakeTorque; }
    void SetBrakeTorque(float torque);
    float GetSteerAngle() const { return m_Desc.wheel.steerAngle; }
    void SetSteerAngle(float angle);
    // The wheel's spin about its axle in radians a second, as the last step left it.
    float GetAxleSpeed() const { return m_AxleSpeed; }
    // The shape the wheel stood on at the end of the last step, with the touch's data; null, and
    // the data left as it was, while the wheel touches nothing.
    KitShape* GetContact(KitWheelContactData& contact) const;

    // The world-space box around the shape.
    void GetWorldBounds(Vector3f& min, Vector3f& max) const;
    // The box around the shape placed at the pose, in the frame the pose is given in.
    void GetBounds(const KitPose& pose, Vector3f& min, Vector3f& max) const;

    // This shape alone against a ray from the origin along the direction (normalised here), up
    // to the distance; an infinite distance reaches past the shape. Trigger shapes answer too.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const;

    const KitShapeDesc& GetDesc() const { return m_Desc; }

protected:
    // A shape made from a mesh keeps it alive.
    KitShape(KitActor& actor, const KitShapeDesc& desc);

    // A change of the shape's size or pose on its actor.
    virtual void OnGeometryChanged() = 0;
    // A change of its group or trigger flags: what it collides with.
    virtual void OnFilteringChanged() = 0;
    // Back end: the ray, its direction of unit length and its distance finite and above 0.
    virtual bool RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const = 0;
    // A wheel's settings changed in place (KitWheelSettings bits).
    virtual void OnWheelChanged(uint32_t) {}
    // Back end: what a step left a wheel with: its spin, and the shape it stands on (null for none)
    // with the touch's data.
    void SetWheelState(float axleSpeed, KitShape* touched, const KitWheelContactData& contact);

private:
    friend class KitScene;
    friend class KitActor;
    bool CheckGeometry(const KitShapeDesc& desc, const char* operation);
    // The actor, for a change to the shape that bodies can feel (ChangeCollision): while the shape
    // is solid and no wheel; null otherwise.
    KitActor* FeltActor() const;
    template <class T>
    void SetWheelValue(T KitWheelDesc::*field, const T& value, uint32_t part, const char* operation);

    KitActor* m_Actor;
    KitShapeDesc m_Desc;
    float m_AxleSpeed;
    KitShape* m_Touched;
    KitWheelContactData m_Contact;
};

class KitActor
{
public:
    virtual ~KitActor();

    KitScene& GetScene() const { return *m_Scene; }
    bool IsDynamic() const { return m_Dynamic; }
    // Kinematic bodies are dynamic actors moved by the engine alone.
    bool IsKinematic() const { return m_Dynamic && (m_Body.flags & kKitBodyKinematic) != 0; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    // Creation order within the scene; fixes the order of everything the scene reports.
    uint32_t GetSerial() const { return m_Serial; }

    // Shapes.
    const std::vector<KitShape*>& GetShapes() const { return m_Shapes; }
    int GetNbShapes() const { return int(m_Shapes.size()); }
    KitShape* CreateShape(const KitShapeDesc& desc);
    void ReleaseShape(KitShape& shape);

    // Placement.
    KitPose GetGlobalPose() const;
    Vector3f GetGlobalPosition() const { return GetGlobalPose().position; }
    Quaternionf GetGlobalOrientationQuat() const { return GetGlobalPose().rotation; }
    void SetGlobalPose(const KitPose& pose);
    void SetGlobalPosition(const Vector3f& position);
    void SetGlobalOrientationQuat(const Quaternionf& rotation);
    // Kinematic bodies only: where the next step takes the body, with the velocity that needs.
    void MoveGlobalPose(const KitPose& pose);
    void MoveGlobalPosition(const Vector3f& position);
    void MoveGlobalOrientationQuat(const Quaternionf& rotation);

    // Motion (dynamic actors; static ones read zero and refuse changes).
    Vector3f GetLinearVelocity() const;
    void SetLinearVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetLocalPointVelocity(const Vector3f& localPoint) const;
    void AddForce(const Vector3f& force, KitForceMode mode = kKitForce, bool wakeUp = true);
    void AddLocalForce(const Vector3f& force, KitForceMode mode = kKitForce, bool wakeUp = true);
    void AddTorque(const Vector3f& torque, KitForceMode mode = kKitForce, bool wakeUp = true);
    void AddLocalTorque(const Vector3f& torque, KitForceMode mode = kKitForce, bool wakeUp = true);
    void AddForceAtPos(const Vector3f& force, const Vector3f& worldPoint, KitForceMode mode = kKitForce, bool wakeUp = true);

    // Sleeping.
    bool IsSleeping() const;
    void WakeUp(float wakeCounter = kKitDefaultWakeCounter);
    void PutToSleep();

    // Mass.
    float GetMass() const { return m_Body.mass; }
    void SetMass(float mass);
    Vector3f GetMassSpaceInertiaTensor() const { return m_Body.massSpaceInertia; }
    void SetMassSpaceInertiaTensor(const Vector3f& inertia);
    const KitPose& GetCMassLocalPose() const { return m_Body.massLocalPose; }
    void SetCMassOffsetLocalPose(const KitPose& pose);
    void SetCMassOffsetLocalPosition(const Vector3f& position);
    void SetCMassOffsetLocalOrientation(const Quaternionf& rotation);
    // The mass, inertia and mass frame together, checked as a whole rather than one beside the
    // others the body has.
    void SetMassProperties(float mass, const Vector3f& inertia, const KitPose& massLocalPose);
    Vector3f GetCMassGlobalPosition() const;
    // Mass, centre and inertia from the solid shapes: at the density when totalMass is 0, else
    // scaled to totalMass. False, and nothing changes, without solid shapes.
    bool UpdateMassFromShapes(float density, float totalMass);
    // The mass, centre and inertia UpdateMassFromShapes would give, checked or not; false without
    // solid shapes, or for a density and total mass it would refuse.
    bool MassFromShapes(float density, float totalMass, float& mass, KitPose& massLocalPose, Vector3f& inertia) const;
    // The least inertia about each axis of the mass frame at which the body stands on what it
    // touches at the mass (KitLeastInertia over the reach of its solid shapes, wheels and rays
    // included, from the centre; a sphere's reach is its centre's); 0 without such shapes.
    Vector3f LeastInertia(float mass, const KitPose& massLocalPose) const;

    // Settings of the body.
    float GetLinearDamping() const { return m_Body.linearDamping; }
    void SetLinearDamping(float damping);
    float GetAngularDamping() const { return m_Body.angularDamping; }
    void SetAngularDamping(float damping);
    // Own value, or the SDK's parameter when the body has none.
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    int GetSolverIterationCount() const { return m_Body.solverIterationCount; }
    void SetSolverIterationCount(int count);
    float GetSleepLinearVelocity() const;
    void SetSleepLinearVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    void RaiseBodyFlag(uint32_t flag) { SetBodyFlags(m_Body.flags | flag); }
    void ClearBodyFlag(uint32_t flag) { SetBodyFlags(m_Body.flags & ~flag); }
    bool ReadBodyFlag(uint32_t flag) const { return (m_Body.flags & flag) != 0; }
    uint32_t GetBodyFlags() const { return m_Body.flags; }
    // The whole body, velocities and sleep state included, for a new actor to start from.
    bool SaveBodyToDesc(KitBodyDesc& desc) const;

    // Actor settings.
    void RaiseActorFlag(uint32_t flag) { SetActorFlags(m_ActorFlags | flag); }
    void ClearActorFlag(uint32_t flag) { SetActorFlags(m_ActorFlags & ~flag); }
    bool ReadActorFlag(uint32_t flag) const { return (m_ActorFlags & flag) != 0; }
    uint16_t GetGroup() const { return m_Group; }
    void SetGroup(uint16_t group);

protected:
    KitActor(KitScene& scene, const KitActorDesc& desc);

    // Back end: builds its own shape for the descriptor and attaches it.
    virtual KitShape* NewShape(const KitShapeDesc& desc) = 0;
    // Back end: detaches the shape; the caller deletes it after.
    virtual void WillReleaseShape(KitShape& shape) = 0;
    virtual KitPose GetGlobalPoseImpl() const = 0;
    virtual void SetGlobalPoseImpl(const KitPose& pose) = 0;
    virtual void MoveGlobalPoseImpl(const KitPose& pose) = 0;
    // Where the coming step's move takes a kinematic body: the target a move asked for, or where
    // it stands. A move of its position alone keeps the turn a move of its rotation asked for before
    // it in the same step, and the other way round.
    virtual KitPose MoveTargetImpl() const { return GetGlobalPose(); }
    virtual Vector3f GetLinearVelocityImpl() const = 0;
    virtual void SetLinearVelocityImpl(const Vector3f& velocity) = 0;
    virtual Vector3f GetAngularVelocityImpl() const = 0;
    virtual void SetAngularVelocityImpl(const Vector3f& velocity) = 0;
    // World force and torque about the centre of mass, in the given mode.
    virtual void AddForceImpl(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool wakeUp) = 0;
    virtual bool IsSleepingImpl() const = 0;
    virtual void WakeUpImpl(float wakeCounter) = 0;
    virtual void PutToSleepImpl() = 0;
    // The mass, inertia or centre of mass changed.
    virtual void OnMassChanged() = 0;
    // Body flags other than those compared in `previous` changed.
    virtual void OnBodyFlagsChanged(uint32_t previous) = 0;
    // What the actor collides with may have changed.
    virtual void OnFilteringChanged() = 0;
    // Sleep thresholds or damping changed.
    virtual void OnBodySettingsChanged() {}
    // Back end: the other actors whose solid shapes touch this actor's solid shapes, or lie near
    // enough to meet them in the next step; each at least once, static ones among them. None by
    // default.
    virtual void FindTouchingActors(std::vector<KitActor*>&) const {}

    KitBodyDesc& GetBody() { return m_Body; }
    const KitBodyDesc& GetBody() const { return m_Body; }
    KitErrorStream& Errors() const;

private:
    friend class KitScene;
    friend class KitShape;
    void SetBodyFlags(uint32_t flags);
    void SetActorFlags(uint32_t flags);
    void ApplyForce(const Vector3f& force, const Vector3f& torque, KitForceMode mode, bool wakeUp, const char* operation);
    // Refuses an operation that needs a body, on a static actor.
    bool NeedsBody(const char* operation) const;
    // Refuses a change of the body on a static actor, or with a value that is not valid.
    bool AcceptsBodyChange(const char* operation, bool valid, const char* why) const;
    // Refuses, with a report, mass properties that would turn the body too easily for its shapes.
    bool AcceptsMassProperties(const char* operation, float mass, const Vector3f& inertia, const KitPose& massLocalPose) const;
    void AddCreatedShapes(const KitActorDesc& desc);
    // Puts the actor at the pose from where it stands now, which the caller has just read.
    void SetGlobalPoseFrom(const KitPose& pose, const KitPose& now);
    // A change to what actors' shapes collide with, or where they stand, made between two wakes:
    // each actor given, and every body touching one of them, is woken before the change (while
    // what touches it still finds it) and after it. Left asleep, a body would stay where it was,
    // in the air, inside a shape or on a slope gone slippery: the box whose own collider became a
    // trigger, or whose collision with the ground a script turned off, as well as what rested on
    // it. Every such change goes through here; a null actor stands for one the change cannot be
    // felt through (FeltActor).
    template <class Actors, class Change>
    static void ChangeCollision(const Actors& actors, const Change& change)
    {
        for (KitActor* actor : actors)
        {
            if (actor != nullptr)
                actor->WakeWithTouching();
        }
        change();
        for (KitActor* actor : actors)
        {
            if (actor != nullptr)
                actor->WakeWithTouching();
        }
    }
    template <class Change>
    static void ChangeCollision(std::initializer_list<KitActor*> actors, const Change& change)
    {
        ChangeCollision<std::initializer_list<KitActor*>, Change>(actors, change);
    }
    // Every body the actor's shapes touch wakes, and the actor's own body with them.
    void WakeWithTouching();

    KitScene* m_Scene;
    bool m_Dynamic;
    KitBodyDesc m_Body;
    uint16_t m_Group;
    uint32_t m_ActorFlags;
    void* m_UserData;
    uint32_t m_Serial;
    std::vector<KitShape*> m_Shapes;
};

class KitJoint
{
public:
    virtual ~KitJoint() {}

    KitScene& GetScene() const { return *m_Scene; }
    KitJointType GetType() const { return m_Desc->type; }
    KitJointState GetState() const { return m_State; }
    void* GetUserData() const { return m_Desc->userData; }
    KitActor* GetActor(int i) const { return m_Desc->actors[i]; }

    // Fills a descriptor of the joint's own type; false for one of another type.
    bool SaveToDesc(KitJointDesc& desc) const;
    // A descriptor the kit refuses, or any change of a broken joint, leaves the joint as it was.
    bool LoadFromDesc(const KitJointDesc& desc);
    void SetBreakable(float maxForce, float maxTorque);
    void GetBreakable(float& maxForce, float& maxTorque) const;

    // Live settings that change in place, the actors and frames kept. Each refuses, with a report,
    // a value its rules don't allow, a joint of another type and a broken joint; a refused change
    // leaves the joint as it was.
    // Revolute joints: limits, motor, spring and the flags that switch them on.
    bool SetLimits(const KitJointLimitPairDesc& limits);
    bool SetMotor(const KitMotorDesc& motor);
    bool SetSpring(const KitSpringDesc& spring);
    uint32_t GetFlags() const;
    bool SetFlags(uint32_t flags);
    // Revolute joints: the angle in radians and the turning speed in radians a second of actor 0
    // against actor 1; 0 for a broken joint.
    float GetAngle() const;
    float GetVelocity() const;
    // Six-degree joints: the targets of the drives.
    bool SetDrivePosition(const Vector3f& position);
    bool SetDriveOrientation(const Quaternionf& orientation);
    bool SetDriveLinearVelocity(const Vector3f& velocity);
    bool SetDriveAngularVelocity(const Vector3f& velocity);

    const KitJointDesc& GetDesc() const { return *m_Desc; }

protected:
    KitJoint(KitScene& scene, const KitJointDesc& desc);
    // The descriptor changed; the back end rebuilds what it keeps of it.
    virtual void OnDescChanged() = 0;
    // Settings of the live joint changed (KitJointSettings bits), its actors and frames kept.
    virtual void OnSettingsChanged(uint32_t) { OnDescChanged(); }
    // Back end: a revolute joint's angle and speed, the joint simulating.
    virtual float GetAngleImpl() const { return 0.0f; }
    virtual float GetVelocityImpl() const { return 0.0f; }
    // The joint stops acting (broken, or an actor went).
    virtual void OnDetached() = 0;
    void SetState(KitJointState state) { m_State = state; }

private:
    friend class KitScene;
    // An actor of the joint is being released: the joint breaks off it, never left dangling.
    void ActorReleased(KitActor& actor);
    // False, after a report naming the operation, for a joint of another type or a broken one.
    bool CanChange(KitJointType type, const char* operation) const;
    // False, after a report naming the operation and why, for a value that is not valid.
    bool Accepts(bool valid, const std::string& why, const char* operation) const;
    bool SetDriveTarget(Vector3f KitD6JointDesc::*target, const Vector3f& value, const char* operation);
    KitRevoluteJointDesc& Revolute();
    KitD6JointDesc& SixDegree();

    KitScene* m_Scene;
    std::unique_ptr<KitJointDesc> m_Desc;
    KitJointState m_State;
};

class KitScene
{
public:
    virtual ~KitScene();

    KitSDK& GetSDK() const { return *m_SDK; }
    KitErrorStream& Errors() const;
    const KitSceneDesc& GetDesc() const { return m_Desc; }

    void SetGravity(const Vector3f& gravity);
    const Vector3f& GetGravity() const { return m_Desc.gravity; }
    void SetTiming(float maxTimestep, int maxIterations, KitTimeStepMethod method);
    void GetTiming(float& maxTimestep, int& maxIterations, KitTimeStepMethod& method) const;

    // Contact events reported for pairs of actor groups.
    void SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags);
    uint32_t GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const;
    // Whether shapes of two groups collide; all pairs do until told otherwise.
    void SetGroupCollisionFlag(uint16_t group0, uint16_t group1, bool collide);
    bool GetGroupCollisionFlag(uint16_t group0, uint16_t group1) const;
    // kKitIgnorePair stops the two shapes from colliding.
    void SetShapePairFlags(KitShape& shape0, KitShape& shape1, uint32_t flags);
    uint32_t GetShapePairFlags(const KitShape& shape0, const KitShape& shape1) const;
    // Every rule above together: whether two shapes collide.
    bool ShapesCollide(const KitShape& shape0, const KitShape& shape1) const;
    // Whether a trigger shape reports the other shape: a solid shape of another actor that moves
    // (static shapes and other triggers are never reported), under the same group, pair and
    // actor rules as collisions.
    bool TriggerReports(const KitShape& trigger, const KitShape& other) const;

    // Queries against the current poses. `groups` has bit n set for shape group n; a shape of
    // another group, and every trigger shape, is passed over. A direction is normalised here; an
    // infinite distance reaches the whole scene, a distance of 0 or less nothing.
    bool RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, uint32_t groups, float maxDistance, KitRaycastHit& hit) const;
    // Every shape the ray meets, nearest first, each shape once.
    void RaycastAllShapes(const Vector3f& origin, const Vector3f& direction, uint32_t groups, float maxDistance, std::vector<KitRaycastHit>& hits) const;
    bool RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, uint32_t groups, float maxDistance) const;
    // Whether any shape overlaps the sphere or the capsule from start to end.
    bool CheckOverlapSphere(const Vector3f& center, float radius, uint32_t groups) const;
    bool CheckOverlapCapsule(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups) const;
    // Every shape whose geometry overlaps the sphere, once each, in the order of their actors'
    // creation and their place on the actor.
    void OverlapSphereShapes(const Vector3f& center, float radius, uint32_t groups, std::vector<KitShape*>& shapes) const;
    // An upright capsule (along world y: the centre, the radius and the half height of the
    // cylinder between its caps' centres) swept along the motion: the first shape the filter
    // accepts that it touches while moving towards it. Shapes it already touches but moves away
    // from or along do not stop it.
    bool SweepCapsule(const Vector3f& center, float radius, float halfHeight, const Vector3f& motion, const KitShapeFilter& filter, KitSweepHit& hit) const;
    // The shapes the filter accepts that the upright capsule overlaps, each with the way out; a
    // shape may come more than once, in no particular order.
    void CapsuleContacts(const Vector3f& center, float radius, float halfHeight, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts) const;

    // Materials; index 0 always exists, the others count up from 1 in creation order.
    KitMaterial* CreateMaterial(const KitMaterialDesc& desc);
    void ReleaseMaterial(KitMaterial& material);
    KitMaterial* GetMaterialFromIndex(uint16_t index) const { return index < m_Materials.size() ? m_Materials[index] : nullptr; }
    // The material a shape's index names, falling back on material 0.
    const KitMaterialDesc& MaterialForIndex(uint16_t index) const
    {
        const KitMaterial* material = GetMaterialFromIndex(index);
        return (material != nullptr ? material : m_Materials[0])->GetDesc();
    }
    int GetNbMaterials() const;

    KitActor* CreateActor(const KitActorDesc& desc);
    void ReleaseActor(KitActor& actor);
    const std::vector<KitActor*>& GetActors() const { return m_Actors; }
    int GetNbActors() const { return int(m_Actors.size()); }
    int GetNbStaticShapes() const;
    int GetNbDynamicShapes() const;

    // The wheel shapes of every actor, in the order they were made.
    const std::vector<KitShape*>& GetWheels() const { return m_Wheels; }

    KitJoint* CreateJoint(const KitJointDesc& desc);
    void ReleaseJoint(KitJoint& joint);
    int GetNbJoints() const { return int(m_Joints.size()); }

    // One step of the given length; the reports wait for FetchResults.
    void Simulate(float elapsedTime);
    void FlushStream() {}
    // Delivers the reports of the last step on this thread; false without a step to finish.
    bool FetchResults(bool block = true);
    // Number of Simulate calls taken so far.
    uint64_t GetStepCount() const { return m_StepCount; }

    void SetUserContactReport(KitContactReport* report) { m_ContactReport = report; }
    KitContactReport* GetUserContactReport() const { return m_ContactReport; }
    void SetUserTriggerReport(KitTriggerReport* report) { m_TriggerReport = report; }
    KitTriggerReport* GetUserTriggerReport() const { return m_TriggerReport; }
    void SetUserNotify(KitUserNotify* notify) { m_UserNotify = notify; }
    KitUserNotify* GetUserNotify() const { return m_UserNotify; }

protected:
    KitScene(KitSDK& sdk, const KitSceneDesc& desc);

    virtual KitActor* NewActor(const KitActorDesc& desc) = 0;
    // Back end: takes the actor out of the simulation; the caller deletes it after.
    virtual void WillReleaseActor(KitActor& actor) = 0;
    virtual KitJoint* NewJoint(const KitJointDesc& desc) = 0;
    virtual void OnGravityChanged() = 0;
    // A rule of ShapesCollide changed for the shapes, or for all shapes when both are null.
    virtual void OnCollisionRulesChanged(KitShape* shape0, KitShape* shape1) = 0;
    // Runs the step and collects what FetchResults reports.
    virtual void SimulateImpl(float elapsedTime) = 0;
    // Hands the collected reports to the report objects.
    virtual void DeliverReports() = 0;
    // Back end: the ray's direction of unit length, its distance above 0 and perhaps infinite.
    // Closest: the nearest hit alone; any: at least one hit; all: every hit, in any order.
    virtual void RaycastImpl(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups, KitRaycastMode mode,
        std::vector<KitRaycastHit>& hits) const = 0;
    // Back end: the shapes overlapping the capsule from start to end (a sphere when they are the
    // same point), in any order, perhaps repeated; with `any`, one is enough.
    virtual void OverlapImpl(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups, bool any, std::vector<KitShape*>& shapes) const = 0;
    // Back end: the sweep and the contacts of an upright capsule, the values checked; the motion
    // has a length above 0.
    virtual bool SweepCapsuleImpl(const Vector3f& center, float radius, float halfHeight, const Vector3f& motion, const KitShapeFilter& filter, KitSweepHit& hit) const = 0;
    virtual void CapsuleContactsImpl(const Vector3f& center, float radius, float halfHeight, const KitShapeFilter& filter, std::vector<KitOverlapContact>& contacts) const = 0;
    // Back end: a kit joint broke during the last step. The notify object hears of it, and the
    // joint is released when it says so.
    void ReportJointBreak(KitJoint& joint, float breakForce);
    // Back end: the actor was put back during the last step; the notify object hears of it.
    void ReportActorRestored(KitActor& actor, KitRestoreReason reason);
    const std::vector<KitJoint*>& GetJoints() const { return m_Joints; }

    // Releases every joint and actor; back ends call it first thing in their destructors.
    void ReleaseContents();
    // Which events an actor pair asks for.
    uint32_t PairEvents(const KitActor& actor0, const KitActor& actor1) const;
    uint32_t NextActorSerial() { return m_NextActorSerial++; }

private:
    friend class KitSDK;
    friend class KitActor;
    static uint32_t GroupPairKey(uint16_t a, uint16_t b);
    // A shape joined one of the scene's actors.
    void ShapeAdded(KitShape& shape);
    void ForgetShape(const KitShape& shape);
    // False, after a report naming the operation, for a ray the kit cannot take.
    bool CheckRay(const char* operation, const Vector3f& origin, const Vector3f& direction, float maxDistance, Vector3f& unit) const;
    bool CheckOverlap(const char* operation, const Vector3f& start, const Vector3f& end, float radius) const;
    void Overlap(const Vector3f& start, const Vector3f& end, float radius, uint32_t groups, bool any, std::vector<KitShape*>& shapes) const;

    KitSDK* m_SDK;
    KitSceneDesc m_Desc;
    std::map<uint32_t, uint32_t> m_ActorGroupPairFlags;
    uint32_t m_GroupCollision[kKitShapeGroupCount];
    std::map<std::pair<const KitShape*, const KitShape*>, uint32_t> m_ShapePairFlags;
    std::vector<KitMaterial*> m_Materials;
    std::vector<KitActor*> m_Actors;
    std::vector<KitShape*> m_Wheels;
    std::vector<KitJoint*> m_Joints;
    KitContactReport* m_ContactReport;
    KitTriggerReport* m_TriggerReport;
    KitUserNotify* m_UserNotify;
    uint32_t m_NextActorSerial;
    uint64_t m_StepCount;
    bool m_StepPending;
    // The closest and any rays' one hit, kept from ray to ray so that a ray allocates nothing:
    // colliders cast one a particle every frame.
    mutable std::vector<KitRaycastHit> m_NearestHits;
    // The actors one actor touches, kept from call to call: a body a script moves every frame
    // wakes what it touches each time.
    std::vector<KitActor*> m_Touching;
};

class KitSDK
{
public:
    virtual ~KitSDK();

    KitErrorStream& Errors() const { return *m_Errors; }

    // Refuses unknown parameters and values that are not finite.
    bool SetParameter(KitParameter parameter, float value);
    float GetParameter(KitParameter parameter) const;

    KitScene* CreateScene(const KitSceneDesc& desc);
    void ReleaseScene(KitScene& scene);
    int GetNbScenes() const { return int(m_Scenes.size()); }

    // Meshes from cooked data at the stream's read position; null, after a report, for data that
    // is short, damaged or of the other kind. The SDK owns them until they are released.
    KitTriangleMesh* CreateTriangleMesh(KitStream& stream);
    KitConvexMesh* CreateConvexMesh(KitStream& stream);
    // False, after a report, for a mesh of another SDK or one a shape still uses.
    bool ReleaseTriangleMesh(KitTriangleMesh& mesh);
    bool ReleaseConvexMesh(KitConvexMesh& mesh);
    int GetNbTriangleMeshes() const { return int(m_TriangleMeshes.size()); }
    int GetNbConvexMeshes() const { return int(m_ConvexMeshes.size()); }

protected:
    explicit KitSDK(KitErrorStream& errors);
    virtual KitScene* NewScene(const KitSceneDesc& desc) = 0;
    virtual void OnParameterChanged(KitParameter) {}
    // Back end: its own mesh for the checked cooked data, which it may take from.
    virtual KitTriangleMesh* NewTriangleMesh(KitCookedMesh& data) = 0;
    virtual KitConvexMesh* NewConvexMesh(KitCookedMesh& data) = 0;

private:
    KitMesh* CreateMesh(KitStream& stream, bool convex, const char* operation);
    bool ReleaseMesh(KitMesh& mesh, std::vector<KitMesh*>& meshes, const char* operation);

    KitErrorStream* m_Errors;
    float m_Parameters[kKitParameterCount];
    std::vector<KitScene*> m_Scenes;
    std::vector<KitMesh*> m_TriangleMeshes;
    std::vector<KitMesh*> m_ConvexMeshes;
};

// Makes an SDK that reports on the stream; null when the back end cannot start. The back end is
// Bullet's unless a test seam put another in place (PhysicsKitTestSeams.h); both are defined with
// the Bullet back end (BulletKit.cpp), which stands above the kit's objects.
typedef KitSDK* KitBackEndFactory(KitErrorStream& errors);
KitSDK* KitCreateSDK(KitErrorStream& errors);

// Reports a refusal of the kit's own on the stream, naming the operation.
void KitReportInvalid(KitErrorStream& errors, const char* operation, const std::string& why);
