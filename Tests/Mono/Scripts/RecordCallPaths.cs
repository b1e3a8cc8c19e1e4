using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using HalvoEngine;

// One way a script reaches an internal call whose arguments or result hold a record, as the
// generated table (RecordCallCases) describes it: the method reflection finds, and compiled calls
// of it, plain and through delegates of the generated types.
public sealed class RecordCall
{
    public readonly string member, kind, method;
    public readonly Type owner;
    public readonly bool isStatic;
    public readonly Type[] parameters;
    public readonly bool[] isOut;

    // The call as a script writes it: receiver (null when static) and arguments; ref and out
    // arguments come back in the array, the result is returned (null for none).
    public Func<object, object[], object> direct;
    public Type open, closed;
    public Func<Delegate, object, object[], object> viaOpen;
    // The arguments after the one the delegate is closed over (all of them for an instance call).
    public Func<Delegate, object[], object> viaClosed;
    // The accessor's property; for a setter whose property has a getter, that getter read plainly.
    public string property;
    public bool setter;
    public Func<object, object> read;
    // For a getter whose property has a setter: sets it plainly, so that the getter reads a sample.
    public Action<object, object> write;

    public RecordCall(string member, string kind, Type owner, string method, bool isStatic, Type[] parameters, bool[] isOut)
    {
        this.member = member;
        this.kind = kind;
        this.owner = owner;
        this.method = method;
        this.isStatic = isStatic;
        this.parameters = parameters;
        this.isOut = isOut;
    }
}

// Calls each case of the table every way a script can, each on objects and values of its own made
// alike, and says what each way gave: the result, the ref and out arguments, a setter's property
// read back plainly, or what was thrown. The plain call is the reference the tests compare with.
public static class RecordCallPaths
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern Font NewFont();

    const BindingFlags kAll = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

    public static int Count() { return RecordCallCases.kCount; }

    public static string Member(int index)
    {
        RecordCall c = RecordCallCases.Get(index);
        return c.member + " (" + c.kind + ")";
    }

    // "way\twhat it gave" lines, the plain call first; a setter's first line ("before\t...") is what
    // its property read after the plain call set the other sample, the state every way starts from.
    public static string[] Observe(int index)
    {
        RecordCall c = RecordCallCases.Get(index);
        List<string> lines = new List<string>();
        MethodInfo method = c.owner.GetMethod(c.method, kAll, null, c.parameters, null);
        if (method == null)
        {
            lines.Add("unmade\tno method " + c.method + " in " + c.owner.FullName);
            return lines.ToArray();
        }
        // A static property is the engine's for the other tests as well: it gets its value back.
        object original = null;
        bool restore = c.setter && c.read != null && c.isStatic && !(c.parameters.Length > 1 && c.parameters[0] == c.owner);
        if (restore)
            original = c.read(null);

        try
        {
            Ways(c, method, lines);
        }
        catch (Exception e)
        {
            // Making the objects or setting the state up failed: no way was compared.
            lines.Add("unmade\t" + e.GetType().FullName + ": " + e.Message);
        }
        if (restore)
            c.direct(null, new object[] { original });
        return lines.ToArray();
    }

    static void Ways(RecordCall c, MethodInfo method, List<string> lines)
    {
        string before = null;
        lines.Add("direct\t" + Run(c, method, "direct", ref before));
        if (c.setter && c.read != null)
            lines.Insert(0, "before\t" + before);
        lines.Add("MethodInfo.Invoke\t" + Run(c, method, "invoke", ref before));
        lines.Add("open delegate\t" + Run(c, method, "open", ref before));
        lines.Add(Label(c, "open delegate, DynamicInvoke", "open dynamic") + "\t" + Run(c, method, "open dynamic", ref before));
        if (Closable(c))
        {
            lines.Add("closed delegate\t" + Run(c, method, "closed", ref before));
            lines.Add(Label(c, "closed delegate, DynamicInvoke", "closed dynamic") + "\t" + Run(c, method, "closed dynamic", ref before));
        }
        if (c.kind == "accessor")
            lines.Add((c.setter ? "PropertyInfo.SetValue" : "PropertyInfo.GetValue") + "\t" + Run(c, method, "property", ref before));
    }

    // The class library's DynamicInvoke hands a delegate whose first argument is its target (one
    // closed over a static method's first argument, or an open one of an instance method) a copy of
    // the arguments shifted by one, and does not give what the call wrote to its ref and out
    // arguments back in place: those ways show their result and the state they leave alone.
    public static bool ArgumentsComeBack(RecordCall c, string way)
    {
        return !(way == "closed dynamic" && c.isStatic) && !(way == "open dynamic" && !c.isStatic);
    }

    // The type of the property an accessor case belongs to.
    static Type PropertyType(RecordCall c)
    {
        return c.owner.GetProperty(c.property, kAll).PropertyType;
    }

    static string Label(RecordCall c, string label, string way)
    {
        bool byReference = false;
        foreach (Type parameter in c.parameters)
            byReference = byReference || parameter.IsByRef;
        return byReference && !ArgumentsComeBack(c, way) ? label + " (arguments not given back)" : label;
    }

    static bool Closable(RecordCall c)
    {
        if (c.closed == null)
            return false;
        if (!c.isStatic)
            return true;
        // A static method's delegate closes over its first argument when that is an object.
        return c.parameters.Length > 0 && !c.parameters[0].IsByRef && !c.parameters[0].IsValueType;
    }

    static string Run(RecordCall c, MethodInfo method, string way, ref string before)
    {
        Made made = new Made();
        try
        {
            // Each way starts from the same state: random numbers from the same seed, and a
            // setter's property holding the other sample.
            HalvoEngine.Random.seed = 1234;
            object receiver = c.isStatic ? null : made.Sample(c.owner, 0);
            object[] arguments = made.Arguments(c, 0);
            object target = c.isStatic ? (c.parameters.Length > 0 && c.parameters[0] == c.owner ? arguments[0] : null) : receiver;
            if (c.setter && c.read != null)
            {
                object[] other = (object[])arguments.Clone();
                other[other.Length - 1] = made.Sample(c.parameters[c.parameters.Length - 1], 1);
                c.direct(receiver, other);
                string state = Describe(c.read(target));
                if (way == "direct")
                    before = state;
                else if (state != before)
                    return "did not start from the same state: " + state;
            }
            if (c.write != null)
                c.write(target, made.Sample(PropertyType(c), 0));
            object result = null;
            string thrown = "";
            try
            {
                result = Call(c, method, way, receiver, arguments);
            }
            catch (Exception e)
            {
                Exception inner = e is TargetInvocationException && e.InnerException != null ? e.InnerException : e;
                thrown = inner.GetType().FullName + ": " + inner.Message;
            }
            string text = thrown != "" ? "threw " + thrown : "gave " + Describe(result);
            if (ArgumentsComeBack(c, way))
            {
                for (int i = 0; i < c.parameters.Length; ++i)
                    if (c.parameters[i].IsByRef)
                        text += "; argument " + i + " " + Describe(arguments[i]);
            }
            if (c.setter && c.read != null)
                text += "; read " + Describe(c.read(target));
            return text;
        }
        finally
        {
            made.Destroy();
        }
    }

    static object Call(RecordCall c, MethodInfo method, string way, object receiver, object[] a)
    {
        switch (way)
        {
        case "direct":
            return c.direct(receiver, a);
        case "invoke":
            return method.Invoke(receiver, a);
        case "open":
            return c.viaOpen(Open(c, method), receiver, a);
        case "open dynamic":
            return Dynamic(Open(c, method), c.isStatic ? 0 : 1, receiver, a);
        case "closed":
            return c.viaClosed(Closed(c, method, receiver, a), a);
        case "closed dynamic":
            return Dynamic(Closed(c, method, receiver, a), c.isStatic ? -1 : 0, null, a);
        case "property":
            PropertyInfo property = c.owner.GetProperty(c.property, kAll);
            if (c.setter)
            {
                property.SetValue(receiver, a[0], null);
                return null;
            }
            return property.GetValue(receiver, null);
        }
        throw new ArgumentException(way);
    }

    static Delegate Open(RecordCall c, MethodInfo method)
    {
        Delegate d = Delegate.CreateDelegate(c.open, method, false);
        if (d == null)
            throw new InvalidOperationException("no open delegate of " + c.open.Name);
        return d;
    }

    static Delegate Closed(RecordCall c, MethodInfo method, object receiver, object[] a)
    {
        Delegate d = Delegate.CreateDelegate(c.closed, c.isStatic ? a[0] : receiver, method, false);
        if (d == null)
            throw new InvalidOperationException("no closed delegate of " + c.closed.Name);
        return d;
    }

    // A delegate's DynamicInvoke with the arguments it takes: `shift` 1 puts the receiver first, -1
    // leaves out the argument the delegate is closed over. What it gives back in its arguments comes
    // back to `a`.
    static object Dynamic(Delegate d, int shift, object receiver, object[] a)
    {
        int skip = shift < 0 ? 1 : 0;
        object[] passed = new object[a.Length - skip + (shift > 0 ? 1 : 0)];
        int at = 0;
        if (shift > 0)
            passed[at++] = receiver;
        for (int i = skip; i < a.Length; ++i)
            passed[at++] = a[i];
        object result = d.DynamicInvoke(passed);
        at = shift > 0 ? 1 : 0;
        for (int i = skip; i < a.Length; ++i)
            a[i] = passed[at++];
        return result;
    }

    // What a value holds, exactly: floats to the last bit, records field by field, engine objects
    // by class and name (each way makes its own objects, named alike).
    public static string Describe(object value)
    {
        if (value == null)
            return "null";
        if (value is float)
            return ((float)value).ToString("R", CultureInfo.InvariantCulture);
        if (value is double)
            return ((double)value).ToString("R", CultureInfo.InvariantCulture);
        if (value is string)
            return "\"" + value + "\"";
        HalvoEngine.Object engineObject = value as HalvoEngine.Object;
        if ((object)engineObject != null)
            return engineObject == null ? value.GetType().Name + " (gone)" : value.GetType().Name + " '" + engineObject.name + "'";
        Array array = value as Array;
        if (array != null)
        {
            string items = "";
            foreach (object item in array)
                items += (items == "" ? "" : ", ") + Describe(item);
            return "[" + items + "]";
        }
        Type type = value.GetType();
        if (type.IsValueType && !type.IsPrimitive && !type.IsEnum)
        {
            string fields = "";
            foreach (FieldInfo field in type.GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance))
                fields += (fields == "" ? "" : " ") + field.Name + "=" + Describe(field.GetValue(value));
            return "{" + fields + "}";
        }
        if (type.IsPrimitive || type.IsEnum)
            return Convert.ToString(value, CultureInfo.InvariantCulture);
        return type.Name;
    }

    // The objects one way makes: the receiver and arguments, and what the call itself makes,
    // destroyed when the way is done.
    sealed class Made
    {
        readonly List<HalvoEngine.Object> m_Objects = new List<HalvoEngine.Object>();
        // What an IntPtr argument points into (a style's native record) lives as long as the way.
        readonly List<object> m_Kept = new List<object>();
        readonly Dictionary<int, bool> m_GameObjectsBefore = new Dictionary<int, bool>();

        public Made()
        {
            foreach (HalvoEngine.Object o in HalvoEngine.Object.FindObjectsOfType(typeof(GameObject)))
                m_GameObjectsBefore[o.GetInstanceID()] = true;
        }

        public void Destroy()
        {
            foreach (HalvoEngine.Object o in HalvoEngine.Object.FindObjectsOfType(typeof(GameObject)))
                if (!m_GameObjectsBefore.ContainsKey(o.GetInstanceID()))
                    m_Objects.Add(o);
            foreach (HalvoEngine.Object o in m_Objects)
                if (o != null)
                    HalvoEngine.Object.INTERNAL_CALL_DestroyImmediate(o, true);
            m_Objects.Clear();
            m_Kept.Clear();
        }

        T Keep<T>(T o) where T : HalvoEngine.Object
        {
            m_Objects.Add(o);
            return o;
        }

        public object[] Arguments(RecordCall c, int which)
        {
            object[] a = new object[c.parameters.Length];
            for (int i = 0; i < a.Length; ++i)
            {
                Type type = c.parameters[i].IsByRef ? c.parameters[i].GetElementType() : c.parameters[i];
                a[i] = c.isOut[i] ? (type.IsValueType ? Activator.CreateInstance(type) : null) : Sample(type, which);
            }
            return a;
        }

        // A value of the type: two samples of each record (0 the value a call is given, 1 the one a
        // setter holds before), numbers that index, size and name sensibly, and engine objects of
        // the class, made for the call.
        public object Sample(Type type, int which)
        {
            if (type.IsByRef)
                type = type.GetElementType();
            if (type == typeof(float))
                return which == 0 ? 0.5f : 0.25f;
            if (type == typeof(double))
                return which == 0 ? 0.5 : 0.25;
            if (type == typeof(int))
                return which == 0 ? 1 : 2;
            if (type == typeof(short))
                return (short)(which == 0 ? 1 : 0);
            if (type == typeof(bool))
                return which == 0;
            if (type == typeof(char))
                return which == 0 ? 'A' : 'B';
            if (type == typeof(string))
                return "_Color";
            if (type == typeof(Type))
                return typeof(Transform);
            if (type == typeof(IntPtr))
            {
                GUIStyle style = new GUIStyle();
                m_Kept.Add(style);
                return style.m_Ptr;
            }
            if (type.IsEnum)
                return Enum.ToObject(type, which == 0 ? 1 : 0);
            if (type.IsArray)
            {
                Array array = Array.CreateInstance(type.GetElementType(), 6);
                if (!type.GetElementType().IsValueType)
                    for (int i = 0; i < array.Length; ++i)
                        array.SetValue(Sample(type.GetElementType(), which), i);
                return array;
            }
            if (type.IsValueType)
                return Record(type, which);
            if (typeof(HalvoEngine.Object).IsAssignableFrom(type))
                return EngineObject(type);
            if (type == typeof(GUIStyle))
                return new GUIStyle();
            if (type == typeof(GUIStyleState))
                return new GUIStyleState();
            if (type == typeof(RectOffset))
                return new RectOffset(1, 2, 3, 4);
            if (type == typeof(AnimationCurve))
                return new AnimationCurve(new Keyframe[] { Key(0, 0), Key(1, 2) });
            if (type == typeof(MaterialPropertyBlock))
                return new MaterialPropertyBlock();
            if (type == typeof(Event))
                return new Event();
            if (type == typeof(object))
                return "object";
            return null;
        }

        HalvoEngine.Object EngineObject(Type type)
        {
            // The player has no network layer, and no engine class for a network view: its script
            // object stands for no engine object, as a script's would.
            if (type == typeof(NetworkView))
                return (HalvoEngine.Object)Activator.CreateInstance(type, true);
            if (typeof(Component).IsAssignableFrom(type))
            {
                GameObject gameObject = Keep(new GameObject("receiver"));
                // A pose of its own, so that what the component reads of its transform is no default.
                Transform transform = gameObject.transform;
                transform.position = Vector(1, 2, 3);
                transform.localScale = Vector(1.5f, 2, 2.5f);
                if (type == typeof(Transform) || type == typeof(Component))
                    return transform;
                string name = type == typeof(Collider) ? "BoxCollider" : type == typeof(Joint) ? "HingeJoint"
                    : type == typeof(Renderer) ? "MeshRenderer" : type == typeof(GUIElement) ? "GUITexture"
                    : type == typeof(ParticleEmitter) ? "EllipsoidParticleEmitter" : type.Name;
                Component component = gameObject.AddComponent(name);
                if (component == null)
                    throw new InvalidOperationException("no " + name + " could be added for a " + type.Name);
                return component;
            }
            if (type == typeof(GameObject) || type == typeof(HalvoEngine.Object))
                return Keep(new GameObject("receiver"));
            // A material made from shader text makes its shader too, which goes after it.
            if (type == typeof(Material))
            {
                Material material = Keep(new Material("Shader \"Sampled\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) _MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Pass { } } }"));
                Keep(material.shader);
                return material;
            }
            if (type == typeof(Shader))
                return Keep(Keep(new Material("Shader \"Sampled\" { SubShader { Pass { } } }")).shader);
            if (type == typeof(Mesh))
            {
                Mesh mesh = Keep(new Mesh());
                mesh.vertices = new Vector3[] { Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0) };
                mesh.triangles = new int[] { 0, 1, 2 };
                return mesh;
            }
            if (type == typeof(Texture2D) || type == typeof(Texture))
                return Keep(new Texture2D(4, 4));
            if (type == typeof(Cubemap))
                return Keep(new Cubemap(4, 3, false));
            if (type == typeof(RenderTexture))
                return Keep(new RenderTexture(16, 16, 0));
            if (type == typeof(PhysicMaterial))
            {
                PhysicMaterial material = Keep(new PhysicMaterial());
                PhysicMaterial.INTERNAL_CALL_Internal_CreateDynamicsMaterial(material, "receiver");
                return material;
            }
            // Scripts cannot make a font: the test registers a call that makes one.
            if (type == typeof(Font))
                return Keep(NewFont());
            // Without a constructor of its own, a script object stands for no engine object.
            return (HalvoEngine.Object)Activator.CreateInstance(type, true);
        }

        static Keyframe Key(float time, float value)
        {
            object key = new Keyframe();
            SetFields(key, new float[] { time, value, 0, 0 });
            return (Keyframe)key;
        }

        static Vector3 Vector(float x, float y, float z)
        {
            Vector3 v = new Vector3();
            v.x = x; v.y = y; v.z = z;
            return v;
        }

        // Records whose fields are all floats take these, in field order; the values are exact in
        // single precision and make unit vectors, a unit quaternion and an invertible matrix.
        static readonly Dictionary<string, float[][]> kRecordSamples = new Dictionary<string, float[][]>
        {
            { "Vector2", new float[][] { new float[] { 0.375f, 0.625f }, new float[] { 0.75f, 0.25f } } },
            { "Vector3", new float[][] { new float[] { 0.48f, 0.6f, 0.64f }, new float[] { 0f, 0.6f, 0.8f } } },
            { "Vector4", new float[][] { new float[] { 0.125f, 0.25f, 0.5f, 0.75f }, new float[] { 0.75f, 0.5f, 0.25f, 0.125f } } },
            { "Quaternion", new float[][] { new float[] { 0.5f, 0.5f, 0.5f, 0.5f }, new float[] { 0f, 0.6f, 0f, 0.8f } } },
            { "Color", new float[][] { new float[] { 0.25f, 0.5f, 0.75f, 1f }, new float[] { 0.5f, 0.25f, 0.125f, 0.5f } } },
            { "Rect", new float[][] { new float[] { 0.125f, 0.25f, 0.5f, 0.625f }, new float[] { 0f, 0f, 0.75f, 0.75f } } },
            { "Matrix4x4", new float[][] {
                new float[] { 0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1 },
                new float[] { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -1, 0, 0, 1 } } },
            { "Ray", new float[][] { new float[] { 0.5f, 0.25f, -5f, 0f, 0f, 1f }, new float[] { 0f, 3f, 0f, 0f, -1f, 0f } } },
            { "Bounds", new float[][] { new float[] { 1, 2, 3, 0.5f, 1, 1.5f }, new float[] { 0, 0, 0, 1, 1, 1 } } },
            { "Plane", new float[][] { new float[] { 0, 1, 0, 0.5f }, new float[] { 1, 0, 0, -2 } } },
            { "Keyframe", new float[][] { new float[] { 0.5f, 2, 0.25f, -0.25f }, new float[] { 1, 1, 0, 0 } } },
            { "SoftJointLimit", new float[][] { new float[] { 30, 0.25f, 2, 0.5f }, new float[] { 10, 0, 0, 0 } } },
            { "JointSpring", new float[][] { new float[] { 2, 0.5f, 0.75f }, new float[] { 1, 0.25f, 0.5f } } },
            { "JointLimits", new float[][] { new float[] { -20, 0.25f, 0.5f, 40, 0.75f, 1 }, new float[] { -10, 0, 0, 10, 0, 0 } } },
            { "WheelFrictionCurve", new float[][] { new float[] { 1, 2, 2, 1, 0.5f }, new float[] { 0.5f, 1, 1, 0.5f, 1 } } },
        };

        object Record(Type type, int which)
        {
            object record = Activator.CreateInstance(type);
            float[][] samples;
            if (type == typeof(JointDrive))
            {
                JointDrive drive = new JointDrive();
                drive.mode = which == 0 ? 1 : 2;
                drive.positionSpring = which == 0 ? 3 : 1;
                drive.positionDamper = which == 0 ? 0.5f : 0.25f;
                drive.maximumForce = which == 0 ? 20 : 10;
                return drive;
            }
            if (type == typeof(JointMotor))
            {
                JointMotor motor = new JointMotor();
                motor.targetVelocity = which == 0 ? 90 : 45;
                motor.force = which == 0 ? 10 : 5;
                motor.freeSpin = which == 0;
                return motor;
            }
            if (kRecordSamples.TryGetValue(type.Name, out samples))
            {
                SetFields(record, samples[which]);
                return record;
            }
            // Any other record: its numbers counted up from the sample's own start.
            int n = 1 + which * 10;
            foreach (FieldInfo field in Fields(type))
            {
                if (field.FieldType == typeof(int))
                    field.SetValue(record, n++);
                else if (field.FieldType == typeof(float))
                    field.SetValue(record, 0.25f * n++);
                else if (field.FieldType.IsValueType && !field.FieldType.IsPrimitive)
                    field.SetValue(record, Record(field.FieldType, which));
            }
            return record;
        }

        static List<FieldInfo> Fields(Type type)
        {
            List<FieldInfo> fields = new List<FieldInfo>();
            foreach (FieldInfo field in type.GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance))
                fields.Add(field);
            fields.Sort((x, y) => x.MetadataToken.CompareTo(y.MetadataToken));
            return fields;
        }

        // Fills a boxed record's float fields, nested records' too, in declaration order.
        static void SetFields(object record, float[] values)
        {
            int at = 0;
            Fill(record, values, ref at);
        }

        static void Fill(object record, float[] values, ref int at)
        {
            foreach (FieldInfo field in Fields(record.GetType()))
            {
                if (field.FieldType == typeof(float))
                    field.SetValue(record, values[at++]);
                else if (field.FieldType.IsValueType && !field.FieldType.IsPrimitive && !field.FieldType.IsEnum)
                {
                    object inner = field.GetValue(record);
                    Fill(inner, values, ref at);
                    field.SetValue(record, inner);
                }
            }
        }
    }
}
