#pragma once
// The six-degree joint of the Bullet back end, behind the kit's revolute and six-degree joints:
// its motions and stops are set in SixDegreeConstraint.cpp on the rows of BulletJointStops.h;
// its drives, SixDegreeConstraint's members as long as the rest, in BulletJointDrives.cpp.
#include "Runtime/Dynamics/PhysicsKit/BulletJointStops.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJointConstraint.h"

// The six-degree spring constraint of revolute and six-degree joints: the library's first body is
// kit actor 1, unless the joint welds, whose constraint stays as it always was. Its angular
// drives, the library's springs and motors, are measured in the library's order: the joint's own,
// in which they stand aside while the bodies are too far off its second angle for the first and
// third to mean anything; or, when every angle is free, the order farthest from its quarter turn.
class SixDegreeConstraint : public BulletJointConstraint
{
public:
    SixDegreeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB, int actor0Side)
        : BulletJointConstraint(new StoppedSixDegreeConstraint(a, b, frameA, frameB), actor0Side)
    {
    }

    StoppedSixDegreeConstraint& Constraint() const { return static_cast<StoppedSixDegreeConstraint&>(*m_Constraint); }

    void BodyPutElsewhere() override { Constraint().PutElsewhere(); }
    bool Carries(const btRigidBody& body) const override;
    bool Carry(const btRigidBody& body, const btTransform& motion, btTransform& pose) const override;
    void SetLedMotion(const LedMotion& motion) override { Constraint().m_LedMotion = motion; }

    // The frames alone: the step's set-up measures the bodies against them anew (getInfo1 and
    // getInfo2 take their transforms), which the library's setFrames would do once more for nothing,
    // twice a step for a joint whose kinematic body moves.
    void SetFrames(const btTransform& frameA, const btTransform& frameB) override
    {
        Constraint().getFrameOffsetA() = frameA;
        Constraint().getFrameOffsetB() = frameB;
    }
    void GetFrames(btTransform& frameA, btTransform& frameB) const override
    {
        frameA = Constraint().getFrameOffsetA();
        frameB = Constraint().getFrameOffsetB();
    }

    void ApplySettings(const KitJointDesc& desc) override;
    void PrepareStep(const KitJointDesc& desc, float dt, int iterations, float erp) override;

    float Angle() const override { return -Constraint().Turn().angles[0]; }
    float Velocity() const override;

private:
    // The motions and their stops (SixDegreeConstraint.cpp).
    void ApplyAngularMotions(const KitD6Motion motions[3], const float low[3], const float high[3], const float lowBounce[3],
        const float highBounce[3]);
    void ApplyRevolute(const KitRevoluteJointDesc& desc);
    void ApplySixDegree(const KitD6JointDesc& desc);

    // The drives (BulletJointDrives.cpp).
    bool ChooseDriveOrder();
    void ApplyAngularDrives(const KitJointDesc& desc);
    void ApplyRevoluteDrives(const KitRevoluteJointDesc& desc);
    void ApplySixDegreeDrives(const KitD6JointDesc& desc);
    void DriveTowardsOrientation(const KitD6JointDesc& desc, float dt);
    void SpringTowardsAngle(const KitRevoluteJointDesc& desc, float dt);
    void PullTowards(const Quaternionf& given, const KitJointDriveDesc& twistDrive, const KitJointDriveDesc& swingDrive, bool slerp, bool pinned,
        float dt);
    btScalar TurningInertia(const btVector3& direction, bool movesA, bool movesB, bool pinned) const;
    void LimitDrivePulls();

    // A drive of position on an axis with a force limit the library's spring would outpull: where
    // it pulls, how hard its spring and damper are, and its limit.
    struct Pull
    {
        bool limited;
        float target;
        float stiffness, damping;
        float force;
    };
    void SetPull(int axis, bool position, const KitJointDriveDesc& drive, float target);

    Pull m_Pulls[6] = {};
    // The order the library measures the drives in, whether it follows the bodies (every angle
    // free), and whether the drives stand aside while the bodies are out of the joint's measure.
    int m_DriveOrder = 0;
    bool m_DrivesRoam = false;
    bool m_DrivesAside = false;
};
