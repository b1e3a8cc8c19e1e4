using System;

namespace HalvoEngine
{
// The tests' view of a script particle: where it is, how it moves, its size, the life left in
// seconds and its colour.
public partial struct Particle
{
    public Vector3 position { get { return m_Position; } set { m_Position = value; } }
    public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
    public float size { get { return m_Size; } set { m_Size = value; } }
    public float energy { get { return m_Energy; } set { m_Energy = value; } }
    public Color color { get { return m_Color; } set { m_Color = value; } }
}
}
