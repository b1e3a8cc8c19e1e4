// The distance joint of the Bullet back end: a constraint of the engine's own that holds two
// anchors within a band of distances, and the joint's spring, taken implicitly (with the distance
// and speed at the step's end) where it is too stiff for the step.
#include "Runtime/Dynamics/PhysicsKit/BulletJointConstraint.h"

#include "Runtime/Dynamics/PhysicsKit/BulletJointMath.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace
{
// Anchors closer than this give no direction to hold their distance along.
const float kMinAnchorSeparation = 1e-5f;

// Holds the distance between two anchors within a band: one row along the line between them for
// each end of the band the anchors reach or are about to, pulling them together at the far end
// and pushing them apart at the near one.
class DistanceConstraint : public btTypedConstraint
{
public:
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_FrameA(frameA), m_FrameB(frameB), m_Direction(1, 0, 0)
    {
    }

    void Configure(const KitDistanceJointDesc& desc)
    {
        SetBand((desc.flags & kKitDistanceMinEnabled) != 0 ? std::min(desc.minDistance, desc.maxDistance) : -1.0f,
            (desc.flags & kKitDistanceMaxEnabled) != 0 ? std::max(desc.minDistance, desc.maxDistance) : -1.0f);
    }

    void SetBand(float minDistance, float maxDistance)
    {
        m_Min = minDistance;
        m_Max = maxDistance;
    }

    void SetFrames(const btTransform& frameA, const btTransform& frameB)
    {
        m_FrameA = frameA;
        m_FrameB = frameB;
    }
    const btTransform& FrameA() const { return m_FrameA; }
    const btTransform& FrameB() const { return m_FrameB; }

    // The anchors in the world.
    btVector3 AnchorA() const { return m_rbA.getCenterOfMassTransform() * m_FrameA.getOrigin(); }
    btVector3 AnchorB() const { return m_rbB.getCenterOfMassTransform() * m_FrameB.getOrigin(); }

    void getInfo1(btConstraintInfo1* info) override
    {
        const btVector3 separation = AnchorA() - AnchorB();
        m_Distance = separation.length();
        if (m_Distance > kMinAnchorSeparation)
            m_Direction = separation / m_Distance;
        // Each end holds all the time: short of it, its row (a speculative one) only keeps the
        // anchors from passing it within the step. No distance lies below 0.
        m_AtMax = m_Max >= 0.0f;
        m_AtMin = m_Min > 0.0f;
        info->m_numConstraintRows = (m_AtMax ? 1 : 0) + (m_AtMin ? 1 : 0);
        info->nub = 0;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        const btVector3 armA = AnchorA() - m_rbA.getCenterOfMassPosition();
        const btVector3 armB = AnchorB() - m_rbB.getCenterOfMassPosition();
        int row = 0;
        const bool ends[2] = {m_AtMax, m_AtMin};
        for (int end = 0; end < 2; ++end)
        {
            if (!ends[end])
                continue;
            const int s = row * info->rowskip;
            for (int i = 0; i < 3; ++i)
            {
                info->m_J1linearAxis[s + i] = m_Direction[i];
                info->m_J2linearAxis[s + i] = -m_Direction[i];
            }
            const btVector3 angularA = armA.cross(m_Direction);
            const btVector3 angularB = -armB.cross(m_Direction);
            for (int i = 0; i < 3; ++i)
            {
                info->m_J1angularAxis[s + i] = angularA[i];
                info->m_J2angularAxis[s + i] = angularB[i];
            }
            // Past the end the error is closed a part at a time (at the error reduction rate, erp);
            // short of it, the anchors may close the whole gap within the step.
            const btScalar gap = (end == 0 ? m_Max : m_Min) - m_Distance;
            const bool beyond = end == 0 ? gap < 0.0f : gap > 0.0f;
            info->m_constraintError[s] = info->fps * (beyond ? info->erp : btScalar(1.0f)) * gap;
            info->m_lowerLimit[s] = end == 0 ? -SIMD_INFINITY : btScalar(0.0f);
            info->m_upperLimit[s] = end == 0 ? btScalar(0.0f) : SIMD_INFINITY;
            ++row;
        }
        m_LedMotion.HideFrom(info, row, m_rbA, m_rbB);
    }

    LedMotion m_LedMotion;

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    btTransform m_FrameA, m_FrameB;
    btScalar m_Min = -1.0f, m_Max = -1.0f;
    btScalar m_Distance = 0.0f;
    btVector3 m_Direction;
    bool m_AtMax = false, m_AtMin = false;
};

class DistanceJointConstraint : public BulletJointConstraint
{
public:
    DistanceJointConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
        : BulletJointConstraint(new DistanceConstraint(a, b, frameA, frameB), 0)
    {
    }

    DistanceConstraint& Constraint() const { return static_cast<DistanceConstraint&>(*m_Constraint); }

    void SetFrames(const btTransform& frameA, const btTransform& frameB) override { Constraint().SetFrames(frameA, frameB); }
    void SetLedMotion(const LedMotion& motion) override { Constraint().m_LedMotion = motion; }
    void GetFrames(btTransform& frameA, btTransform& frameB) const override
    {
        frameA = Constraint().FrameA();
        frameB = Constraint().FrameB();
    }

    void ApplySettings(const KitJointDesc& desc) override
    {
        if (desc.type != kKitJointDistance)
            return;
        Constraint().Configure(static_cast<const KitDistanceJointDesc&>(desc));
        m_Constraint->getRigidBodyA().activate();
        m_Constraint->getRigidBodyB().activate();
    }

    // The spring pulls the anchors towards its target distance along the line between them, with
    // the distance and speed they have. A spring or damper too strong for the step against the
    // bodies' masses would fling them apart: that much of its pull is taken with the distance and
    // speed the anchors will have at the end of the step instead (implicitly), the bodies' gravity
    // and forces taken into the step with it. However stiff the spring and its damper, the anchors
    // settle on the distance the spring carries their load at, and never swing past their target
    // farther than they came from; a spring the step follows well bobs as it always has.
    void PrepareStep(const KitJointDesc& desc, float dt, int, float) override
    {
        const KitDistanceJointDesc& distance = static_cast<const KitDistanceJointDesc&>(desc);
        if ((distance.flags & kKitDistanceSpringEnabled) == 0 || (distance.spring.spring == 0.0f && distance.spring.damper == 0.0f) || dt <= 0.0f)
            return;
        DistanceConstraint& constraint = Constraint();
        btRigidBody& a = constraint.getRigidBodyA();
        btRigidBody& b = constraint.getRigidBodyB();
        const btVector3 anchorA = constraint.AnchorA();
        const btVector3 anchorB = constraint.AnchorB();
        const btVector3 separation = anchorA - anchorB;
        const btScalar length = separation.length();
        if (length <= kMinAnchorSeparation || (!a.isActive() && !b.isActive()))
            return;
        const btVector3 direction = separation / length;
        const btVector3 armA = anchorA - a.getCenterOfMassPosition();
        const btVector3 armB = anchorB - b.getCenterOfMassPosition();
        // How much a unit of impulse along the line changes the anchors' speed apart (the inverse
        // of the effective mass along it).
        const btVector3 turnA = armA.cross(direction);
        const btVector3 turnB = armB.cross(direction);
        const btScalar give = a.getInvMass() + b.getInvMass() + (a.getInvInertiaTensorWorld() * turnA).dot(turnA)
            + (b.getInvInertiaTensorWorld() * turnB).dot(turnB);
        if (!(give > SIMD_EPSILON))
            return;
        // A kinematic side a script put moves over the step in the joint's view by what it is lent.
        const LedMotion& led = constraint.m_LedMotion;
        const btVector3 velocityA = a.getVelocityInLocalPoint(armA) + led.lent[0] + led.lentSpin[0].cross(armA);
        const btVector3 velocityB = b.getVelocityInLocalPoint(armB) + led.lent[1] + led.lentSpin[1].cross(armB);
        const btScalar speed = (velocityA - velocityB).dot(direction);
        const btScalar pull = (Acceleration(a) - Acceleration(b)).dot(direction);
        const btScalar stretch = length - Clamped(distance.spring.targetValue, kKitMaxDistance);
        const btScalar k = Strength(distance.spring.spring);
        const btScalar c = Strength(distance.spring.damper);
        // How much of the pull is taken at the step's end: none while the step follows the spring
        // and the damper closely, nearly all of it for ones far too strong to follow.
        const btScalar springAhead = SpringAhead(dt * dt * k * give);
        const btScalar damperAhead = Ahead(dt * c * give);
        const btScalar hold = springAhead * dt * k + damperAhead * c;
        const btVector3 force = direction
            * ((-(k * stretch + c * (1.0f - damperAhead) * speed) - hold * (speed + dt * pull)) / (1.0f + hold * dt * give));
        if (!a.isStaticOrKinematicObject())
            a.applyForce(force, armA);
        if (!b.isStaticOrKinematicObject())
            b.applyForce(-force, armB);
    }

private:
    // The share of a damper's pull taken at the step's end, for its strength against the step
    // (what it alone would change the speed by over the step, per unit of speed).
    static btScalar Ahead(btScalar strength) { return strength > 1.0f ? 1.0f - 1.0f / strength : 0.0f; }
    // The share of a spring's pull taken at the step's end, for (ωh)² = h² k / m along the line:
    // none for a spring the step resolves, up to 2, reckoned from where the step starts, which
    // keeps an undamped swing's energy as the law does; the stiffer beyond that, the nearer the
    // step's end, always past the 1/2 - 2 / (ωh)² that keeps it steady. Taken ahead from (ωh)² of
    // 1, a spring of 5000 on a 1 kg ball lost its whole swing in a second.
    static btScalar SpringAhead(btScalar stepped) { return stepped > 2.0f ? 1.0f - 2.0f / stepped : 0.0f; }

    // What the body's gravity and the forces on it so far do to its speed in a second.
    static btVector3 Acceleration(const btRigidBody& body)
    {
        if (body.isStaticOrKinematicObject())
            return btVector3(0, 0, 0);
        return body.getGravity() + body.getTotalForce() * body.getInvMass();
    }
};
} // namespace

btTypedConstraint* NewBulletDistanceBand(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB, float minDistance,
    float maxDistance)
{
    DistanceConstraint* constraint = new DistanceConstraint(a, b, frameA, frameB);
    constraint->SetBand(minDistance, maxDistance);
    return constraint;
}

std::unique_ptr<BulletJointConstraint> MakeBulletDistanceJoint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
{
    return std::unique_ptr<BulletJointConstraint>(new DistanceJointConstraint(a, b, frameA, frameB));
}
