using System.Reflection;
using HalvoEngine;

// Asks the window layer to focus a window in its first pass, then says what became of the request
// by the time a mouse press reaches it: the window layer sees every press before the scripts and
// spends the request there.
public class WindowFocusProbe : MonoBehaviour
{
    const int Window = 5;
    bool requested;

    void OnGUI()
    {
        if (!requested)
        {
            GUI.FocusWindow(Window);
            requested = true;
            Debug.Log("WindowFocusProbe: asked for window " + PendingFocus());
        }
        if (Event.current.type == EventType.MouseDown)
            Debug.Log("WindowFocusProbe: at the press the request is " + PendingFocus());
    }

    // The layer keeps the request to itself; the probe reads it all the same.
    static int PendingFocus()
    {
        FieldInfo field = typeof(GUI).GetField("s_WindowToFocus", BindingFlags.NonPublic | BindingFlags.Static);
        return field != null ? (int)field.GetValue(null) : -100;
    }
}
