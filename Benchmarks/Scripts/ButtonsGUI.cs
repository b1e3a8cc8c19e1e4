using System.Reflection;
using HalvoEngine;

// A window holding a scroll view of labelled buttons, as many as the benchmark asks for, drawn
// with a style of the made-up font and a button picture the benchmark hands over: what a GUI
// costs a control as the controls grow many.
public static class ButtonsGUI
{
    public static int count = 100;
    public static Font font;
    public static Texture2D picture;
    public static int clicks;
    static GUIStyle s_Style;
    static string[] s_Labels = new string[0];
    static Vector2 s_Scroll;
    static Rect s_Window = new Rect(10, 10, 300, 460);

    public static void OnGUI()
    {
        if (s_Style == null)
        {
            s_Style = new GUIStyle();
            const BindingFlags fields = BindingFlags.Instance | BindingFlags.NonPublic;
            typeof(GUIStyle).GetField("m_Font", fields).SetValue(s_Style, font);
            typeof(GUIStyle).GetField("m_Alignment", fields).SetValue(s_Style, TextAnchor.MiddleCenter);
            s_Style.border.left = s_Style.border.right = s_Style.border.top = s_Style.border.bottom = 5;
            s_Style.normal.background = picture;
        }
        if (s_Labels.Length != count)
        {
            s_Labels = new string[count];
            for (int i = 0; i < count; ++i)
                s_Labels[i] = "Button " + i;
        }
        s_Window = GUI.Window(1, s_Window, Buttons, "Buttons");
    }

    static void Buttons(int id)
    {
        s_Scroll = GUI.BeginScrollView(new Rect(10, 24, 280, 426), s_Scroll, new Rect(0, 0, 260, s_Labels.Length * 20));
        for (int i = 0; i < s_Labels.Length; ++i)
        {
            if (GUI.Button(new Rect(0, i * 20, 260, 18), s_Labels[i], s_Style))
                ++clicks;
        }
        GUI.EndScrollView();
    }
}
