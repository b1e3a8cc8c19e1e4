/*
 * Runs a vehicle wheel as a kit wheel shape: it checks the stored settings, converts them to the
 * kit's descriptors and reads contact and axle speed back. RefusedValue judges the settings as a
 * whole, and both Create and Takes, the gate of most setters, rely on it. A setter stores its
 * value first, then updates the live shape if there is one and wakes the body; without a shape the
 * value waits in its field for the next Create. Motor torque, brake torque and steer angle are
 * checked in their own setters instead and are not serialized.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(WheelCollider, WheelCollider, false, &WheelCollider::InitializeClass, nullptr)

namespace
{
// The lightest a wheel may be.
const float kMinWheelMass = 0.00001f;
// The physics kit's second material: friction switched off.
const uint16_t kFrictionlessMaterial = 2;
// Slips taken as velocities, across and along.
const uint32_t kWheelSlipVelocities = kKitWheelInputLateralSlipVelocity | kKitWheelInputLongitudalSlipVelocity;

KitTireFunctionDesc KitCurve(const WheelFrictionCurve& curve)
{
    KitTireFunctionDesc desc;
    desc.extremumSlip = curve.extremumSlip;
    desc.extremumValue = curve.extremumValue;
    desc.asymptoteSlip = curve.asymptoteSlip;
    desc.asymptoteValue = curve.asymptoteValue;
    desc.stiffnessFactor = curve.stiffnessFactor;
    return desc;
}

// The values go over unscaled; the target position is a fraction from 0 to 1, as RefusedValue
// demands, not a length.
KitSpringDesc KitSuspension(const JointSpring& spring)
{
    KitSpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = spring.targetPosition;
    return desc;
}

// The asymptote slip of 2 lies above the extremum slip of 1, as RefusedCurve demands, so Reset can
// pass this curve through the setters.
WheelFrictionCurve ResetCurve()
{
    WheelFrictionCurve curve;
    curve.extremumSlip = 1.0f;
    curve.extremumValue = 20000.0f;
    curve.asymptoteSlip = 2.0f;
    curve.asymptoteValue = 10000.0f;
    curve.stiffnessFactor = 1.0f;
    return curve;
}

// "a <what> of <value>, which ... (<rule>)" for the first value of the list that breaks its rule.
struct StoredRule
{
    const char* what;
    float value;
    bool kept;
    const char* rule;
};

// The order of the list decides which value is named when several break their rules, and an empty
// string means that all were kept. The conditions are worked out before the call, so an entry
// cannot count on an earlier one having passed.
std::string FirstRefused(std::initializer_list<StoredRule> rules)
{
    for (const StoredRule& rule : rules)
    {
        if (!rule.kept)
            return std::string("a ") + rule.what + " of " + KitNumberText(rule.value) + " (" + rule.rule + ")";
    }
    return std::string();
}

bool Finite(float value) { return std::isfinite(value); }

std::string RefusedCurve(const char* side, const WheelFrictionCurve& c)
{
    // The rules hold bare character pointers, so these strings have to live until FirstRefused has
    // built its answer.
    const std::string prefix = side;
    const std::string names[5] = {prefix + " extremum slip", prefix + " extremum value", prefix + " asymptote slip",
        prefix + " asymptote value", prefix + " stiffness factor"};
    // Both slips come before the values. An extremum slip that is NaN also fails the asymptote's
    // comparison, but it stands first and so is the one named. Equal slips, such as 1 and 1, are
    // refused under the asymptote slip.
    return FirstRefused({
        {names[0].c_str(), c.extremumSlip, Finite(c.extremumSlip) && c.extremumSlip > 0.0f, "it must be finite and above 0"},
        {names[2].c_str(), c.asymptoteSlip, Finite(c.asymptoteSlip) && c.asymptoteSlip > c.extremumSlip,
            "it must be finite and above the extremum slip"},
        {names[1].c_str(), c.extremumValue, Finite(c.extremumValue) && c.extremumValue > 0.0f, "it must be finite and above 0"},
        {names[3].c_str(), c.asymptoteValue, Finite(c.asymptoteValue) && c.asymptoteValue > 0.0f, "it must be finite and above 0"},
        {names[4].c_str(), c.stiffnessFactor, Finite(c.stiffnessFactor) && c.stiffnessFactor >= 0.0f, "it must be finite and not negative"},
    });
}
}

WheelCollider::WheelCollider(ObjectCreationMode mode)
    : Collider(mode)
    , m_Center(0.0f, 0.0f, 0.0f)
    , m_Radius(1.0f)
    , m_SuspensionDistance(0.1f)
    , m_Mass(1.0f)
    , m_MotorTorque(0.0f)
    , m_BrakeTorque(0.0f)
    , m_SteerAngle(0.0f)
{
    m_SuspensionSpring.spring = 1.0f;
}

// The torques and the steer angle are left out, so a newly built wheel that is then loaded has 0
// for each until a script sets them.
template <class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // A wheel stores no material and no trigger flag: its own fields follow the component's.
    Halvo::Component::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", kDontAnimate);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kDontAnimate);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kDontAnimate);
    transfer.Transfer(m_Mass, "m_Mass", kDontAnimate);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
}

IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

void WheelCollider::InitializeClass()
{
    REGISTER_MESSAGE(WheelCollider, kTransformChanged, TransformChanged, int);
}

void WheelCollider::Reset()
{
    // Everything below goes through the setters, so each default is checked and reaches a live
    // shape too. The torques and the steer angle keep their values.
    Super::Reset();
    AABB bounds;
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    float distance = 0.1f;
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        // Only the height of the bounds sizes the wheel: a vertical extent of 0.5 gives a radius
        // of 0.5 and a suspension distance of 0.05.
        SetCenter(bounds.GetCenter());
        SetRadius(bounds.GetExtent().y);
        distance = bounds.GetExtent().y * 0.1f;
    }
    else
    {
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        SetRadius(1.0f);
    }
    SetSuspensionDistance(distance);
    JointSpring spring;
    spring.spring = 1.0f;
    // Through the setter, so that a live wheel's suspension is the stored one.
    SetSuspensionSpring(spring);
    SetMass(1.0f);
    SetForwardFriction(ResetCurve());
    SetSidewaysFriction(ResetCurve());
}

float WheelCollider::GetGlobalRadius() const
{
    // Only the vertical axis of the world scale counts, by its size: a radius of 0.5 under a y
    // scale of -2 gives 1. A radius or scale of 0 is raised to the least collider size.
    const float radius = std::fabs(m_Radius * GetWorldScale().y);
    return radius < kMinColliderSize ? kMinColliderSize : radius;
}

float WheelCollider::GetGlobalSuspensionDistance() const
{
    // It scales by the same axis as the radius, so the two keep their proportion, and a distance
    // of 0 still gives the kit a small positive travel.
    const float distance = std::fabs(m_SuspensionDistance * GetWorldScale().y);
    return distance < kMinColliderSize ? kMinColliderSize : distance;
}

// Gives the first reason the kit would refuse the stored wheel, or an empty string. The result
// depends on the present world scale as well as on the fields, so the answer can change without
// any setter being called.
std::string WheelCollider::RefusedValue() const
{
    const JointSpring& s = m_SuspensionSpring;
    // A negative radius or distance passes because the global getters take absolute values, and a
    // mass that is too small passes because Create raises it.
    std::string refused = FirstRefused({
        {"radius", m_Radius, Finite(m_Radius), "it must be finite"},
        {"suspension distance", m_SuspensionDistance, Finite(m_SuspensionDistance), "it must be finite"},
        {"mass", m_Mass, Finite(m_Mass), "it must be finite"},
        {"suspension spring", s.spring, Finite(s.spring) && s.spring >= 0.0f, "it must be finite and not negative"},
        {"suspension damper", s.damper, Finite(s.damper) && s.damper >= 0.0f, "it must be finite and not negative"},
        {"suspension target position", s.targetPosition, Finite(s.targetPosition) && s.targetPosition >= 0.0f && s.targetPosition <= 1.0f,
            "it must lie between 0 and 1"},
    });
    if (refused.empty())
        refused = RefusedCurve("forward friction", m_ForwardFriction);
    if (refused.empty())
        refused = RefusedCurve("sideways friction", m_SidewaysFriction);
    if (refused.empty() && !IsFinite(m_Center))
        refused = "a centre that is not finite";
    // This comes after the finite checks, so the message blames the size only when the stored
    // numbers themselves are sound. At a y scale of 2, a radius of 0.5 and a distance of 0.1 span
    // 2 * 1 + 0.2 = 2.2.
    if (refused.empty() && !IsSimulatableSpan(2.0f * GetGlobalRadius() + GetGlobalSuspensionDistance()))
        refused = "a radius of " + KitNumberText(m_Radius) + " with a suspension distance of " + KitNumberText(m_SuspensionDistance)
            + " (a collider spans at most 1e9 units)";
    return refused;
}

// Tries a value by storing it, judging the whole wheel and putting the old value back if the wheel
// has become refused. Judging the whole is what catches rules between fields, such as radius and
// suspension distance together exceeding the span. On false nothing has changed, so callers return
// before SetDirty.
template <class T>
bool WheelCollider::Takes(T& field, const T& value)
{
    // A wheel already refused for one value takes the others, and says why it has no shape when
    // it is made.
    const bool valid = RefusedValue().empty();
    // A copy, since the field is overwritten on the next line and may have to be restored.
    const T kept = field;
    field = value;
    const std::string after = RefusedValue();
    if (after.empty() || !valid)
        return true;
    field = kept;
    ErrorStringObject("The WheelCollider of '" + EscapeForLog(GetName()) + "' refuses " + after + "; it stays as it was", this);
    return false;
}

void WheelCollider::Create()
{
    // The old shape is released before the check, so a wheel that is refused ends up without a
    // shape.
    if (m_Shape != nullptr)
        Cleanup();
    // A wheel the physics kit would refuse takes no part in the simulation, and says why.
    const std::string refused = RefusedValue();
    if (!refused.empty())
    {
        ErrorStringObject("The WheelCollider of '" + EscapeForLog(GetName()) + "' has " + refused
                + ", which the physics kit refuses; it gets no shape",
            this);
        return;
    }
    KitShapeDesc desc = KitShapeDesc::Wheel(GetGlobalRadius());
    KitWheelDesc& wheel = desc.wheel;
    wheel.suspensionTravel = GetGlobalSuspensionDistance();
    wheel.suspension = KitSuspension(m_SuspensionSpring);
    wheel.longitudalTireForceFunction = KitCurve(m_ForwardFriction);
    wheel.lateralTireForceFunction = KitCurve(m_SidewaysFriction);
    // SetMass already raises small masses, but a loaded mass has not been through it; the bound
    // here keeps a stored 0 from dividing by zero. A mass of 20 gives 0.05, a mass of 0 gives
    // about 100000.
    wheel.inverseWheelMass = 1.0f / (m_Mass < kMinWheelMass ? kMinWheelMass : m_Mass);
    // What scripts set lives on in the wheel, shape after shape.
    wheel.motorTorque = m_MotorTorque;
    wheel.brakeTorque = m_BrakeTorque;
    // The field stays in degrees and the kit gets radians: 90 becomes about 1.571.
    wheel.steerAngle = JointDegreesToRadians(m_SteerAngle);
    wheel.wheelFlags = kWheelSlipVelocities;
    desc.materialIndex = kFrictionlessMaterial;
    // Wheels do not serialize the trigger flag, so it is cleared each time before the shape is
    // made.
    m_IsTrigger = false;
    FinalizeCreate(desc, true);
}

// Called after changes to the wheel, because a sleeping body is not simulated and a new torque or
// radius would show no effect until something else woke it. SetCenter and TransformChanged call it
// without looking for a shape, hence the null check.
void WheelCollider::WakeBody()
{
    if (m_Shape == nullptr)
        return;
    KitActor& actor = m_Shape->GetActor();
    // A wheel of its own stands still: there is no body to wake.
    if (actor.IsDynamic())
        actor.WakeUp(kKitDefaultWakeCounter);
}

void WheelCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // Both lengths depend on the y scale, so both are sent again; the fields they come from stay
    // as they are.
    m_Shape->SetRadius(GetGlobalRadius());
    m_Shape->SetSuspensionTravel(GetGlobalSuspensionDistance());
    WakeBody();
}

void WheelCollider::TransformChanged(int mask)
{
    // The base handles the change first; WakeBody then looks at m_Shape as the base left it.
    Collider::TransformChanged(mask);
    WakeBody();
}

bool WheelCollider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parentTransform, Matrix4x4f& out)
{
    return GetRelativeToParentPositionAndRotationUtility(transform, parentTransform, m_Center, out);
}

void WheelCollider::FetchPoseFromTransform() { FetchPoseFromTransformUtility(m_Center); }

void WheelCollider::SetCenter(const Vector3f& center)
{
    // The order matters: Takes writes the field, so a centre the first check refuses must not get
    // that far.
    if (!AcceptsCentre(center) || !Takes(m_Center, center))
        return;
    SetDirty();
    // The centre is part of the shape's pose, not of the wheel's settings, so it goes this way
    // instead of through a setter of the shape.
    UpdatePose();
    WakeBody();
}

void WheelCollider::SetRadius(float radius)
{
    if (!Takes(m_Radius, radius))
        return;
    SetDirty();
    if (m_Shape == nullptr)
        return;
    // The global radius is read from the field that Takes has just written, which also brings in
    // scale and the least size.
    m_Shape->SetRadius(GetGlobalRadius());
    WakeBody();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (!Takes(m_SuspensionDistance, distance))
        return;
    SetDirty();
    if (m_Shape == nullptr)
        return;
    // The kit gets the scaled travel, not the argument: a distance of 0.1 at a y scale of 2 is
    // sent as 0.2.
    m_Shape->SetSuspensionTravel(GetGlobalSuspensionDistance());
    WakeBody();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (!Takes(m_SuspensionSpring, spring))
        return;
    SetDirty();
    if (m_Shape == nullptr)
        return;
    // No scale applies here, so the argument can be converted directly.
    m_Shape->SetSuspension(KitSuspension(spring));
    WakeBody();
}

void WheelCollider::SetMass(float mass)
{
    // Below the least mass, a negative one included, the least mass.
    if (!Takes(m_Mass, mass < kMinWheelMass ? kMinWheelMass : mass))
        return;
    SetDirty();
    if (m_Shape == nullptr)
        return;
    // The stored mass cannot be zero here, since it was raised to the least mass above, so the
    // division needs no bound of its own.
    m_Shape->SetInverseWheelMass(1.0f / m_Mass);
    WakeBody();
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (!Takes(m_ForwardFriction, curve))
        return;
    SetDirty();
    if (m_Shape == nullptr)
        return;
    // Forward friction is the kit's longitudinal function and sideways friction its lateral one,
    // the same pairing as in Create.
    m_Shape->SetLongitudalTireForceFunction(KitCurve(curve));
    WakeBody();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!Takes(m_SidewaysFriction, curve))
        return;
    SetDirty();
    if (m_Shape == nullptr)
        return;
    m_Shape->SetLateralTireForceFunction(KitCurve(curve));
    WakeBody();
}

// Either sign is taken, so a wheel can be driven backwards. The value is no part of RefusedValue,
// hence the check here, and it is not serialized, hence no SetDirty.
void WheelCollider::SetMotorTorque(float torque)
{
    if (!std::isfinite(torque))
    {
        ErrorStringObject("The WheelCollider of '" + EscapeForLog(GetName()) + "' refuses a motor torque of " + KitNumberText(torque)
                + ": it must be finite",
            this);
        return;
    }
    m_MotorTorque = torque;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetMotorTorque(torque);
    WakeBody();
}

void WheelCollider::SetBrakeTorque(float torque)
{
    // Both tests are needed: NaN is not below 0, and a finite negative number passes the first. A
    // torque of 0 is accepted and releases the brake.
    if (!std::isfinite(torque) || torque < 0.0f)
    {
        ErrorStringObject("The WheelCollider of '" + EscapeForLog(GetName()) + "' refuses a brake torque of " + KitNumberText(torque)
                + ": it must be finite and not negative",
            this);
        return;
    }
    m_BrakeTorque = torque;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetBrakeTorque(torque);
    WakeBody();
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (!std::isfinite(degrees))
    {
        ErrorStringObject("The WheelCollider of '" + EscapeForLog(GetName()) + "' refuses a steer angle of " + KitNumberText(degrees)
                + ": it must be finite",
            this);
        return;
    }
    // Kept as given, with no wrapping or limit: 450 degrees is stored as 450 and sent as about
    // 7.854 radians.
    m_SteerAngle = degrees;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetSteerAngle(JointDegreesToRadians(degrees));
    WakeBody();
}

float WheelCollider::GetRpm() const
{
    // Converts radians per second to turns per minute: an axle speed of 6.2831855 is one turn a
    // second, so 60. The sign is kept, and a wheel without a shape answers 0.
    return m_Shape != nullptr ? m_Shape->GetAxleSpeed() / 6.2831855f * 60.0f : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    KitWheelContactData contact;
    // The returned shape is what tells contact from none; the contact data is needed only for the
    // call.
    return m_Shape != nullptr && m_Shape->GetContact(contact) != nullptr;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    KitWheelContactData contact;
    const KitShape* touched = m_Shape->GetContact(contact);
    // The caller's hit is written only below this point, so on false it still holds what it held
    // before.
    if (touched == nullptr)
        return false;
    hit.point = contact.contactPoint;
    hit.normal = contact.contactNormal;
    hit.forwardDir = contact.longitudalDirection;
    hit.sidewaysDir = contact.lateralDirection;
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // The cast from an untyped pointer is unchecked: it relies on the user data of a touched shape
    // having been stored as a Collider pointer.
    hit.collider = static_cast<Collider*>(touched->GetUserData());
    return true;
}
