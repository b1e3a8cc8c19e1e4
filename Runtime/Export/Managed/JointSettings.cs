using System.Runtime.InteropServices;

namespace HalvoEngine
{
// The settings records joints take whole. Each lies in memory exactly as the engine keeps it:
// field order and widths are fixed. Angles are degrees.

// A spring and damper, and the target angle it pulls towards.
[StructLayout(LayoutKind.Sequential)]
public partial struct JointSpring
{
    public float spring;
    public float damper;
    public float targetPosition;
}

// A target speed in degrees a second and the force the motor may use to reach it; with free spin
// the motor never brakes a joint that turns faster.
[StructLayout(LayoutKind.Sequential)]
public partial struct JointMotor
{
    public float targetVelocity;
    public float force;
    int m_FreeSpin;

    public bool freeSpin
    {
        get { return m_FreeSpin != 0; }
        set { m_FreeSpin = value ? 1 : 0; }
    }
}

// The lower and upper angle, the bounce at each, and a hardness for each stop.
[StructLayout(LayoutKind.Sequential)]
public partial struct JointLimits
{
    public float min;
    public float minBounce;
    public float minHardness;
    public float max;
    public float maxBounce;
    public float maxHardness;
}

// A limit angle (a distance for a linear limit), the bounce at it, and a spring and damper that
// make it soft.
[StructLayout(LayoutKind.Sequential)]
public partial struct SoftJointLimit
{
    public float limit;
    public float bouncyness;
    public float spring;
    public float damper;
}

// The drive's kind (0 none, 1 position, 2 velocity, 3 both), its spring and damper towards the
// target, and the largest force it may apply.
[StructLayout(LayoutKind.Sequential)]
public partial struct JointDrive
{
    public int mode;
    public float positionSpring;
    public float positionDamper;
    public float maximumForce;
}
}
