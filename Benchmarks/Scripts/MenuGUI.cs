using HalvoEngine;

// The menu's GUI without layout: two buttons, as the game's menu draws them.
public static class MenuGUI
{
    public static bool played;

    public static void OnGUI()
    {
        if (GUI.Button(new Rect(60, 300, 200, 50), "Play"))
            played = true;
        if (GUI.Button(new Rect(60, 370, 200, 50), "Help"))
            played = false;
    }
}
