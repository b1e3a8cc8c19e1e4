using System;

namespace HalvoEngine
{
// The tests' view of a vertex's bone weights: four weights, then four bone indices.
public partial struct BoneWeight
{
    public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
    public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
    public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
    public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
}
}
