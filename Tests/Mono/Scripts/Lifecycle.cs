using System;
using System.Collections;
using System.Runtime.CompilerServices;
using HalvoEngine;

// What the behaviour tests' scripts did, in order; the tests take it after each step.
public static class Trace
{
    static System.Text.StringBuilder s_Text = new System.Text.StringBuilder();

    public static void Add(string entry)
    {
        if (s_Text.Length > 0)
            s_Text.Append(' ');
        s_Text.Append(entry);
    }

    public static string Take()
    {
        string text = s_Text.ToString();
        s_Text.Length = 0;
        return text;
    }
}

// Engine services the behaviour tests bind to probes of their own.
public static class BehaviourProbes
{
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetEnabled(MonoBehaviour behaviour, bool enabled);
}

public class TraceAll : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void OnEnable() { Trace.Add("OnEnable"); }
    void OnDisable() { Trace.Add("OnDisable"); }
    void Main() { Trace.Add("Main"); }
    void Start() { Trace.Add("Start"); }
    void Update() { Trace.Add("Update"); }
    void FixedUpdate() { Trace.Add("FixedUpdate"); }
    void LateUpdate() { Trace.Add("LateUpdate"); }
}

public class TraceWithoutEnable : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void Start() { Trace.Add("Start"); }
    void Update() { Trace.Add("Update"); }
}

public class TraceOther : MonoBehaviour
{
    void Awake() { Trace.Add("OtherAwake"); }
    void OnEnable() { Trace.Add("OtherEnable"); }
    void OnDisable() { Trace.Add("OtherDisable"); }
    void Start() { Trace.Add("OtherStart"); }
}

public class DisablesItselfInAwake : MonoBehaviour
{
    void Awake()
    {
        Trace.Add("Awake");
        BehaviourProbes.SetEnabled(this, false);
    }
    void OnEnable() { Trace.Add("OnEnable"); }
    void OnDisable() { Trace.Add("OnDisable"); }
    void Update() { Trace.Add("Update"); }
}

public class OnlyLateUpdate : MonoBehaviour
{
    void LateUpdate() { Trace.Add("LateUpdate"); }
}

public class ThrowsInConstructor : MonoBehaviour
{
    public int idInConstructor;

    public ThrowsInConstructor()
    {
        idInConstructor = GetInstanceID();
        Trace.Add("Constructed");
        throw new InvalidOperationException("constructor fails");
    }

    void Update() { Trace.Add("Update"); }
}

public abstract class AbstractScript : MonoBehaviour
{
    void Update() {}
}

public class TraceScriptable : ScriptableObject
{
    void Awake() { Trace.Add("Awake"); }
    void OnValidate() { Trace.Add("OnValidate"); }
}

public class TraceValidate : MonoBehaviour
{
    void OnValidate() { Trace.Add("OnValidate"); }
}

public class CollisionEnterScript : MonoBehaviour { void OnCollisionEnter(Collision c) {} }
public class CollisionExitScript : MonoBehaviour { void OnCollisionExit() {} }
public class CollisionStayScript : MonoBehaviour { void OnCollisionStay(Collision c) {} }
public class WillRenderScript : MonoBehaviour { void OnWillRenderObject() {} }

// Message methods and what they received.
public class TraceMessages : MonoBehaviour
{
    void OnLevelWasLoaded(int level) { Trace.Add("Level " + level); }
    void OnApplicationPause(bool paused) { Trace.Add("Pause " + paused); }
    void OnJointBreak(float force) { Trace.Add("Break " + force.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
    void OnTriggerEnter(Collider other) { Trace.Add("Trigger " + (other == null ? "null" : "collider")); }
    void OnCollisionEnter(Collision collision) { Trace.Add("Collision " + (collision == null ? "null" : "object")); }
    void OnControllerColliderHit(Collider hit) { Trace.Add("Hit " + (hit == null ? "null" : "collider")); }
    void OnControllerControllerHit(int hit) { Trace.Add("Controller " + hit); }
    IEnumerator OnApplicationQuit()
    {
        Trace.Add("Quit");
        yield return null;
        Trace.Add("QuitResumed");
    }

    void TakesFloat(float value) { Trace.Add("Float " + value.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
    void TakesInt(int value) { Trace.Add("Int " + value); }
    void TakesDouble(double value) { Trace.Add("Double " + value.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
    void TakesLong(long value) { Trace.Add("Long " + value); }
    void TakesString(string value) { Trace.Add("String " + value); }
    void TakesObject(object value) { Trace.Add("Object " + value); }
    void TakesTwo(int a, int b) { Trace.Add("Two"); }
    void TakesNothing() { Trace.Add("Nothing"); }
    int ReturnsNumber() { Trace.Add("Number"); return 7; }
}

// OnLevelWasLoaded carries an int: a float parameter never gets it.
public class LevelAsFloat : MonoBehaviour
{
    void OnLevelWasLoaded(float level) { Trace.Add("Level " + level); }
}
