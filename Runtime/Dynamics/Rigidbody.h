#pragma once
// Puts its game object under the physics simulation: one kit actor with a body, whose shapes are
// the colliders of its game object and of the descendants without a nearer body. It carries mass,
// damping, gravity, kinematic and frozen-rotation settings, passes forces, velocities and
// teleports to the kit, and keeps its place in the physics manager's depth lists and, when
// interpolated, in its list of interpolated bodies.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Utilities/LinkedList.h"

class KitActor;
struct KitPose;
class Transform;

// How the Transform of a body follows its simulated pose between fixed steps.
enum RigidbodyInterpolation
{
    kNoInterpolation = 0,
    kInterpolate = 1,
    kExtrapolate = 2,
};

class Rigidbody : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Rigidbody(ObjectCreationMode mode);
    ~Rigidbody() override;

    // Registers the class's message handlers.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;

    // Builds the actor in the active scene (active) or the inactive one, or moves it there with
    // its whole body state. Stored values the kit could not take leave the body without an actor.
    void Create(bool active);
    // Releases the actor; its colliders move to another body or stand static.
    void Cleanup();
    // Puts the Transform's pose on the actor.
    void FetchPoseFromTransform();
    // Creates or deletes the interpolation record as the mode and the actor's scene ask.
    void UpdateInterpolationNode();
    // Files the body in the manager's depth list of its Transform.
    void UpdateSortedBody();
    // Handler of the Transform's change message: the actor follows the Transform.
    void TransformChanged(int mask);

    // Null while the body has no actor.
    KitActor* GetActor() const { return m_Actor; }
    bool IsInActiveScene() const { return m_Actor != nullptr && m_InActiveScene; }
    // True while Cleanup releases the actor: colliders then look for another body.
    bool IsCleaningUp() const { return m_CleaningUp; }
    // A kinematic body whose pose its Transform sets: the fixed step leaves its Transform alone.
    bool IsTransformDriven() const { return m_TransformDriven != 0; }
    void SetTransformDriven(bool driven) { m_TransformDriven = driven ? 1 : 0; }
    PhysicsManager::InterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    ListNode_<Rigidbody>& GetDepthNode() { return m_DepthNode; }

    // Settings. Without an actor, setters keep what is stored and getters answer it.
    float GetMass() const;
    void SetMass(float mass);
    // The actor's mass and inertia from its solid shapes at the density; the stored mass stays.
    void SetDensity(float density);
    float GetDrag() const;
    void SetDrag(float drag);
    float GetAngularDrag() const;
    void SetAngularDrag(float drag);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    bool GetIsKinematic() const;
    void SetIsKinematic(bool kinematic);
    bool GetFreezeRotation() const;
    void SetFreezeRotation(bool freeze);
    RigidbodyInterpolation GetInterpolation() const { return RigidbodyInterpolation(m_Interpolate); }
    void SetInterpolation(RigidbodyInterpolation interpolation);
    // The centre of mass in the body's own space, and in the world.
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetWorldCenterOfMass() const;
    // The diagonal inertia and the orientation of its axes in the body's own space.
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& inertia);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    // True until a centre of mass or an inertia is set by hand.
    bool HasAutomaticMassProperties() const { return m_ImplicitMassProperties; }
    // The solid colliders share the body's mass out anew, as a collider made or changed on it
    // asks: its centre, inertia and their rotation follow them again, set by hand or not.
    void ShareMassAmongShapes();
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    int GetSolverIterationCount() const;
    void SetSolverIterationCount(int count);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    bool GetDetectCollisions() const;
    void SetDetectCollisions(bool detect);
    // Kept and read back; the world's friction model applies to every body alike.
    bool GetUseConeFriction() const { return m_UseConeFriction; }
    void SetUseConeFriction(bool use);

    // Motion. Forces take the kit's force modes: 0 force, 1 impulse, 2 velocity change, 3 smooth
    // impulse, 4 smooth velocity change, 5 acceleration; a kinematic body ignores them.
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;
    void AddForce(const Vector3f& force, int mode = 0);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode = 0);
    // A push away from the position, fading with the distance to the body's bounds over the
    // radius; the upwards modifier lowers the point it pushes from.
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode = 0);

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // Teleports: no velocity, and an interpolated body shows the new pose at once.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    // A kinematic body moves there through the next step, pushing what it meets.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // The point of the body's shapes' bounds nearest to the point, and its squared distance.
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const;

private:
    // Mesh colliders of the body at and below the Transform, which a body that is not kinematic
    // cannot hold, get their shapes.
    void GiveMeshCollidersTheirShapes(Transform& transform);
    // False, after a log line naming the body, when the stored values cannot make a body.
    bool CheckStoredValues() const;
    // Values a script hands in that the kit could not take are refused with a line naming the body.
    bool Accepts(bool valid, const std::string& what) const;
    // Places, rotations, forces and torques the kit could not take are refused with a line naming
    // the body.
    bool AcceptsPlace(const Vector3f& position) const;
    bool AcceptsRotation(const Quaternionf& rotation) const;
    bool AcceptsPush(const char* what, const Vector3f& push, int mode) const;
    // A linear or angular velocity (`what`, "a velocity") beyond the kit's cap, with `limit` saying it.
    bool AcceptsSpeed(const Vector3f& velocity, const char* what, const char* limit) const;
    // False, after a line naming the body, when the Transform's pose is one the kit cannot follow:
    // the Transform then goes back to where the body is.
    bool FollowsTransform(Transform& transform, const KitPose& pose);
    // With an actor: whether it has a shape that is no trigger.
    bool HasSolidShape() const;
    // With an actor: false without solid shapes, or, after a line naming the body and `what`, when
    // the mass the shapes would take at the density or total mass is one the kit refuses.
    bool AcceptsMassFromShapes(float density, float totalMass, const std::string& what) const;
    // A body's mass, inertia and mass frame (its centre of mass and the inertia's rotation).
    struct MassProperties
    {
        float mass;
        Vector3f inertia;
        Vector3f center;
        Quaternionf rotation;
    };
    // With an actor: what a set of one of them starts from, the ones the body goes on with or
    // those held back.
    MassProperties WantedMassProperties() const;
    // The inertia the body takes at the mass: the one set by hand, or its solid colliders' at that
    // mass (without any, the one it has, grown with the mass).
    Vector3f InertiaAtMass(const MassProperties& wanted, float mass) const;
    // With an actor: gives the body the mass properties when they agree, or goes on with the ones
    // it has, with one line naming the body, until later sets make them agree: a mass, an inertia
    // and a mass frame that would turn it too easily for its colliders' reach from its centre of
    // mass, set one after another, give the same body in any order.
    void GiveMassProperties(const MassProperties& wanted);

    ListNode_<Rigidbody> m_DepthNode;
    KitActor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InActiveScene;
    bool m_ImplicitMassProperties;
    // Whether a script set the inertia by hand; otherwise it follows the colliders at the body's
    // mass.
    bool m_InertiaByHand;
    // Mass properties the sets asked for that do not agree yet, which the body waits for.
    bool m_HoldsBackMass;
    MassProperties m_HeldMass;
    bool m_UseGravity;
    bool m_IsKinematic;
    bool m_FreezeRotation;
    bool m_CleaningUp;
    UInt8 m_Interpolate;
    int m_TransformDriven;
    PhysicsManager::InterpolationInfo* m_InterpolationInfo;
    bool m_UseConeFriction;
};
