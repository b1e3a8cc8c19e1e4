using System;
using System.Collections;
using HalvoEngine;

// An enumerator whose members are only reachable through the interface.
public class HiddenEnumerator : IEnumerator
{
    bool IEnumerator.MoveNext() { return false; }
    object IEnumerator.Current { get { return null; } }
    void IEnumerator.Reset() {}
}

public class CoroutineScript : MonoBehaviour
{
    // What Update starts once, by method name; empty for nothing.
    public string startInUpdate = "";
    public Coroutine kept;
    public Coroutine running;
    public Coroutine waited;
    public WWW request;

    void Update()
    {
        Trace.Add("Update");
        if (startInUpdate != "")
        {
            string name = startInUpdate;
            startInUpdate = "";
            INTERNAL_CALL_StartCoroutine(this, name, null);
        }
    }
    void LateUpdate() { Trace.Add("Late"); }
    void FixedUpdate() { Trace.Add("Fixed"); }

    IEnumerator YieldsNull() { Trace.Add("N0"); yield return null; Trace.Add("N1"); yield return null; Trace.Add("N2"); }
    IEnumerator WaitsZeroSeconds() { Trace.Add("Z0"); yield return new WaitForSeconds(0); Trace.Add("Z1"); }
    IEnumerator WaitsSeconds() { Trace.Add("S0"); yield return new WaitForSeconds(0.05f); Trace.Add("S1"); }
    IEnumerator WaitsFixedStep() { Trace.Add("F0"); yield return new WaitForFixedUpdate(); Trace.Add("F1"); }
    IEnumerator WaitsEndOfFrame() { Trace.Add("E0"); yield return new WaitForEndOfFrame(); Trace.Add("E1"); }
    IEnumerator YieldsSomethingElse() { Trace.Add("Y0"); yield return 5; Trace.Add("Y1"); }
    IEnumerator EndsAtOnce() { Trace.Add("Once"); yield break; }
    IEnumerator Inner() { Trace.Add("I0"); yield return null; Trace.Add("I1"); }
    IEnumerator Outer() { Trace.Add("O0"); yield return StartCoroutine_Auto(Inner()); Trace.Add("O1"); }
    IEnumerator Throws() { Trace.Add("T0"); yield return null; throw new InvalidOperationException("step fails"); }
    IEnumerator StopsAll() { Trace.Add("X0"); INTERNAL_CALL_StopAllCoroutines(this); yield return null; Trace.Add("X1"); }
    IEnumerator WaitsWeb() { Trace.Add("Web0"); yield return request; Trace.Add("Web1"); }
    IEnumerator Waiter(string name) { Trace.Add(name + "0"); yield return waited; Trace.Add(name + "1"); }
    IEnumerator ReturnsHidden() { return new HiddenEnumerator(); }
    IEnumerable DeclaredEnumerable() { Trace.Add("Enumerable"); yield return null; }
    int NotACoroutine(int value) { Trace.Add("Plain " + value); return value; }

    void KeepFinished() { kept = StartCoroutine_Auto(EndsAtOnceKept()); }
    IEnumerator EndsAtOnceKept() { Trace.Add("K0"); yield return null; Trace.Add("K1"); }
    IEnumerator EveryEndOfFrame() { while (true) yield return new WaitForEndOfFrame(); }
    void KeepEndOfFrame() { kept = StartCoroutine_Auto(WaitsEndOfFrame()); }
    void KeepRunning() { running = StartCoroutine_Auto(EveryEndOfFrame()); }
    void DropKept() { kept = null; }
    void ReleaseKept() { kept.ReleaseCoroutine(); }
    void WaitForKept()
    {
        waited = kept;
        StartCoroutine_Auto(Waiter("W"));
    }
    void StartTwoWaiters()
    {
        waited = StartCoroutine_Auto(Inner());
        StartCoroutine_Auto(Waiter("A"));
        StartCoroutine_Auto(Waiter("B"));
    }
    void StartHidden() { StartCoroutine_Auto(new HiddenEnumerator()); }
}
