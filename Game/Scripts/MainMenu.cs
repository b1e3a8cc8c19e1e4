using HalvoEngine;

// The menu: the title page with the play and help buttons, and the help page with its back
// button, over one background, in the 320 by 480 points of the portrait screen.
public class MainMenu : MonoBehaviour
{
    public Texture background;
    // All three buttons share it.
    public GUIStyle buttonStyle;
    public GUIStyle helpStyle;
    // 0 the title page, 1 the help page.
    public int page = 0;

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    // Everything is placed by hand: no layout event before each GUI event.
    void Start()
    {
        useGUILayout = false;
    }

    void OnGUI()
    {
        if (background)
            GUI.DrawTexture(new Rect(0, 0, 320, 480), background);
        if (page == 0)
        {
            // Two buttons 10 points apart, centred on the screen's middle line. The help button is
            // still drawn in the pass that asked for the match: the level only changes next frame.
            if (GUI.Button(new Rect(37, 150, 118, 64), GameTexts.PlayButton, buttonStyle))
                Application.LoadLevel(2);
            if (GUI.Button(new Rect(165, 150, 118, 64), GameTexts.HelpButton, buttonStyle))
                page = 1;
        }
        else if (page == 1)
        {
            // A rectangle of no size: the style centres the text on the point.
            GUI.Label(new Rect(160, 175, 0, 0), GameTexts.HelpText, helpStyle);
            if (GUI.Button(new Rect(170, 270, 118, 64), GameTexts.BackButton, buttonStyle))
                page = 0;
        }
    }
}
