using System;
using System.Globalization;
using HalvoEngine;

// Scripts driving animation curves through their internal calls.
public static class AnimationCurveApi
{
    static string Number(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    // "time:value:in:out" of every key, in order.
    public static string Keys(AnimationCurve curve)
    {
        string text = "";
        foreach (Keyframe key in AnimationCurve.INTERNAL_CALL_GetKeys(curve))
            text += (text.Length > 0 ? " " : "") + Number(key.time) + ":" + Number(key.value) + ":" + Number(key.inTangent) + ":" +
                Number(key.outTangent);
        return text;
    }

    public static AnimationCurve Made(float[] numbers)
    {
        Keyframe[] keys = new Keyframe[numbers.Length / 2];
        for (int i = 0; i < keys.Length; ++i)
            keys[i] = new Keyframe(numbers[2 * i], numbers[2 * i + 1]);
        return new AnimationCurve(keys);
    }

    public static AnimationCurve Empty() { return new AnimationCurve(); }

    public static string SetKeys(AnimationCurve curve, float[] numbers)
    {
        Keyframe[] keys = null;
        if (numbers != null)
        {
            keys = new Keyframe[numbers.Length / 2];
            for (int i = 0; i < keys.Length; ++i)
                keys[i] = new Keyframe(numbers[2 * i], numbers[2 * i + 1], i, 10 + i);
        }
        AnimationCurve.INTERNAL_CALL_SetKeys(curve, keys);
        return Keys(curve) + "|" + curve.length;
    }

    public static float Evaluate(AnimationCurve curve, float time) { return curve.Evaluate(time); }

    public static string AddKeys(AnimationCurve curve)
    {
        int smooth = AnimationCurve.INTERNAL_CALL_AddKey(curve, 0.5f, 3f);
        Keyframe key = new Keyframe(2f, 4f, 1f, -1f);
        int plain = AnimationCurve.INTERNAL_CALL_AddKey_Internal(curve, ref key);
        int taken = AnimationCurve.INTERNAL_CALL_AddKey_Internal(curve, ref key);
        return smooth + " " + plain + " " + taken + "|" + Keys(curve);
    }

    public static string Edit(AnimationCurve curve)
    {
        Keyframe moved = new Keyframe(3f, 7f);
        int index = AnimationCurve.INTERNAL_CALL_MoveKey(curve, 0, ref moved);
        Keyframe read;
        AnimationCurve.INTERNAL_CALL_GetKey_Internal(curve, index, out read);
        AnimationCurve.INTERNAL_CALL_SmoothTangents(curve, 1, 1f);
        AnimationCurve.INTERNAL_CALL_RemoveKey(curve, 0);
        return index + " " + Number(read.value) + "|" + Keys(curve);
    }

    // 0 move, 1 remove, 2 get, 3 smooth: what a call with that index raises.
    public static string BadIndex(AnimationCurve curve, int call, int index)
    {
        return CallOutcome.Of(() =>
        {
            Keyframe key = new Keyframe(9f, 9f);
            switch (call)
            {
            case 0: AnimationCurve.INTERNAL_CALL_MoveKey(curve, index, ref key); break;
            case 1: AnimationCurve.INTERNAL_CALL_RemoveKey(curve, index); break;
            case 2: Keyframe read; AnimationCurve.INTERNAL_CALL_GetKey_Internal(curve, index, out read); break;
            case 3: AnimationCurve.INTERNAL_CALL_SmoothTangents(curve, index, 0f); break;
            }
        });
    }

    // The modes read back after setting each of them on both ends.
    public static string WrapModes(AnimationCurve curve, int[] modes)
    {
        string text = "";
        foreach (int mode in modes)
        {
            curve.preWrapMode = mode;
            curve.postWrapMode = mode;
            text += (text.Length > 0 ? " " : "") + curve.preWrapMode + "/" + curve.postWrapMode;
        }
        return text;
    }

    // Releasing twice is allowed; using a released curve raises.
    public static string CleanupTwice(AnimationCurve curve)
    {
        string first = CallOutcome.Of(() => curve.Cleanup());
        string second = CallOutcome.Of(() => curve.Cleanup());
        string use = CallOutcome.Of(() => curve.Evaluate(0f));
        return first + "|" + second + "|" + use;
    }

    public static void InitAgain(AnimationCurve curve, float[] numbers)
    {
        Keyframe[] keys = new Keyframe[numbers.Length / 2];
        for (int i = 0; i < keys.Length; ++i)
            keys[i] = new Keyframe(numbers[2 * i], numbers[2 * i + 1]);
        curve.Init(keys);
    }
}
