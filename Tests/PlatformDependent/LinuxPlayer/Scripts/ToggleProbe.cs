using HalvoEngine;

// The built-in skin's toggle, off and on, without and with a label, over a backdrop of the
// probe's own that keeps the scene and its touches away.
public class ToggleProbe : MonoBehaviour
{
    void OnGUI()
    {
        // In front of every other script's GUI: drawn last, and the first to hear a touch.
        GUI.depth = -100;
        GUI.DrawTexture(new Rect(0, 0, Screen.width, Screen.height), GUI.skin.box.normal.background, ScaleMode.StretchToFill, false);
        GUI.Toggle(new Rect(60, 100, 120, 22), false, "");
        GUI.Toggle(new Rect(60, 140, 120, 22), true, "");
        GUI.Toggle(new Rect(60, 180, 120, 22), false, "Window");
        GUI.Toggle(new Rect(60, 220, 120, 22), true, "Window");
        Event evt = Event.current;
        if (evt.isMouse)
            evt.Use();
    }
}
