using HalvoEngine;

// The built-in skin's one-line controls at the 22 pixels its pictures are made for (a window at
// the showcase's 44), each three times side by side: without words, with "xxxxx" (ink down to the
// baseline) and with "gjpqy" (ink below it), over a plain backdrop of the probe's own that keeps the
// scene and its touches away. Toolbars, three buttons wide, take a row each.
public class DescenderProbe : MonoBehaviour
{
    static readonly string[] kLabels = {"", "xxxxx", "gjpqy"};

    void OnGUI()
    {
        // In front of every other script's GUI: drawn last, and the first to hear a touch.
        GUI.depth = -100;
        PlainBackdrop.Draw();
        for (int i = 0; i < kLabels.Length; ++i)
        {
            float x = 10 + 100 * i;
            GUI.Button(new Rect(x, 20, 95, 22), kLabels[i]);
            GUI.Toolbar(new Rect(10, 60 + 30 * i, 300, 22), 0, new string[] {kLabels[i], kLabels[i], kLabels[i]});
            GUI.Toggle(new Rect(x, 160, 95, 22), false, kLabels[i]);
            GUI.Label(new Rect(x, 200, 95, 22), kLabels[i]);
            GUI.TextField(new Rect(x, 240, 95, 22), kLabels[i]);
            GUI.Window(10 + i, new Rect(x, 290, 95, 44), Nothing, kLabels[i]);
        }
        Event evt = Event.current;
        if (evt.isMouse)
            evt.Use();
    }

    void Nothing(int id)
    {
    }
}
