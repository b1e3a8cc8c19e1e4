using System;
using System.Collections;
using System.Globalization;
using HalvoEngine;

#pragma warning disable 0649

// Scripts that hear clip events, and scripts whose fields clips animate.
public class HearsBeats : MonoBehaviour
{
    // The last event heard, kept beyond its callback.
    public static AnimationEvent s_Kept;

    void Beat(AnimationEvent heard)
    {
        s_Kept = heard;
        AnimationState state = heard.animationState;
        Trace.Add("Beat(" + heard.time.ToString(CultureInfo.InvariantCulture) + "," + heard.functionName + "," + heard.data + "," +
            (state == null ? "null" : state.name) + ")");
        Trace.Add("set:" + CallOutcome.Of(() => heard.data = "changed"));
    }

    IEnumerator Roll(AnimationEvent heard)
    {
        Trace.Add("Roll.start");
        yield return null;
        Trace.Add("Roll.resumed");
    }

    // What touching the kept event does once its callback has ended.
    public static string UseKept()
    {
        return CallOutcome.Of(() => Trace.Add("kept:" + s_Kept.time)) + "|" + CallOutcome.Of(() => s_Kept.time = 1f);
    }
}

// Hears the same event without taking it.
public class AlsoHearsBeats : MonoBehaviour
{
    void Beat() { Trace.Add("Also.Beat"); }
}

[Serializable]
public class AnimatedInner
{
    public float inner;
}

public class AnimatedFields : MonoBehaviour
{
    public float speed;
    public int count;
    public bool lit;
    public AnimatedInner nested = new AnimatedInner();
    float hidden;

    public string Describe()
    {
        return "speed=" + speed.ToString(CultureInfo.InvariantCulture) + " count=" + count + " lit=" + lit + " inner=" +
            nested.inner.ToString(CultureInfo.InvariantCulture) + " hidden=" + hidden.ToString(CultureInfo.InvariantCulture);
    }

    public static string Of(AnimatedFields fields) { return fields.Describe(); }
}

// Derives its animated fields.
public class AnimatedFieldsChild : AnimatedFields
{
    public float own;
}

// Once armed, destroys the animation component at once the next time it is switched on.
public class DestroysAnimationWhenEnabled : MonoBehaviour
{
    static bool s_Armed;

    public static void Arm() { s_Armed = true; }

    void OnEnable()
    {
        if (!s_Armed)
            return;
        s_Armed = false;
        Trace.Add("OnEnable");
        HalvoEngine.Object.INTERNAL_CALL_DestroyImmediate(Component.INTERNAL_CALL_GetComponent(this, typeof(Animation)), false);
    }
}
