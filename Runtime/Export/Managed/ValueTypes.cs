using System;
using System.Runtime.InteropServices;

#pragma warning disable 0169, 0649

namespace HalvoEngine
{
// Value types cross to native code field by field: their field order and widths are fixed.
[StructLayout(LayoutKind.Sequential)]
public partial struct Vector2 { public float x, y; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Vector3 { public float x, y, z; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Vector4 { public float x, y, z, w; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Quaternion { public float x, y, z, w; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Color { public float r, g, b, a; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Rect { public float x, y, width, height; }

// Column-major: element (row r, column c) is float number 4c + r.
[StructLayout(LayoutKind.Sequential)]
public partial struct Matrix4x4
{
    public float m00, m10, m20, m30;
    public float m01, m11, m21, m31;
    public float m02, m12, m22, m32;
    public float m03, m13, m23, m33;
}

[StructLayout(LayoutKind.Sequential)]
public partial struct Ray { Vector3 m_Origin, m_Direction; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Bounds { Vector3 m_Center, m_Extents; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Resolution { int m_Width, m_Height, m_RefreshRate; }

[StructLayout(LayoutKind.Sequential)]
public partial struct LayerMask { int m_Mask; }

[StructLayout(LayoutKind.Sequential)]
public partial struct RaycastHit { Vector3 m_Point; }

[StructLayout(LayoutKind.Sequential)]
public partial struct ContactPoint { Vector3 m_Point, m_Normal; Collider m_ThisCollider, m_OtherCollider; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Particle { Vector3 m_Position, m_Velocity; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Keyframe { float m_Time, m_Value, m_InTangent, m_OutTangent; }

[StructLayout(LayoutKind.Sequential)]
public partial struct BoneWeight { float m_Weight0, m_Weight1, m_Weight2, m_Weight3; int m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3; }

// Nine 32-bit words; the ninth is a float used as the sort key.
[StructLayout(LayoutKind.Sequential)]
public partial struct TreeInstance { int m_0, m_1, m_2, m_3, m_4, m_5, m_6, m_7; float m_SortKey; }
}
