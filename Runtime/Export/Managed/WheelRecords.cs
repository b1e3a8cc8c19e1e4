using System.Runtime.InteropServices;

namespace HalvoEngine
{
// The records a wheel collider takes and gives whole. Each lies in memory exactly as the engine
// keeps it: field order and widths are fixed.

// A tire's force against its slip: the slip and force at the curve's extremum and where it
// reaches its asymptote, and the stiffness the whole curve is multiplied by.
[StructLayout(LayoutKind.Sequential)]
public partial struct WheelFrictionCurve
{
    public float extremumSlip;
    public float extremumValue;
    public float asymptoteSlip;
    public float asymptoteValue;
    public float stiffnessFactor;
}

// Where a wheel stands on the ground, as the engine fills it: the point and normal, the rolling
// and the sideways direction there, the suspension's force, the two slips, and the collider stood
// on (at offset 64 of 72 bytes on a 64-bit build).
[StructLayout(LayoutKind.Sequential)]
public partial struct WheelHit
{
    Vector3 m_Point, m_Normal, m_ForwardDir, m_SidewaysDir;
    float m_Force, m_ForwardSlip, m_SidewaysSlip;
    Collider m_Collider;

    public Vector3 point { get { return m_Point; } }
    public Vector3 normal { get { return m_Normal; } }
    public Vector3 forwardDir { get { return m_ForwardDir; } }
    public Vector3 sidewaysDir { get { return m_SidewaysDir; } }
    public float force { get { return m_Force; } }
    public float forwardSlip { get { return m_ForwardSlip; } }
    public float sidewaysSlip { get { return m_SidewaysSlip; } }
    public Collider collider { get { return m_Collider; } }
}
}
