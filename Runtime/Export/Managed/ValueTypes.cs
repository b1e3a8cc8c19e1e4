using System;
using System.Globalization;
using System.Runtime.InteropServices;

#pragma warning disable 0169, 0649

namespace HalvoEngine
{
// Value types cross to native code field by field: their field order and widths are fixed.
//
// Arithmetic widens floats to double and rounds once, when the result is stored or returned:
// every intermediate below is written as a double so that the JIT cannot keep it in single
// precision, which would change the last bit of sums and products. Texts do not depend on the
// user's locale.

[StructLayout(LayoutKind.Sequential)]
public partial struct Vector2
{
    public float x, y;

    public Vector2(float x, float y)
    {
        this.x = x;
        this.y = y;
    }

    public static Vector2 zero { get { return new Vector2(0f, 0f); } }

    public float squaredLength { get { return (float)((double)x * x + (double)y * y); } }

    public static float SqrMagnitude(Vector2 a)
    {
        return (float)((double)a.x * a.x + (double)a.y * a.y);
    }

    public static Vector2 operator +(Vector2 a, Vector2 b) { return new Vector2((float)((double)a.x + b.x), (float)((double)a.y + b.y)); }
    public static Vector2 operator -(Vector2 a, Vector2 b) { return new Vector2((float)((double)a.x - b.x), (float)((double)a.y - b.y)); }
    public static Vector2 operator -(Vector2 a) { return new Vector2(-a.x, -a.y); }
    public static Vector2 operator *(Vector2 a, float d) { return new Vector2((float)((double)a.x * d), (float)((double)a.y * d)); }

    // Near enough counts as equal: the squared distance is below the float nearest 1e-10.
    public static bool operator ==(Vector2 a, Vector2 b) { return SqrMagnitude(a - b) < 1e-10f; }
    public static bool operator !=(Vector2 a, Vector2 b) { return !(a == b); }

    public static implicit operator Vector3(Vector2 v) { return new Vector3(v.x, v.y, 0f); }
    public static implicit operator Vector2(Vector3 v) { return new Vector2(v.x, v.y); }

    public override bool Equals(object other)
    {
        if (!(other is Vector2))
            return false;
        Vector2 o = (Vector2)other;
        return x.Equals(o.x) && y.Equals(o.y);
    }

    public override int GetHashCode() { return x.GetHashCode() ^ (y.GetHashCode() << 2); }

    public override string ToString() { return String.Format(CultureInfo.InvariantCulture, "({0:F1}, {1:F1})", x, y); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct Vector3
{
    public float x, y, z;

    public Vector3(float x, float y, float z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
    }

    public static Vector3 zero { get { return new Vector3(0f, 0f, 0f); } }
    public static Vector3 one { get { return new Vector3(1f, 1f, 1f); } }

    public static Vector3 operator *(Vector3 a, float d)
    {
        return new Vector3((float)((double)a.x * d), (float)((double)a.y * d), (float)((double)a.z * d));
    }

    public float length { get { return Mathf.Sqrt((float)((double)x * x + (double)y * y + (double)z * z)); } }

    public override bool Equals(object other)
    {
        if (!(other is Vector3))
            return false;
        Vector3 o = (Vector3)other;
        return x.Equals(o.x) && y.Equals(o.y) && z.Equals(o.z);
    }

    public override int GetHashCode() { return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2); }

    public override string ToString() { return String.Format(CultureInfo.InvariantCulture, "({0:F1}, {1:F1}, {2:F1})", x, y, z); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct Vector4
{
    public float x, y, z, w;

    public override bool Equals(object other)
    {
        if (!(other is Vector4))
            return false;
        Vector4 o = (Vector4)other;
        return x.Equals(o.x) && y.Equals(o.y) && z.Equals(o.z) && w.Equals(o.w);
    }

    public override int GetHashCode()
    {
        return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2) ^ (w.GetHashCode() >> 1);
    }

    public override string ToString() { return String.Format(CultureInfo.InvariantCulture, "({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct Quaternion
{
    public float x, y, z, w;

    public Quaternion(float x, float y, float z, float w)
    {
        this.x = x;
        this.y = y;
        this.z = z;
        this.w = w;
    }

    public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

    // Degrees; the factor is pi/180 rounded to a float.
    public static Quaternion Euler(float x, float y, float z)
    {
        return Internal_FromEulerRad(new Vector3(x, y, z) * 0.0174532924f);
    }

    public override bool Equals(object other)
    {
        if (!(other is Quaternion))
            return false;
        Quaternion o = (Quaternion)other;
        return x.Equals(o.x) && y.Equals(o.y) && z.Equals(o.z) && w.Equals(o.w);
    }

    public override int GetHashCode()
    {
        return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2) ^ (w.GetHashCode() >> 1);
    }

    public override string ToString() { return String.Format(CultureInfo.InvariantCulture, "({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct Color
{
    public float r, g, b, a;

    public Color(float r, float g, float b, float a)
    {
        this.r = r;
        this.g = g;
        this.b = b;
        this.a = a;
    }

    public Color(float r, float g, float b) : this(r, g, b, 1f) {}

    public static Color red { get { return new Color(1f, 0f, 0f, 1f); } }
    public static Color white { get { return new Color(1f, 1f, 1f, 1f); } }
    public static Color black { get { return new Color(0f, 0f, 0f, 1f); } }

    public override string ToString() { return String.Format(CultureInfo.InvariantCulture, "RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a); }
}

// y grows downwards in GUI use, so top is the smaller y.
[StructLayout(LayoutKind.Sequential)]
public partial struct Rect
{
    float m_XMin, m_YMin, m_Width, m_Height;

    public Rect(float left, float top, float width, float height)
    {
        m_XMin = left;
        m_YMin = top;
        m_Width = width;
        m_Height = height;
    }

    public Rect(Rect source)
    {
        m_XMin = source.m_XMin;
        m_YMin = source.m_YMin;
        m_Width = source.m_Width;
        m_Height = source.m_Height;
    }

    public float x { get { return m_XMin; } set { m_XMin = value; } }
    public float y { get { return m_YMin; } set { m_YMin = value; } }
    public float width { get { return m_Width; } set { m_Width = value; } }
    public float height { get { return m_Height; } set { m_Height = value; } }

    // Moving one edge keeps the opposite one where it was.
    public float left
    {
        get { return m_XMin; }
        set
        {
            float oldRight = right;
            m_XMin = value;
            m_Width = (float)((double)oldRight - m_XMin);
        }
    }

    public float top
    {
        get { return m_YMin; }
        set
        {
            float oldBottom = bottom;
            m_YMin = value;
            m_Height = (float)((double)oldBottom - m_YMin);
        }
    }

    public float right
    {
        get { return (float)((double)m_XMin + m_Width); }
        set { m_Width = (float)((double)value - m_XMin); }
    }

    public float bottom
    {
        get { return (float)((double)m_YMin + m_Height); }
        set { m_Height = (float)((double)value - m_YMin); }
    }

    // Half-open, so that rectangles laid edge to edge never both claim a point; NaN is outside.
    public bool Contains(Vector2 point)
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    public static bool operator !=(Rect a, Rect b)
    {
        return a.m_XMin != b.m_XMin || a.m_YMin != b.m_YMin || a.m_Width != b.m_Width || a.m_Height != b.m_Height;
    }

    public static bool operator ==(Rect a, Rect b) { return !(a != b); }

    public override bool Equals(object other)
    {
        if (!(other is Rect))
            return false;
        Rect o = (Rect)other;
        return m_XMin.Equals(o.m_XMin) && m_YMin.Equals(o.m_YMin) && m_Width.Equals(o.m_Width) && m_Height.Equals(o.m_Height);
    }

    public override int GetHashCode()
    {
        return m_XMin.GetHashCode() ^ (m_Width.GetHashCode() << 2) ^ (m_YMin.GetHashCode() >> 2) ^ (m_Height.GetHashCode() >> 1);
    }

    public override string ToString()
    {
        return String.Format(CultureInfo.InvariantCulture, "(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_XMin, m_YMin, m_Width, m_Height);
    }
}

// Column-major: element (row r, column c) is float number 4c + r.
[StructLayout(LayoutKind.Sequential)]
public partial struct Matrix4x4
{
    public float m00, m10, m20, m30;
    public float m01, m11, m21, m31;
    public float m02, m12, m22, m32;
    public float m03, m13, m23, m33;

    public static Matrix4x4 identity
    {
        get
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = 1f;
            m.m11 = 1f;
            m.m22 = 1f;
            m.m33 = 1f;
            return m;
        }
    }

    public Matrix4x4 inverse { get { return Inverse(this); } }

    public static Matrix4x4 operator *(Matrix4x4 a, Matrix4x4 b)
    {
        Matrix4x4 r;
        r.m00 = (float)((double)a.m00 * b.m00 + (double)a.m01 * b.m10 + (double)a.m02 * b.m20 + (double)a.m03 * b.m30);
        r.m01 = (float)((double)a.m00 * b.m01 + (double)a.m01 * b.m11 + (double)a.m02 * b.m21 + (double)a.m03 * b.m31);
        r.m02 = (float)((double)a.m00 * b.m02 + (double)a.m01 * b.m12 + (double)a.m02 * b.m22 + (double)a.m03 * b.m32);
        r.m03 = (float)((double)a.m00 * b.m03 + (double)a.m01 * b.m13 + (double)a.m02 * b.m23 + (double)a.m03 * b.m33);
        r.m10 = (float)((double)a.m10 * b.m00 + (double)a.m11 * b.m10 + (double)a.m12 * b.m20 + (double)a.m13 * b.m30);
        r.m11 = (float)((double)a.m10 * b.m01 + (double)a.m11 * b.m11 + (double)a.m12 * b.m21 + (double)a.m13 * b.m31);
        r.m12 = (float)((double)a.m10 * b.m02 + (double)a.m11 * b.m12 + (double)a.m12 * b.m22 + (double)a.m13 * b.m32);
        r.m13 = (float)((double)a.m10 * b.m03 + (double)a.m11 * b.m13 + (double)a.m12 * b.m23 + (double)a.m13 * b.m33);
        r.m20 = (float)((double)a.m20 * b.m00 + (double)a.m21 * b.m10 + (double)a.m22 * b.m20 + (double)a.m23 * b.m30);
        r.m21 = (float)((double)a.m20 * b.m01 + (double)a.m21 * b.m11 + (double)a.m22 * b.m21 + (double)a.m23 * b.m31);
        r.m22 = (float)((double)a.m20 * b.m02 + (double)a.m21 * b.m12 + (double)a.m22 * b.m22 + (double)a.m23 * b.m32);
        r.m23 = (float)((double)a.m20 * b.m03 + (double)a.m21 * b.m13 + (double)a.m22 * b.m23 + (double)a.m23 * b.m33);
        r.m30 = (float)((double)a.m30 * b.m00 + (double)a.m31 * b.m10 + (double)a.m32 * b.m20 + (double)a.m33 * b.m30);
        r.m31 = (float)((double)a.m30 * b.m01 + (double)a.m31 * b.m11 + (double)a.m32 * b.m21 + (double)a.m33 * b.m31);
        r.m32 = (float)((double)a.m30 * b.m02 + (double)a.m31 * b.m12 + (double)a.m32 * b.m22 + (double)a.m33 * b.m32);
        r.m33 = (float)((double)a.m30 * b.m03 + (double)a.m31 * b.m13 + (double)a.m32 * b.m23 + (double)a.m33 * b.m33);
        return r;
    }

    // A point, so the translation applies, divided by the projected w.
    public Vector3 MultiplyPoint(Vector3 v)
    {
        float x = (float)((double)m00 * v.x + (double)m01 * v.y + (double)m02 * v.z + m03);
        float y = (float)((double)m10 * v.x + (double)m11 * v.y + (double)m12 * v.z + m13);
        float z = (float)((double)m20 * v.x + (double)m21 * v.y + (double)m22 * v.z + m23);
        float w = (float)((double)m30 * v.x + (double)m31 * v.y + (double)m32 * v.z + m33);
        w = (float)(1.0 / w);
        return new Vector3((float)((double)x * w), (float)((double)y * w), (float)((double)z * w));
    }

    public override string ToString()
    {
        return String.Format(CultureInfo.InvariantCulture, "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
            m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
    }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct Ray
{
    Vector3 m_Origin, m_Direction;

    public Vector3 origin { get { return m_Origin; } }
    public Vector3 direction { get { return m_Direction; } }

    public override string ToString() { return String.Format(CultureInfo.InvariantCulture, "Origin: {0}, Dir: {1}", m_Origin, m_Direction); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct Bounds
{
    Vector3 m_Center, m_Extents;

    public override string ToString() { return String.Format(CultureInfo.InvariantCulture, "Center: {0}, Extents: {1}", m_Center, m_Extents); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct Resolution { int m_Width, m_Height, m_RefreshRate; }

[StructLayout(LayoutKind.Sequential)]
public partial struct LayerMask { int m_Mask; }

// The engine fills the whole record; its collider reference comes last (offset 40 of 48 bytes on a
// 64-bit build).
[StructLayout(LayoutKind.Sequential)]
public partial struct RaycastHit
{
    Vector3 m_Point, m_Normal;
    uint m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    Collider m_Collider;

    public Vector3 point { get { return m_Point; } }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct ContactPoint
{
    Vector3 m_Point, m_Normal;
    Collider m_ThisCollider, m_OtherCollider;

    public Vector3 point { get { return m_Point; } }
}

// The particle arrays of emitters: 48 bytes, as the engine reads and writes them.
[StructLayout(LayoutKind.Sequential)]
public partial struct Particle { Vector3 m_Position, m_Velocity; float m_Size, m_Energy; Color m_Color; }

[StructLayout(LayoutKind.Sequential)]
public partial struct Keyframe { float m_Time, m_Value, m_InTangent, m_OutTangent; }

[StructLayout(LayoutKind.Sequential)]
public partial struct BoneWeight { float m_Weight0, m_Weight1, m_Weight2, m_Weight3; int m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3; }

// Nine 32-bit words; the ninth is a float used as the sort key.
[StructLayout(LayoutKind.Sequential)]
public partial struct TreeInstance
{
    int m_0, m_1, m_2, m_3, m_4, m_5, m_6, m_7;
    float m_SortKey;

    // Never 0: equal keys sort as "after".
    public int CompareTo(object other)
    {
        TreeInstance o = (TreeInstance)other;
        return m_SortKey < o.m_SortKey ? -1 : 1;
    }
}
}
