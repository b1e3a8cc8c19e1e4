using System.Runtime.InteropServices;

namespace HalvoEngine
{
// Types the engine's internal calls take or give that no other part of the assembly declares yet.

// The engine object's hide-flag bits, as its flags byte keeps them.
public enum HideFlags {}

public enum RigidbodyInterpolation
{
    None = 0,
}

// What a character controller's move touched, as the engine's collision flags number it.
public enum CollisionFlags
{
    None = 0,
    Sides = 1,
    Above = 2,
    Below = 4,
}

public enum iPhoneTouchPhase
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
}

// The engine copies a touch slot's first 32 bytes into this record.
[StructLayout(LayoutKind.Sequential)]
public partial struct iPhoneTouch
{
#pragma warning disable 0169, 0649
    int m_FingerId;
    Vector2 m_Position;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int m_TapCount;
    int m_Phase;
#pragma warning restore 0169, 0649

    public int fingerId { get { return m_FingerId; } }
    public Vector2 position { get { return m_Position; } }
    public iPhoneTouchPhase phase { get { return (iPhoneTouchPhase)m_Phase; } }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct iPhoneAccelerationEvent
{
#pragma warning disable 0169, 0649
    Vector3 m_Acceleration;
    float m_TimeDelta;
#pragma warning restore 0169, 0649
}

// A plane as the frustum calls write it: the unit normal, then the distance from the origin.
[StructLayout(LayoutKind.Sequential)]
public partial struct Plane
{
#pragma warning disable 0169, 0649
    Vector3 m_Normal;
    float m_Distance;
#pragma warning restore 0169, 0649
}
}
