using System;
using System.Globalization;
using HalvoEngine;

// The showcase's GUI panel in the upper third of the screen: a slider setting the main camera's
// field of view, the scene's objects listed in a scroll view, and a window showing the slider's
// value that its title drags about. It logs each new value, scroll position and window place.
public class ShowcasePanel : MonoBehaviour
{
    const float kRowHeight = 22f;
    const float kMinimumFieldOfView = 20f;
    const float kMaximumFieldOfView = 100f;
    const int kWindowID = 0;

    // The panel's own area; the window may be dragged out of it.
    readonly Rect area = new Rect(8, 32, 304, 124);
    readonly Rect slider = new Rect(18, 58, 150, 16);
    readonly Rect list = new Rect(14, 80, 292, 72);
    float fieldOfView = 60f;
    Vector2 scroll;
    Rect window = new Rect(182, 34, 122, 44);
    string[] names = new string[0];

    void Start()
    {
        Camera camera = Camera.primary;
        if (camera != null)
            fieldOfView = camera.fieldOfView;
        // The objects as the scene starts; those made later are not listed.
        HalvoEngine.Object[] objects = FindObjectsOfType(typeof(GameObject));
        names = new string[objects.Length];
        for (int i = 0; i < objects.Length; ++i)
            names[i] = objects[i].name;
        Array.Sort(names, StringComparer.Ordinal);
    }

    // Whether a point of the GUI (origin top left) lies on the panel or its window.
    public bool Covers(Vector2 point)
    {
        return area.Contains(point) || window.Contains(point);
    }

    void OnGUI()
    {
        GUI.Box(area, "");
        GUI.Label(new Rect(14, 34, 160, 22), "Field of view");
        float chosen = GUI.HorizontalSlider(slider, fieldOfView, kMinimumFieldOfView, kMaximumFieldOfView);
        if (chosen != fieldOfView)
        {
            fieldOfView = chosen;
            Camera camera = Camera.primary;
            if (camera != null)
                camera.fieldOfView = fieldOfView;
            Debug.Log("ShowcasePanel: field of view " + Number(fieldOfView));
        }

        Vector2 scrolled = GUI.BeginScrollView(list, scroll, new Rect(0, 0, list.width - 20, names.Length * kRowHeight));
        for (int i = 0; i < names.Length; ++i)
            GUI.Label(new Rect(0, i * kRowHeight, list.width - 20, kRowHeight), names[i]);
        GUI.EndScrollView();
        if (scrolled != scroll)
        {
            scroll = scrolled;
            Debug.Log("ShowcasePanel: list scrolled to " + Number(scroll.x) + ", " + Number(scroll.y));
        }

        Rect moved = GUI.Window(kWindowID, window, ShowValue, "Angle");
        if (moved != window)
        {
            window = moved;
            Debug.Log("ShowcasePanel: window at " + Number(window.x) + ", " + Number(window.y));
        }
    }

    void ShowValue(int id)
    {
        GUI.Label(new Rect(6, 18, window.width - 12, 24), Number(fieldOfView));
        // Dragged by its title.
        GUI.DragWindow(new Rect(0, 0, window.width, 20));
    }

    // The log reads the same whatever the machine's language.
    static string Number(float value)
    {
        return value.ToString("0.#", CultureInfo.InvariantCulture);
    }
}
