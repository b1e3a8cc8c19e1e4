using System;
using HalvoEngine;

// Scripts driving hinge, spring, character and configurable joints through their internal calls.
// Each setter script sets every member of its kind; each reader returns them all as text.
public static class JointApi
{
    static Vector3 V(float x, float y, float z)
    {
        Vector3 v = new Vector3();
        v.x = x; v.y = y; v.z = z;
        return v;
    }

    static string Text(Vector3 v) { return v.x + "," + v.y + "," + v.z; }
    static string Text(Quaternion q) { return q.x + "," + q.y + "," + q.z + "," + q.w; }
    static string Text(SoftJointLimit l) { return l.limit + "," + l.bouncyness + "," + l.spring + "," + l.damper; }
    static string Text(JointDrive d) { return d.mode + "," + d.positionSpring + "," + d.positionDamper + "," + d.maximumForce; }

    static SoftJointLimit Limit(float limit, float bounce, float spring, float damper)
    {
        SoftJointLimit l = new SoftJointLimit();
        l.limit = limit; l.bouncyness = bounce; l.spring = spring; l.damper = damper;
        return l;
    }

    static JointDrive Drive(int mode, float spring, float damper, float force)
    {
        JointDrive d = new JointDrive();
        d.mode = mode; d.positionSpring = spring; d.positionDamper = damper; d.maximumForce = force;
        return d;
    }

    public static string Outcome(Action call)
    {
        try
        {
            call();
            return "";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ": " + e.Message;
        }
    }

    public static void SetHinge(HingeJoint hinge)
    {
        JointMotor motor = new JointMotor();
        motor.targetVelocity = 90; motor.force = 10; motor.freeSpin = true;
        hinge.motor = motor;
        JointLimits limits = new JointLimits();
        limits.min = 30; limits.minBounce = 0.25f; limits.minHardness = 0.5f;
        limits.max = -30; limits.maxBounce = 0.75f; limits.maxHardness = 1;
        hinge.limits = limits;
        JointSpring spring = new JointSpring();
        spring.spring = 3; spring.damper = 0.5f; spring.targetPosition = 45;
        hinge.spring = spring;
        hinge.useMotor = true;
        hinge.useLimits = true;
        hinge.useSpring = false;
    }

    public static string ReadHinge(HingeJoint hinge)
    {
        JointMotor m = hinge.motor;
        JointLimits l = hinge.limits;
        JointSpring s = hinge.spring;
        return m.targetVelocity + "," + m.force + "," + m.freeSpin + "|" +
            l.min + "," + l.minBounce + "," + l.minHardness + "," + l.max + "," + l.maxBounce + "," + l.maxHardness + "|" +
            s.spring + "," + s.damper + "," + s.targetPosition + "|" +
            hinge.useMotor + "," + hinge.useLimits + "," + hinge.useSpring + "|" + hinge.angle + "," + hinge.velocity;
    }

    public static string SpringJoint(SpringJoint joint)
    {
        joint.spring = 8; joint.damper = 0.5f; joint.minDistance = 1; joint.maxDistance = 0.5f;
        return joint.spring + "|" + joint.damper + "|" + joint.minDistance + "|" + joint.maxDistance;
    }

    public static void SetCharacter(CharacterJoint joint)
    {
        joint.swingAxis = V(0, 0, 1);
        joint.lowTwistLimit = Limit(50, 0.1f, 1, 2);
        joint.highTwistLimit = Limit(-10, 0.2f, 3, 4);
        joint.swing1Limit = Limit(30, 0.3f, 5, 6);
        joint.swing2Limit = Limit(15, 0.4f, 7, 8);
        joint.targetAngularVelocity = V(1, 2, 3);
        joint.rotationDrive = Drive(3, 9, 10, 11);
        Quaternion q = new Quaternion();
        q.x = 0; q.y = 0; q.z = 2; q.w = 0;
        joint.targetRotation = q;
    }

    public static string ReadCharacter(CharacterJoint joint)
    {
        return Text(joint.swingAxis) + "|" + Text(joint.lowTwistLimit) + "|" + Text(joint.highTwistLimit) + "|" + Text(joint.swing1Limit) + "|" +
            Text(joint.swing2Limit) + "|" + Text(joint.targetAngularVelocity) + "|" + Text(joint.rotationDrive) + "|" + Text(joint.targetRotation);
    }

    public static void SetConfigurable(ConfigurableJoint joint)
    {
        joint.xMotion = 0; joint.yMotion = 1; joint.zMotion = 2;
        joint.angularXMotion = 1; joint.angularYMotion = 2; joint.angularZMotion = 0;
        joint.linearLimit = Limit(1, 0.1f, 2, 3);
        joint.lowAngularXLimit = Limit(30, 0, 0, 0);
        joint.highAngularXLimit = Limit(-30, 0.5f, 0, 0);
        joint.angularYLimit = Limit(10, 0, 0, 0);
        joint.angularZLimit = Limit(20, 0, 0, 0);
        joint.targetPosition = V(1, 2, 3);
        joint.targetVelocity = V(4, 5, 6);
        joint.targetAngularVelocity = V(7, 8, 9);
        Quaternion q = new Quaternion();
        q.x = 0; q.y = 2; q.z = 0; q.w = 0;
        joint.targetRotation = q;
        joint.xDrive = Drive(1, 10, 11, 12);
        joint.yDrive = Drive(2, 13, 14, 15);
        joint.zDrive = Drive(3, 16, 17, 18);
        joint.angularXDrive = Drive(1, 19, 20, 21);
        joint.angularYZDrive = Drive(2, 22, 23, 24);
        joint.slerpDrive = Drive(3, 25, 26, 27);
        joint.rotationDriveMode = 0;
        joint.projectionMode = 1;
        joint.projectionDistance = 0.5f;
        joint.projectionAngle = 5;
        joint.configuredInWorldSpace = true;
    }

    public static string ReadConfigurable(ConfigurableJoint joint)
    {
        return joint.xMotion + "," + joint.yMotion + "," + joint.zMotion + "," + joint.angularXMotion + "," + joint.angularYMotion + "," +
            joint.angularZMotion + "|" + Text(joint.linearLimit) + "|" + Text(joint.lowAngularXLimit) + "|" + Text(joint.highAngularXLimit) + "|" +
            Text(joint.angularYLimit) + "|" + Text(joint.angularZLimit) + "|" + Text(joint.targetPosition) + "|" + Text(joint.targetVelocity) +
            "|" + Text(joint.targetAngularVelocity) + "|" + Text(joint.targetRotation) + "|" + Text(joint.xDrive) + "|" + Text(joint.yDrive) +
            "|" + Text(joint.zDrive) + "|" + Text(joint.angularXDrive) + "|" + Text(joint.angularYZDrive) + "|" + Text(joint.slerpDrive) + "|" +
            joint.rotationDriveMode + "," + joint.projectionMode + "," + joint.projectionDistance + "," + joint.projectionAngle + "," +
            joint.configuredInWorldSpace;
    }

    // One getter and one setter of each kind, on a joint that may be gone.
    public static string Gone(HingeJoint hinge, SpringJoint spring, CharacterJoint character, ConfigurableJoint configurable)
    {
        return Outcome(() => { float a = hinge.angle; }) + "|" + Outcome(() => { hinge.spring = new JointSpring(); }) + "|" +
            Outcome(() => { float s = spring.damper; }) + "|" + Outcome(() => { spring.maxDistance = 1; }) + "|" +
            Outcome(() => { SoftJointLimit l = character.swing1Limit; }) + "|" + Outcome(() => { character.targetRotation = new Quaternion(); }) +
            "|" + Outcome(() => { bool w = configurable.configuredInWorldSpace; }) + "|" + Outcome(() => { configurable.slerpDrive = new JointDrive(); });
    }
}
