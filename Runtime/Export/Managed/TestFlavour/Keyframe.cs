using System;

namespace HalvoEngine
{
// Members only the flavour that declares every call carries: the calls they make are not part of
// the shipped interface.

// A curve key, as the curve calls take and give it.
public partial struct Keyframe
{
    public Keyframe(float time, float value)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = 0;
        m_OutTangent = 0;
    }

    public Keyframe(float time, float value, float inTangent, float outTangent)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = inTangent;
        m_OutTangent = outTangent;
    }

    public float time { get { return m_Time; } set { m_Time = value; } }
    public float value { get { return m_Value; } set { m_Value = value; } }
    public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
    public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
}
}
