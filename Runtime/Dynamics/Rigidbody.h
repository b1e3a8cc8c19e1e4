#pragma once
// Puts its game object under the physics simulation: one kit actor with a body, filed with the
// physics manager by hierarchy depth and, when interpolated, in its list of interpolated bodies.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Utilities/LinkedList.h"

class KitActor;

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
public:
    explicit Rigidbody(ObjectCreationMode mode);
    ~Rigidbody() override;

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; its subsystem gives it its work.
    void TransformChanged(int) {}

    void SupportedMessagesDidChange(int mask) override;
    void Activate() override;

    // Builds the actor in the active scene (active) or the inactive one, or moves it there with
    // its whole body state.
    void Create(bool active);
    // Releases the actor.
    void Cleanup();
    // Creates or deletes the interpolation record as the mode and the actor's scene ask.
    void UpdateInterpolationNode();
    // Files the body in the manager's depth list of its Transform.
    void UpdateSortedBody();

    // Null while the body has no actor.
    KitActor* GetActor() const { return m_Actor; }
    bool IsInActiveScene() const { return m_Actor != nullptr && m_InActiveScene; }
    RigidbodyInterpolation GetInterpolation() const { return RigidbodyInterpolation(m_Interpolate); }
    void SetInterpolation(RigidbodyInterpolation interpolation);
    // A kinematic body whose pose its Transform sets: the fixed step leaves its Transform alone.
    bool IsTransformDriven() const { return m_TransformDriven != 0; }
    void SetTransformDriven(bool driven) { m_TransformDriven = driven ? 1 : 0; }
    PhysicsManager::InterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    ListNode_<Rigidbody>& GetDepthNode() { return m_DepthNode; }

    float GetMass() const { return m_Mass; }
    bool GetIsKinematic() const { return m_IsKinematic; }

private:
    ListNode_<Rigidbody> m_DepthNode;
    KitActor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InActiveScene;
    bool m_UseGravity;
    bool m_IsKinematic;
    bool m_FreezeRotation;
    bool m_CleaningUp;
    UInt8 m_Interpolate;
    int m_TransformDriven;
    PhysicsManager::InterpolationInfo* m_InterpolationInfo;
};
