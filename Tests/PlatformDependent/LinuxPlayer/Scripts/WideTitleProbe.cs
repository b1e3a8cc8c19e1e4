using HalvoEngine;

// Windows of 80 x 44, each between two text areas that stand 4 pixels off its sides, over the
// probe's plain backdrop, in four rows: titled "Jiggly gauge title", about 70 pixels wider than
// the window and with tails below the baseline; untitled; titled "xxxxx", whose ink ends on the
// baseline; and the wide title again in a style of the probe's own, the skin's window picture
// reaching 4 pixels past the window's sides.
public class WideTitleProbe : MonoBehaviour
{
    const string kWideTitle = "Jiggly gauge title";
    static readonly string[] kTitles = {kWideTitle, "", "xxxxx"};
    GUIStyle overflowing;

    void OnGUI()
    {
        // In front of every other script's GUI: drawn last, and the first to hear a touch.
        GUI.depth = -100;
        PlainBackdrop.Draw();
        for (int i = 0; i <= kTitles.Length; ++i)
        {
            float top = 40 + 80 * i;
            GUI.TextArea(new Rect(20, top, 96, 44), "Typing");
            Rect window = new Rect(120, top, 80, 44);
            if (i < kTitles.Length)
                GUI.Window(20 + i, window, Nothing, kTitles[i]);
            else
                GUI.Window(20 + i, window, Nothing, kWideTitle, Overflowing());
            GUI.TextArea(new Rect(204, top, 96, 44), "Typing");
        }
        Event evt = Event.current;
        if (evt.isMouse)
            evt.Use();
    }

    GUIStyle Overflowing()
    {
        if (overflowing == null)
        {
            GUIStyle window = GUI.skin.window;
            overflowing = new GUIStyle();
            overflowing.normal.background = window.normal.background;
            overflowing.normal.textColor = window.normal.textColor;
            overflowing.border.left = window.border.left;
            overflowing.border.right = window.border.right;
            overflowing.border.top = window.border.top;
            overflowing.border.bottom = window.border.bottom;
            overflowing.overflow.left = 4;
            overflowing.overflow.right = 4;
        }
        return overflowing;
    }

    void Nothing(int id)
    {
    }
}
