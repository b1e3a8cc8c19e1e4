using System;
using HalvoEngine;

#pragma warning disable 0169, 0414, 0649

public enum SmallEnum : byte { A = 1, B = 200 }
public enum PlainEnum { X, Y, Z }

[Serializable]
public class InnerData
{
    public int value = 5;
    public string label = "in";
}

// Two classes that contain each other.
[Serializable]
public class CycleA
{
    public CycleB next;
}

[Serializable]
public class CycleB
{
    public CycleA back;
    public int marker = 1;
}

public class FieldBase : MonoBehaviour
{
    public int baseValue = 1;
    private int basePrivate = 2;
}

// One field of every kind the stored form knows, and of kinds it leaves out.
[SerializePrivateVariables]
public class AllFieldKinds : FieldBase
{
    public bool flag = true;
    public byte small = 7;
    public int number = 42;
    public float ratio = 0.5f;
    public double precise = 2.25;
    public string text = "hello";
    public Vector2 v2;
    public Vector3 v3;
    public Vector4 v4;
    public Rect rect;
    public Quaternion rotation;
    public Matrix4x4 matrix;
    public Color color;
    public LayerMask mask;
    public PlainEnum plain = PlainEnum.Z;
    public SmallEnum tiny = SmallEnum.B;
    public Transform target;
    public GameObject other;
    public AllFieldKinds self;
    public InnerData inner;
    public InnerData[] inners;
    public int[] numbers;
    public bool[] flags;
    public byte[] bytes;
    public float[] floats;
    public SmallEnum[] tinies;
    public Vector3[] points;
    public string[] names;
    public Transform[] targets;
    private int hidden = 3;
    public static int shared;
    public readonly int fixedValue = 1;
    [NonSerialized] public int skipped;
    public sbyte sb;
    public short sh;
    public ushort ush;
    public char ch;
    public uint ui;
    public long lo;
    public ulong ulo;
    public double[] doubles;
    public Ray notStored;
    public CycleA cycle;

    // Gives every stored field a value other than its default.
    public void Fill(Transform someTransform, GameObject someGameObject)
    {
        baseValue = 11;
        flag = false;
        small = 250;
        number = -7;
        ratio = 1.25f;
        precise = -3.5;
        text = "héllo wörld";
        v2 = new Vector2 { x = 1, y = 2 };
        v3 = new Vector3 { x = 3, y = 4, z = 5 };
        v4 = new Vector4 { x = 6, y = 7, z = 8, w = 9 };
        rect = new Rect { x = 1, y = 2, width = 3, height = 4 };
        rotation = new Quaternion { x = 0, y = 0, z = 0.6f, w = 0.8f };
        matrix = new Matrix4x4 { m00 = 1, m11 = 2, m22 = 3, m33 = 4, m03 = 5 };
        color = new Color { r = 0.1f, g = 0.2f, b = 0.3f, a = 0.4f };
        plain = PlainEnum.Y;
        tiny = SmallEnum.A;
        target = someTransform;
        other = someGameObject;
        inner = new InnerData { value = 9, label = "nine" };
        inners = new InnerData[] { new InnerData { value = 1, label = "a" }, null, new InnerData { value = 3, label = "c" } };
        numbers = new int[] { 1, 2, 3 };
        flags = new bool[] { true, false, true };
        bytes = new byte[] { 9, 8, 7, 6, 5 };
        floats = new float[] { 0.5f };
        tinies = new SmallEnum[] { SmallEnum.B, SmallEnum.A };
        points = new Vector3[] { new Vector3 { x = 1, y = 1, z = 1 } };
        names = new string[] { "one", "", "three" };
        targets = new Transform[] { someTransform, null };
        hidden = 33;
        skipped = 99;
        sh = 5;
    }

    static string Join<T>(T[] values)
    {
        if (values == null)
            return "null";
        string[] parts = new string[values.Length];
        for (int i = 0; i < values.Length; ++i)
            parts[i] = values[i] == null ? "null" : values[i].ToString();
        return "[" + string.Join(",", parts) + "]";
    }

    static string F(float value) { return value.ToString(System.Globalization.CultureInfo.InvariantCulture); }

    public string Describe()
    {
        string innerText = inner == null ? "null" : inner.value + "/" + inner.label;
        string innersText = "null";
        if (inners != null)
        {
            string[] parts = new string[inners.Length];
            for (int i = 0; i < inners.Length; ++i)
                parts[i] = inners[i] == null ? "null" : inners[i].value + "/" + inners[i].label;
            innersText = "[" + string.Join(",", parts) + "]";
        }
        string[] targetNames = new string[targets == null ? 0 : targets.Length];
        for (int i = 0; i < targetNames.Length; ++i)
            targetNames[i] = targets[i] == null ? "null" : "T" + targets[i].GetInstanceID();
        return string.Join(" ", new string[] {
            "base=" + baseValue, "flag=" + flag, "small=" + small, "number=" + number, "ratio=" + F(ratio),
            "precise=" + precise.ToString(System.Globalization.CultureInfo.InvariantCulture), "text=" + text,
            "v2=" + F(v2.x) + "," + F(v2.y), "v3=" + F(v3.x) + "," + F(v3.y) + "," + F(v3.z),
            "v4=" + F(v4.x) + "," + F(v4.y) + "," + F(v4.z) + "," + F(v4.w),
            "rect=" + F(rect.x) + "," + F(rect.y) + "," + F(rect.width) + "," + F(rect.height),
            "rotation=" + F(rotation.z) + "," + F(rotation.w), "matrix=" + F(matrix.m00) + "," + F(matrix.m11) + "," + F(matrix.m03) + "," + F(matrix.m33),
            "color=" + F(color.r) + "," + F(color.a), "plain=" + plain, "tiny=" + tiny,
            "target=" + (target == null ? "null" : "T" + target.GetInstanceID()), "other=" + (other == null ? "null" : "G" + other.GetInstanceID()),
            "inner=" + innerText, "inners=" + innersText, "numbers=" + Join(numbers), "flags=" + Join(flags), "bytes=" + Join(bytes),
            "floats=" + Join(floats), "tinies=" + Join(tinies), "points=" + (points == null ? "null" : points.Length.ToString()),
            "names=" + Join(names), "targets=[" + string.Join(",", targetNames) + "]", "hidden=" + hidden, "skipped=" + skipped, "sh=" + sh,
        });
    }
}

public class PrivateWithout : MonoBehaviour
{
    public int a;
    private int b;
}

[SerializePrivateVariables]
public class PrivateWith : MonoBehaviour
{
    public int a;
    private int b;
}

public class DerivedWithoutAttribute : PrivateWith
{
    private int c;
    public int d;
}

// Two versions of one script, as data written by the first is read by the second.
public class VersionOne : MonoBehaviour
{
    public int a = 1;
    public int changed = 2;
    public Transform reference;
    public int[] counts;
}

public class VersionTwo : MonoBehaviour
{
    public string added = "kept";
    public int a;
    public byte changed;
    public Component reference;
    public int[] counts;

    public string Describe()
    {
        return "added=" + added + " a=" + a + " changed=" + changed + " reference=" + (reference == null ? "null" : "C" + reference.GetInstanceID())
            + " counts=" + (counts == null ? "null" : counts.Length.ToString());
    }
}

// A behaviour with a stored style: once its fields are read, the style's native record must hold
// the read settings.
public class StyledBehaviour : MonoBehaviour
{
    public GUIStyle style = new GUIStyle();

    public void Fill()
    {
        style.padding.left = 4;
        style.border.bottom = 7;
        // Settings scripts cannot set are stored all the same, as a skin's are.
        Set("m_FixedWidth", 33.0f);
        Set("m_WordWrap", true);
        Set("m_Alignment", TextAnchor.MiddleCenter);
    }

    void Set(string field, object value)
    {
        typeof(GUIStyle).GetField(field, System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
            .SetValue(style, value);
    }
}
