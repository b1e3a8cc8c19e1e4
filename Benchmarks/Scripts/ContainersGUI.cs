using HalvoEngine;

// A script's GUI of the containers: a scroll view over 100 labels, and two windows of 10 buttons
// each, the first draggable by its title.
public static class ContainersGUI
{
    static Vector2 s_Scroll = new Vector2(0f, 200f);
    static Rect s_First = new Rect(10, 250, 140, 220);
    static Rect s_Second = new Rect(170, 250, 140, 220);
    static readonly string[] kLabels = MakeLabels();
    static readonly string[] kButtons = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};
    public static int clicks;

    static string[] MakeLabels()
    {
        string[] labels = new string[100];
        for (int i = 0; i < labels.Length; ++i)
            labels[i] = "Object number " + i;
        return labels;
    }

    public static void OnGUI()
    {
        s_Scroll = GUI.BeginScrollView(new Rect(10, 10, 300, 220), s_Scroll, new Rect(0, 0, 280, 100 * 20));
        for (int i = 0; i < kLabels.Length; ++i)
            GUI.Label(new Rect(0, i * 20, 280, 20), kLabels[i]);
        GUI.EndScrollView();
        s_First = GUI.Window(1, s_First, Buttons, "First");
        s_Second = GUI.Window(2, s_Second, Buttons, "Second");
    }

    static void Buttons(int id)
    {
        for (int i = 0; i < kButtons.Length; ++i)
        {
            if (GUI.Button(new Rect(10, 24 + i * 19, 120, 18), kButtons[i]))
                ++clicks;
        }
        if (id == 1)
            GUI.DragWindow(new Rect(0, 0, 140, 20));
    }
}
