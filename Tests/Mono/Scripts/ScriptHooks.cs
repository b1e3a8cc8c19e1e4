using System;
using System.Runtime.InteropServices;
using HalvoEngine;

// Scripts taking part in rendering and the GUI through their hook methods.
public class RendersObject : MonoBehaviour
{
    void Start() { Trace.Add("Start"); }
    void OnRenderObject(int queue) { Trace.Add("Render" + queue); }
    void OnPreCullObject() { Trace.Add("PreCull"); }
    void PreRender() { Trace.Add("PreRender"); }
    void PostRender() { Trace.Add("PostRender"); }
}

public class RendersBeforeQueues : MonoBehaviour
{
    [RenderBeforeQueues(1000, 3000)]
    void OnRenderObject(int queue) { Trace.Add("Render" + queue); }
}

public class RendersWithoutQueue : MonoBehaviour
{
    void OnRenderObject() { Trace.Add("Render"); }
}

public class PreCullsOnly : MonoBehaviour
{
    void OnPreCullObject() { Trace.Add("PreCull"); }
}

public class FiltersImage : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Trace.Add("Image " + (source != null ? "source" : "null") + " " + (destination != null ? "destination" : "null"));
    }
}

// The managed event's shape: the native event record (104 bytes) right after the object header.
[StructLayout(LayoutKind.Sequential)]
public sealed class RecordedEvent
{
    public int type;
    public float x, y, deltaX, deltaY;
    public int f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23;
    public IntPtr commandName;
}

// Stands in for the managed GUI's pass brackets and records how it is called.
public static class RecordingGUIUtility
{
    public static RecordedEvent current;
    public static bool claimExceptions;

    public static void BeginGUI(RecordedEvent e, int skin, int instanceID, bool layout)
    {
        current = e;
        Trace.Add("Begin" + e.type + " skin" + skin + " " + (instanceID != 0 ? "id" : "noid") + " " + layout);
    }

    public static void EndGUI(bool layout, bool endWindows)
    {
        Trace.Add("End " + layout + " " + endWindows);
    }

    public static bool EndGUIFromException(Exception exception)
    {
        Trace.Add("EndFromException " + exception.Message);
        return claimExceptions;
    }
}

public class GUIScript : MonoBehaviour
{
    // 0 reads the event, 1 uses it, 2 throws.
    public int mode;

    void Start() { Trace.Add("Start"); }

    // The command name the previous event's record pointed at.
    static IntPtr lastCommandName;

    void OnGUI()
    {
        Trace.Add("OnGUI" + RecordingGUIUtility.current.type);
        IntPtr name = RecordingGUIUtility.current.commandName;
        if (name != IntPtr.Zero)
        {
            Trace.Add("Command " + Marshal.PtrToStringAnsi(name) + (name == lastCommandName ? " as before" : " anew"));
            lastCommandName = name;
        }
        if (mode == 1)
            RecordingGUIUtility.current.type = 12;
        if (mode == 2)
            throw new InvalidOperationException("gui failed");
    }

    void OnGUIWithParameter(int value) {}
}

// Filters and draws a GUI, but takes itself out again in OnEnable.
public class DisablesItselfInOnEnable : MonoBehaviour
{
    void OnEnable() { BehaviourProbes.SetEnabled(this, false); }
    void OnRenderImage(RenderTexture source, RenderTexture destination) {}
    void OnGUI() {}
}
