#pragma once
// The base of every joint: it binds the rigid body of its game object to a connected body, or to
// the world, through one kit joint. It keeps the anchor, axis, connected body and break limits,
// turns them into the kit's frames for the two bodies, decides when the kit joint must be made
// anew and owns it: the kit joint never outlives the joint, nor the scene it lives in.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Vector3.h"

class KitJoint;
struct KitJointDesc;
class Transform;

namespace Halvo
{
class Joint : public Component
{
    REGISTER_DERIVED_CLASS(Joint, Component)
public:
    // Which part of the frames SetupAxes writes.
    enum
    {
        kSetupAxis = 1,
        kSetupAnchor = 2,
    };

    explicit Joint(ObjectCreationMode mode);
    // Releases the kit joint.
    ~Joint() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The anchor at the top of the object's bounds, the axis along x.
    void Reset() override;
    void Activate() override;
    void Deactivate(DeactivateOperation operation) override;

    // The stored limits: +infinity, the default, never breaks.
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    // The other body; null joins the world. A live joint is made anew for a new body.
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body);
    // In the local space of the own Transform; the axis is kept as given.
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    virtual void SetAxis(const Vector3f& axis) = 0;
    virtual void SetAnchor(const Vector3f& anchor) = 0;

    // The world anchor, unit axis and unit normal of the joint as the own Transform places them.
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    // Builds the kit joint, or brings a live one up to date.
    virtual void Create() = 0;
    // Writes the two bodies' frames, both from one world anchor and axis, into the descriptor.
    void SetupAxes(KitJointDesc& desc, int flags) const;
    // Finishes a descriptor the concrete joint filled: limits, user data, the bodies' actors; a
    // kit joint whose actors change is dropped, and fresh frames are set up for a new one. True
    // when it set the frames up (own body's frame first); false when they are the live joint's.
    bool FinalizeCreateImpl(KitJointDesc& desc, bool swapActors);

    // The live kit joint; null while there is none.
    KitJoint* GetKitJoint() const { return m_Joint; }
    // The kit broke the joint and releases it itself: the handle goes without a release.
    void KitJointBroke() { m_Joint = nullptr; }
    // Releases the kit joint, if any, through the scene it lives in.
    void ReleaseKitJoint();

protected:
    // The stored pieces every concrete joint writes: first the connected body (and anchor and
    // axis, where the joint stores them), then its own fields, then the break limits.
    template <class TransferFunction>
    void JointTransferConnectedBody(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kDontAnimate);
    }
    template <class TransferFunction>
    void JointTransferPreNoAxis(TransferFunction& transfer)
    {
        JointTransferConnectedBody(transfer);
        transfer.Transfer(m_Anchor, "m_Anchor", kDontAnimate);
    }
    template <class TransferFunction>
    void JointTransferPre(TransferFunction& transfer)
    {
        JointTransferPreNoAxis(transfer);
        transfer.Transfer(m_Axis, "m_Axis", kDontAnimate);
    }
    template <class TransferFunction>
    void JointTransferPost(TransferFunction& transfer)
    {
        transfer.Transfer(m_BreakForce, "m_BreakForce");
        transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    }

    // Makes the kit joint from a finished descriptor, or applies it to the live one. A descriptor
    // the kit's rules refuse makes no kit joint, with a line naming the joint and the rule each
    // time: the values stay stored and the next Create tries again.
    void CreateOrUpdateKitJoint(const KitJointDesc& desc);
    // Applies a descriptor of the joint's kind to the live kit joint. One the kit's rules refuse
    // changes nothing, with a line naming the joint and the rule; false then.
    bool LoadIntoKitJoint(const KitJointDesc& desc);
    // A line naming the joint: the live kit joint keeps its settings, as the kit refuses a new one
    // for the reason given.
    void ReportKeptSettings(const std::string& why);
    // Stores the value and hands it on through apply, which says false where the live kit joint
    // refused it as a value no other could make valid: the field then goes back to what the joint
    // still does, so that a script reads back what the joint holds.
    template <class T, class Apply>
    static void StoreUnlessRefused(T& field, const T& value, Apply apply)
    {
        const T previous = field;
        field = value;
        if (!apply())
            field = previous;
    }
    // The live kit joint given the stored settings `write` puts into a descriptor of its kind,
    // its frames and actors kept. True where it takes them, holds them back as they do not agree
    // yet, or does not simulate; false where it refuses a value wrong whatever the others hold.
    template <class Desc, class Write>
    bool ApplyStoredSettings(Write write)
    {
        Desc desc;
        if (!ReadBackKitJoint(desc))
            return true;
        write(desc);
        return HoldsBackSettings(desc, true) || LoadIntoKitJoint(desc);
    }
    // A line naming the joint: what it holds otherwise than set, and why.
    void ReportHeldOtherwise(const std::string& what);
    // True where the descriptor's values are each valid but do not agree (a limited swing beside a
    // free one past a quarter turn, a slerp drive with a locked angle) while a live kit joint goes
    // on with the last settings that did: the joint keeps the values set, says so once with a line
    // naming it, and takes them when later ones make them agree, as a script's sets may come in
    // any order. `live` says whether there is such a kit joint.
    bool HoldsBackSettings(const KitJointDesc& desc, bool live);
    // Says, naming the joint, which of the descriptor's limits the physics holds otherwise than
    // asked (a six-degree joint's measure of its turn cannot hold every stop anywhere).
    void ReportHeldLimits(const KitJointDesc& desc);
    // The live kit joint read back into the descriptor; false, with nothing read, when there is
    // none or it stopped simulating (an actor of it went): it waits for its next Create.
    bool ReadBackKitJoint(KitJointDesc& desc) const;
    // The kit joint that setters may change in place: one that simulates, or null.
    KitJoint* SimulatingKitJoint() const;
    // The simulating kit joint a drive target goes to; null for none, and for a target that is
    // not finite, which the kit would refuse: a line names the joint instead.
    KitJoint* KitJointForTarget(bool finite);
    // With a simulating kit joint, a target that is not finite is refused with a line; true then.
    bool RefusesTarget(bool finite);
    // SetAxis and SetAnchor of a live, simulating kit joint: only that part of its frames is made
    // anew, in a descriptor of the joint's own kind.
    void UpdateFrames(KitJointDesc& desc, int flags);

    // Hands the stored break limits to a live kit joint, unless the kit would refuse them.
    void ApplyBreakLimits();
    // The live connected body, active or not; null for none or a reference to no body.
    Rigidbody* FindConnectedBody() const;

    KitJoint* m_Joint;
    Vector3f m_Anchor;
    Vector3f m_Axis;
    bool m_DidSetupAxes;
    // The stored settings do not agree, and the live kit joint goes on with its own.
    bool m_HoldsBackSettings;
    float m_BreakForce;
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;
};

// The point in the Transform's position-and-rotation frame, its scale left out.
Vector3f GlobalToLocalUnscaledSpace(Transform& transform, const Vector3f& point);
}

// The kit's form of a break limit: +infinity, unbreakable, becomes the largest finite float.
float BreakLimitForKit(float limit);
