// The kit's joints on the Bullet back end: the joint (BulletJoint), which builds the library
// constraint for its type, moves its frames with a kinematic body and breaks. The choice of
// constraint (BulletJointConstraint::Make) is here with its one caller; the constraints have a
// file per kind: SixDegreeConstraint (with its stops in BulletJointStops and its drives in
// BulletJointDrives) and BulletDistanceJoint.
#include "Runtime/Dynamics/PhysicsKit/BulletJoint.h"

#include "Runtime/Dynamics/PhysicsKit/BulletActor.h"
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"
#include "Runtime/Dynamics/PhysicsKit/SixDegreeConstraint.h"

#include <limits>

// Joint

BulletJoint::BulletJoint(BulletScene& scene, const KitJointDesc& desc)
    : KitJoint(scene, desc), m_Scene(&scene), m_FramesShifted(false), m_FeedbackSide(0), m_FeedbackAnchor(0, 0, 0)
{
    m_Scene->AddJoint(*this);
    Build();
}

BulletJoint::~BulletJoint()
{
    Detach();
    m_Scene->RemoveJoint(*this);
}

void BulletJoint::Detach()
{
    if (m_Constraint == nullptr)
        return;
    // Bodies the joint held still may sleep: without it they must move again.
    Constraint().getRigidBodyA().activate();
    Constraint().getRigidBodyB().activate();
    m_Scene->GetWorld().removeConstraint(&Constraint());
    m_Constraint.reset();
    for (BulletActor*& held : m_Held)
    {
        if (held != nullptr)
            held->JointLetGo(*this);
        held = nullptr;
    }
}

void BulletJoint::Break()
{
    Detach();
    SetState(kKitJointBroken);
}

void BulletJoint::ActorMassChanged(const KitActor& actor)
{
    if (GetState() == kKitJointSimulating && (GetActor(0) == &actor || GetActor(1) == &actor))
        Build();
}

void BulletJoint::OnSettingsChanged(uint32_t)
{
    if (m_Constraint != nullptr)
        m_Constraint->ApplySettings(GetDesc());
}

void BulletJoint::Build()
{
    Detach();
    const KitJointDesc& desc = GetDesc();
    btRigidBody* bodies[2];
    btTransform frames[2];
    for (int i = 0; i < 2; ++i)
    {
        // The joint frame: x along the axis, y along the normal.
        const Vector3f x = Normalize(desc.localAxis[i]);
        const Vector3f y = Normalize(desc.localNormal[i] - x * Dot(desc.localNormal[i], x));
        const Vector3f z = Cross(x, y);
        btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        btTransform frame(basis, ToBullet(desc.localAnchor[i]));
        if (BulletActor* actor = static_cast<BulletActor*>(desc.actors[i]))
        {
            bodies[i] = &actor->GetRigidBody();
            frames[i] = ToBullet(actor->GetCMassLocalPose()).inverse() * frame;
            bodies[i]->activate(true);
        }
        else
        {
            bodies[i] = &btTypedConstraint::getFixedBody();
            frames[i] = frame;
        }
    }
    // The anchors as the joint has them, before a weld moves its frames.
    const btVector3 anchors[2] = {frames[0].getOrigin(), frames[1].getOrigin()};
    if (desc.type == kKitJointD6 && static_cast<const KitD6JointDesc&>(desc).IsWeld())
    {
        // A weld fixes the bodies' whole relative pose, wherever its anchor lies: it holds the same
        // at the moving body's centre of mass, where its pull turns nothing, and the solver's
        // few iterations then bring the body to its place instead of trading pull against turn.
        const int centred = bodies[0]->isStaticOrKinematicObject() && !bodies[1]->isStaticOrKinematicObject() ? 1 : 0;
        btTransform atCentre = frames[centred];
        atCentre.setOrigin(btVector3(0, 0, 0));
        frames[1 - centred] = frames[1 - centred] * frames[centred].inverse() * atCentre;
        frames[centred] = atCentre;
    }
    m_Constraint = BulletJointConstraint::Make(desc, bodies, frames);
    if (m_Constraint == nullptr)
        return;
    m_Constraint->ApplySettings(desc);
    const int actor0Side = m_Constraint->Actor0Side();
    const int feedbackActor = desc.actors[0] != nullptr ? 0 : 1;
    m_FeedbackSide = feedbackActor == 0 ? actor0Side : 1 - actor0Side;
    m_FeedbackAnchor = anchors[feedbackActor];
    // Only a joint that can break needs to hear what it carried.
    const float unbreakable = std::numeric_limits<float>::max();
    if (desc.maxForce < unbreakable || desc.maxTorque < unbreakable)
    {
        m_Feedback.m_appliedForceBodyA.setZero();
        m_Feedback.m_appliedTorqueBodyA.setZero();
        m_Feedback.m_appliedForceBodyB.setZero();
        m_Feedback.m_appliedTorqueBodyB.setZero();
        Constraint().setJointFeedback(&m_Feedback);
        Constraint().enableFeedback(true);
    }
    m_Constraint->GetFrames(m_Frames[0], m_Frames[1]);
    m_FramesShifted = false;
    m_Scene->GetWorld().addConstraint(&Constraint(), (desc.jointFlags & kKitJointCollisionEnabled) == 0);
    for (int i = 0; i < 2; ++i)
    {
        m_Held[i] = static_cast<BulletActor*>(desc.actors[i]);
        if (m_Held[i] != nullptr && (i == 0 || m_Held[1] != m_Held[0]))
            m_Held[i]->JointHolds(*this);
    }
}

const btRigidBody* BulletJoint::PutElsewhereIfHolding(const btRigidBody& body)
{
    if (m_Constraint == nullptr)
        return nullptr;
    const btRigidBody& a = Constraint().getRigidBodyA();
    const btRigidBody& b = Constraint().getRigidBodyB();
    if (&a != &body && &b != &body)
        return nullptr;
    m_Constraint->BodyPutElsewhere();
    return &a == &body ? &b : &a;
}

const btRigidBody* BulletJoint::WakeIfHolding(const btRigidBody& body)
{
    btRigidBody* other = Other(body);
    if (other == nullptr)
        return nullptr;
    Constraint().getRigidBodyA().activate();
    Constraint().getRigidBodyB().activate();
    return other;
}

btRigidBody* BulletJoint::Other(const btRigidBody& body) const
{
    if (m_Constraint == nullptr)
        return nullptr;
    btRigidBody& a = Constraint().getRigidBodyA();
    btRigidBody& b = Constraint().getRigidBodyB();
    if (&a != &body && &b != &body)
        return nullptr;
    return &a == &body ? &b : &a;
}

bool BulletJoint::HeldFrom(const btRigidBody& body, btTransform& other) const
{
    if (m_Constraint == nullptr)
        return false;
    const btRigidBody& a = Constraint().getRigidBodyA();
    const btRigidBody& b = Constraint().getRigidBodyB();
    if (&a != &body && &b != &body)
        return false;
    const int side = &a == &body ? 0 : 1;
    other = body.getWorldTransform() * m_Frames[side] * m_Frames[1 - side].inverse();
    return true;
}

std::unique_ptr<BulletJointConstraint> BulletJointConstraint::Make(const KitJointDesc& desc, btRigidBody* bodies[2], const btTransform frames[2])
{
    switch (desc.type)
    {
        case kKitJointDistance:
            return MakeBulletDistanceJoint(*bodies[0], *bodies[1], frames[0], frames[1]);
        case kKitJointRevolute:
            return std::unique_ptr<BulletJointConstraint>(new SixDegreeConstraint(*bodies[1], *bodies[0], frames[1], frames[0], 1));
        case kKitJointD6:
        {
            if (static_cast<const KitD6JointDesc&>(desc).IsWeld())
                return std::unique_ptr<BulletJointConstraint>(new SixDegreeConstraint(*bodies[0], *bodies[1], frames[0], frames[1], 0));
            return std::unique_ptr<BulletJointConstraint>(new SixDegreeConstraint(*bodies[1], *bodies[0], frames[1], frames[0], 1));
        }
    }
    return nullptr;
}
