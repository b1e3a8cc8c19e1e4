namespace HalvoEngine
{
// Members only the flavour that declares every call carries: the calls they make are not part of
// the shipped interface.

public partial struct RaycastHit
{
    // The texture coordinate of the first set at the hit, on a mesh collider's face; (0, 0) elsewhere.
    public Vector2 textureCoord
    {
        get
        {
            Vector2 result;
            INTERNAL_CALL_CalculateRaycastTexCoord(out result, m_Collider, ref m_UV, ref m_Point, (int)m_FaceID, 0);
            return result;
        }
    }
}
}
