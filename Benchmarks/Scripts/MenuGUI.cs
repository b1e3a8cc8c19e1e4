using HalvoEngine;

// The menu's GUI without layout: its background picture and two buttons, as the game's menu
// draws them.
public static class MenuGUI
{
    public static bool played;
    public static Texture background;

    public static void OnGUI()
    {
        GUI.DrawTexture(new Rect(0, 0, 320, 480), background);
        if (GUI.Button(new Rect(60, 300, 200, 50), "Play"))
            played = true;
        if (GUI.Button(new Rect(60, 370, 200, 50), "Help"))
            played = false;
    }
}
