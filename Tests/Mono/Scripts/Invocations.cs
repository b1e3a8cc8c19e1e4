using System;
using System.Collections;
using HalvoEngine;

// Methods the engine calls through its checked invocation; each records how it was called.
public class Invocations : MonoBehaviour
{
    public static string lastCall = "";
    public static bool throughConverter;

    static void Record(string call)
    {
        lastCall = call;
        throughConverter = new System.Diagnostics.StackTrace().ToString().IndexOf("SetupCoroutine", StringComparison.Ordinal) >= 0;
    }

    public static void Reset()
    {
        lastCall = "";
        throughConverter = false;
    }

    void NoArguments() { Record("NoArguments"); }
    void TakesInt(int value) { Record("TakesInt " + value); }
    void TakesLong(long value) { Record("TakesLong " + value); }
    void TakesFloat(float value) { Record("TakesFloat " + value); }
    void TakesBool(bool value) { Record("TakesBool " + value); }
    void TakesVector(Vector3 value) { Record("TakesVector " + value.x + " " + value.y + " " + value.z); }
    // The twin passed may stand for no engine object: what matters is which object arrived.
    void TakesComponent(Component value) { Record("TakesComponent " + (ReferenceEquals(value, null) ? "null" : value.GetType().Name)); }
    void TakesString(string value) { Record("TakesString " + value); }
    void TakesObject(object value) { Record("TakesObject " + (value == null ? "null" : value.ToString())); }
    void TakesTwo(int a, int b) { Record("TakesTwo"); }
    int ReturnsInt(int value) { Record("ReturnsInt"); return value * 2; }
    static void StaticTakesInt(int value) { Record("StaticTakesInt " + value); }
    static void StaticTakesLong(long value) { Record("StaticTakesLong " + value); }
    static string StaticNoArguments() { Record("StaticNoArguments"); return "static result"; }

    void ThrowsOnLong(long value)
    {
        throw new InvalidOperationException("thrown through the converter"); // the line of the converted throw
    }

    void Throws()
    {
        throw new InvalidOperationException("thrown on purpose"); // the line of the throw
    }

    static void StaticThrows(int depth)
    {
        if (depth > 0)
            StaticThrows(depth - 1);
        else
            throw new ArgumentException("deep\nsecond line"); // the line of the deep throw
    }

    IEnumerator Counting()
    {
        yield return null;
    }
}

// The derived class of an invocation target, to find methods through its base.
public class DerivedInvocations : Invocations
{
}
