using System.Globalization;
using HalvoEngine;

// A scroll view of twenty rows and two overlapping windows over a backdrop of the probe's own,
// drawn over the menu, whose GUI takes no part in the layout and so is drawn first. It logs the
// presses each window takes, its buttons' clicks, where the list scrolls to and where window A is
// dragged.
public class GUIContainersProbe : MonoBehaviour
{
    Vector2 scroll;
    Rect first = new Rect(20, 230, 170, 120);
    Rect second = new Rect(130, 290, 170, 120);

    void OnGUI()
    {
        GUI.DrawTexture(new Rect(0, 0, Screen.width, Screen.height), GUI.skin.box.normal.background, ScaleMode.StretchToFill, false);
        Vector2 scrolled = GUI.BeginScrollView(new Rect(20, 40, 280, 160), scroll, new Rect(0, 0, 256, 20 * 24));
        for (int i = 0; i < 20; ++i)
            GUI.Label(new Rect(0, i * 24, 256, 24), "Row " + (i + 1));
        GUI.EndScrollView();
        if (scrolled != scroll)
        {
            scroll = scrolled;
            Debug.Log("GUIContainersProbe: list scrolled to " + Number(scroll.x) + ", " + Number(scroll.y));
        }
        Rect moved = GUI.Window(1, first, Contents, "Window A");
        if (moved != first)
        {
            first = moved;
            Debug.Log("GUIContainersProbe: window A at " + Number(first.x) + ", " + Number(first.y));
        }
        second = GUI.Window(2, second, Contents, "Window B");
    }

    void Contents(int id)
    {
        if (Event.current.type == EventType.MouseDown)
            Debug.Log("GUIContainersProbe: window " + id + " pressed");
        if (GUI.Button(new Rect(10, 30, 150, 40), "Button " + id))
            Debug.Log("GUIContainersProbe: button " + id + " clicked");
        if (id == 1)
            GUI.DragWindow(new Rect(0, 0, 170, 20));
    }

    static string Number(float value)
    {
        return value.ToString("0.#", CultureInfo.InvariantCulture);
    }
}
