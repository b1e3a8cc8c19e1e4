using System;
using System.Globalization;
using HalvoEngine;

// The showcase's GUI panel in the upper third of the screen: a slider setting the main camera's
// field of view, the scene's objects listed in a scroll view, and a window showing the slider's
// value that its title drags about; and below the pitch's middle a form: a toggle showing or
// hiding the window, a toolbar choosing the pitch's tint, a name field and a password field, typed
// into from the keyboard once tapped. It logs each new value, scroll position, window place, name
// and tint; never the password.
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
    readonly Rect form = new Rect(8, 336, 304, 62);
    readonly Rect windowToggle = new Rect(14, 342, 94, 22);
    readonly Rect tintBar = new Rect(114, 342, 192, 22);
    readonly Rect nameField = new Rect(14, 370, 144, 22);
    readonly Rect passwordField = new Rect(164, 370, 142, 22);
    readonly string[] tintNames = {"Grass", "Gold", "Sky"};
    readonly Color[] tints = {new Color(1f, 1f, 1f, 1f), new Color(1f, 0.85f, 0.45f, 1f), new Color(0.6f, 0.8f, 1f, 1f)};
    // A field keeps no scroll offset, so it takes no more characters than it shows: seven of the
    // font's widest, "W" at 18 pixels, leave the cursor after them inside the name field's 138
    // pixels of text. The password field shows 16 of its 8-pixel stars.
    const int kNameLength = 7;
    const int kPasswordLength = 16;
    float fieldOfView = 60f;
    bool windowShown = true;
    int tint;
    string playerName = "";
    string password = "";
    Material pitchMaterial;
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
        foreach (HalvoEngine.Object found in objects)
        {
            GameObject pitch = found as GameObject;
            Renderer look = pitch != null && pitch.name == "Pitch" ? pitch.renderer : null;
            // Its own copy of the material: the tint stays in this scene.
            if (look != null)
                pitchMaterial = look.material;
        }
    }

    // Whether a point of the GUI (origin top left) lies on the panel or its window.
    public bool Covers(Vector2 point)
    {
        return area.Contains(point) || form.Contains(point) || (windowShown && window.Contains(point));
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

        if (windowShown)
        {
            Rect moved = GUI.Window(kWindowID, window, ShowValue, "Angle");
            if (moved != window)
            {
                window = moved;
                Debug.Log("ShowcasePanel: window at " + Number(window.x) + ", " + Number(window.y));
            }
        }
        ShowForm();
    }

    void ShowForm()
    {
        GUI.Box(form, "");
        bool shown = GUI.Toggle(windowToggle, windowShown, "Window");
        if (shown != windowShown)
        {
            windowShown = shown;
            Debug.Log("ShowcasePanel: window " + (windowShown ? "shown" : "hidden"));
        }
        int chosen = GUI.Toolbar(tintBar, tint, tintNames);
        if (chosen != tint)
        {
            tint = chosen;
            if (pitchMaterial != null)
                pitchMaterial.SetColor("_Color", tints[tint]);
            Debug.Log("ShowcasePanel: tint " + tintNames[tint]);
        }
        string typed = GUI.TextField(nameField, playerName, kNameLength);
        if (typed != playerName)
        {
            playerName = typed;
            Debug.Log("ShowcasePanel: name " + playerName);
        }
        password = GUI.MaskedTextField(passwordField, password, '*', kPasswordLength);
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
