/*
 * Owns the kit joint behind a joint component through m_Joint and holds the steps the derived
 * classes share. A derived Create fills a descriptor, hands it to FinalizeCreateImpl, which
 * settles break limits, actors and frames and may release the kit joint, and then to
 * CreateOrUpdateKitJoint, which loads it into the live joint or makes a new one. The order
 * matters, because the last step chooses by whether m_Joint is still set. Later changes of axis or
 * anchor go through UpdateFrames, and a descriptor is validated before it is loaded or built from.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <limits>

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Joint, Joint, true, nullptr, nullptr)

float BreakLimitForKit(float limit)
{
    // Infinity, the stored default for a joint that does not break, becomes the largest finite
    // float, about 3.4e38. Other values pass unchanged, wrong ones included, so that the validity
    // checks can refuse them.
    const float largest = std::numeric_limits<float>::max();
    return limit == std::numeric_limits<float>::infinity() ? largest : limit;
}

namespace Halvo
{
Joint::Joint(ObjectCreationMode mode)
    : Component(mode)
    , m_Joint(nullptr)
    , m_Anchor(0.0f, 0.0f, 0.0f)
    , m_Axis(1.0f, 0.0f, 0.0f)
    , m_DidSetupAxes(false)
    , m_HoldsBackSettings(false)
    , m_BreakForce(std::numeric_limits<float>::infinity())
    , m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint() { ReleaseKitJoint(); }

void Joint::ReleaseKitJoint()
{
    // The member is cleared before the release, so a second call finds nothing to do.
    KitJoint* joint = m_Joint;
    m_Joint = nullptr;
    // At shut-down the kit may be gone, and its joints with it.
    if (joint != nullptr && GetDynamicsSDK() != nullptr)
        joint->GetScene().ReleaseJoint(*joint);
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::Activate() { Create(); }

void Joint::Deactivate(DeactivateOperation) { ReleaseKitJoint(); }

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    // The anchor goes to the top of the bounds but stays at 0 in x and z: a centre at y 0.5 with
    // an extent of 1 gives (0, 1.5, 0).
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::SetBreakForce(float force)
{
    SetDirty();
    m_BreakForce = force;
    ApplyBreakLimits();
}

void Joint::SetBreakTorque(float torque)
{
    SetDirty();
    m_BreakTorque = torque;
    ApplyBreakLimits();
}

void Joint::ApplyBreakLimits()
{
    if (m_Joint == nullptr)
        return;
    const float force = BreakLimitForKit(m_BreakForce);
    const float torque = BreakLimitForKit(m_BreakTorque);
    if (!AreValidBreakLimits(force, torque))
        return ReportKeptSettings("a joint's break force and torque must be above 0");
    m_Joint->SetBreakable(force, torque);
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (body != m_ConnectedBody)
    {
        SetDirty();
        m_ConnectedBody = body;
    }
    // The same body still rebuilds: the actors may have changed under the joint.
    if (IsActive())
        Create();
}

Rigidbody* Joint::FindConnectedBody() const { return dynamic_instanceID_cast<Rigidbody*>(m_ConnectedBody.GetInstanceID()); }

void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // An axis too short to give a direction falls back to x.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
    {
        anchor = m_Anchor;
        axis = a;
        normal = Vector3f(0.0f, 0.0f, 0.0f);
    }
    else
    {
        anchor = transform->TransformPoint(m_Anchor);
        axis = transform->TransformDirection(a);
        // The normal is perpendicular to the axis and to the line from the anchor to the
        // Transform. With the Transform at the origin, unrotated, the anchor at (0, 1, 0) and the
        // axis along x, it comes out as (0, 0, 1).
        normal = Cross(transform->GetPosition() - anchor, axis);
    }
    // A normal that degenerates (the anchor on the axis through the Transform) becomes any
    // unit perpendicular.
    OrthoNormalize(axis, normal);
}

// Writes the one world-space hinge into both bodies' spaces, own body at index 0, so the two
// frames coincide in the current pose. Only the parts named in the flags are written, and without
// a Transform the descriptor stays untouched.
void Joint::SetupAxes(KitJointDesc& desc, int flags) const
{
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    Transform* own = QueryComponent<Transform>();
    if (own == nullptr)
        return;
    // The connected body's frame, active or not; the world's when there is none.
    Rigidbody* connectedBody = FindConnectedBody();
    Transform* connected = connectedBody != nullptr ? connectedBody->QueryComponent<Transform>() : nullptr;
    if (flags & kSetupAnchor)
    {
        desc.localAnchor[0] = GlobalToLocalUnscaledSpace(*own, anchor);
        desc.localAnchor[1] = connected != nullptr ? GlobalToLocalUnscaledSpace(*connected, anchor) : anchor;
    }
    if (flags & kSetupAxis)
    {
        desc.localAxis[0] = own->InverseTransformDirection(axis);
        desc.localNormal[0] = own->InverseTransformDirection(normal);
        desc.localAxis[1] = connected != nullptr ? connected->InverseTransformDirection(axis) : axis;
        desc.localNormal[1] = connected != nullptr ? connected->InverseTransformDirection(normal) : normal;
    }
}

// Returns true when the frames were set up afresh. SetupAxes puts the own body's frame at index 0
// even when swapActors places its actor at 1, so a caller that swaps uses the result to know that
// the frames must change places too.
bool Joint::FinalizeCreateImpl(KitJointDesc& desc, bool swapActors)
{
    desc.maxForce = BreakLimitForKit(m_BreakForce);
    desc.maxTorque = BreakLimitForKit(m_BreakTorque);
    // The kit joint carries a plain pointer to this component; the destructor releases the joint,
    // so the pointer is not left behind in it.
    desc.userData = this;

    bool changed = false;
    KitActor* own = nullptr;
    if (Rigidbody* body = QueryComponent<Rigidbody>())
    {
        body->Create(true);
        body->FetchPoseFromTransform();
        own = body->GetActor();
    }
    const int ownSlot = swapActors ? 1 : 0;
    if (desc.actors[ownSlot] != own)
    {
        desc.actors[ownSlot] = own;
        changed = true;
    }
    // An inactive connected body counts as the world.
    KitActor* other = nullptr;
    Rigidbody* connected = FindConnectedBody();
    if (connected != nullptr && connected->IsActive())
    {
        connected->Create(true);
        connected->FetchPoseFromTransform();
        other = connected->GetActor();
    }
    if (desc.actors[1 - ownSlot] != other)
    {
        desc.actors[1 - ownSlot] = other;
        changed = true;
    }

    // A changed actor means a new kit joint. Releasing clears m_Joint, which sends the next test
    // into setting up the frames, while the descriptor still holds the settings read from the old
    // joint.
    if (changed)
        ReleaseKitJoint();
    if (!m_DidSetupAxes || m_Joint == nullptr)
    {
        SetupAxes(desc, kSetupAxis | kSetupAnchor);
        m_DidSetupAxes = true;
        return true;
    }
    return false;
}

void Joint::CreateOrUpdateKitJoint(const KitJointDesc& desc)
{
    if (m_Joint != nullptr)
    {
        LoadIntoKitJoint(desc);
        return;
    }
    KitScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    // Stored values the kit cannot take never reach it.
    std::string why;
    if (!desc.IsValid(&why))
    {
        ErrorStringObject("The " + GetClassName() + " of '" + EscapeForLog(GetName()) + "' gets no physics joint: " + why, this);
        return;
    }
    ReportHeldLimits(desc);
    m_Joint = scene->CreateJoint(desc);
}

// Needs a live m_Joint. A refused descriptor leaves that joint as it is and returns false.
bool Joint::LoadIntoKitJoint(const KitJointDesc& desc)
{
    std::string why;
    if (!desc.IsValid(&why))
    {
        ReportKeptSettings(why);
        return false;
    }
    ReportHeldLimits(desc);
    return m_Joint->LoadFromDesc(desc);
}

void Joint::ReportKeptSettings(const std::string& why)
{
    ErrorStringObject("The " + GetClassName() + " of '" + EscapeForLog(GetName()) + "' keeps its physics joint's settings: " + why, this);
}

void Joint::ReportHeldOtherwise(const std::string& what)
{
    ErrorStringObject("The " + GetClassName() + " of '" + EscapeForLog(GetName()) + "' " + what, this);
}

// True tells the caller to leave the kit joint alone for now. The member remembers that the line
// was logged: three disagreeing calls in a row log once, and after an agreeing one the next
// disagreement logs again.
bool Joint::HoldsBackSettings(const KitJointDesc& desc, bool live)
{
    // A value wrong whatever the others hold is refused elsewhere, with a line of its own.
    if (!desc.AreValuesValid())
        return false;
    std::string why;
    if (desc.DoValuesAgree(&why) || !live)
    {
        m_HoldsBackSettings = false;
        return false;
    }
    if (!m_HoldsBackSettings)
        ReportHeldOtherwise("goes on with its last valid settings until the values set agree: " + why);
    m_HoldsBackSettings = true;
    return true;
}

namespace
{
std::string Degrees(float radians) { return KitNumberText(JointRadiansToDegrees(radians)); }
}

void Joint::ReportHeldLimits(const KitJointDesc& desc)
{
    // The type test is what makes the cast below valid.
    if (desc.type != kKitJointD6)
        return;
    const KitD6JointDesc& sixDegree = static_cast<const KitD6JointDesc&>(desc);
    const KitTurnMeasure measure = KitMeasureTurn(sixDegree);
    const int axis = measure.narrowed;
    if (axis < 0)
        return;
    const KitD6Motion motions[3] = {sixDegree.twistMotion, sixDegree.swing1Motion, sixDegree.swing2Motion};
    // The remainder picks the two other angles in the order twist, first swing, second swing: for
    // axis 1 they are 2 and 0.
    const bool othersFree = motions[(axis + 1) % 3] == kKitD6MotionFree && motions[(axis + 2) % 3] == kKitD6MotionFree;
    // A swing has a single limit that counts both ways, so 30 degrees is shown as -30 and 30,
    // while the twist has two values of its own.
    const float asked[3][2] = {{sixDegree.twistLimit.low.value, sixDegree.twistLimit.high.value},
        {-sixDegree.swing1Limit.value, sixDegree.swing1Limit.value}, {-sixDegree.swing2Limit.value, sixDegree.swing2Limit.value}};
    const char* names[3] = {"twist", "first swing", "second swing"};
    std::string what = std::string("holds its ") + names[axis] + " limits at " + Degrees(measure.low[axis]) + " and "
        + Degrees(measure.high[axis]) + " degrees, not " + Degrees(asked[axis][0]) + " and " + Degrees(asked[axis][1]) + ": ";
    if (othersFree)
        what += "between its two free angles, it measures this one only to a quarter turn and holds it within " + Degrees(kKitMaxSecondAngle)
            + " degrees of no turn";
    else
        what += "beside a free angle, one of its held angles must stay within " + Degrees(kKitMaxSecondAngle) + " degrees of no turn";
    ReportHeldOtherwise(what);
}

bool Joint::ReadBackKitJoint(KitJointDesc& desc) const
{
    KitJoint* joint = SimulatingKitJoint();
    return joint != nullptr && joint->SaveToDesc(desc);
}

KitJoint* Joint::SimulatingKitJoint() const
{
    return m_Joint != nullptr && m_Joint->GetState() == kKitJointSimulating ? m_Joint : nullptr;
}

// A target that is not finite is refused only while a kit joint is simulating; without one this
// returns false and logs nothing.
bool Joint::RefusesTarget(bool finite)
{
    if (finite || SimulatingKitJoint() == nullptr)
        return false;
    ReportKeptSettings("the drive target is not finite");
    return true;
}

// Null means there is no joint to pass the target to, either because none is simulating or because
// the target was refused with a line.
KitJoint* Joint::KitJointForTarget(bool finite)
{
    KitJoint* joint = SimulatingKitJoint();
    if (joint != nullptr && !finite)
    {
        ReportKeptSettings("the drive target is not finite");
        return nullptr;
    }
    return joint;
}

// The descriptor must be of the joint's own kind. It is filled from the kit joint first, so that
// loading it back changes just the flagged parts of the frames. An inactive joint is left alone; a
// later Create that makes a new kit joint uses the stored axis and anchor.
void Joint::UpdateFrames(KitJointDesc& desc, int flags)
{
    if (!IsActive() || !ReadBackKitJoint(desc))
        return;
    SetupAxes(desc, flags);
    LoadIntoKitJoint(desc);
}

// Undoes position and rotation but not scale, so lengths stay in world units: for an unrotated
// Transform at (1, 0, 0) with a scale of 2, the point (3, 0, 0) becomes (2, 0, 0), not (1, 0, 0).
Vector3f GlobalToLocalUnscaledSpace(Transform& transform, const Vector3f& point)
{
    return transform.InverseTransformDirection(point - transform.GetPosition());
}
}
