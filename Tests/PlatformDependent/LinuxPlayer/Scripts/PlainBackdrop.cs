using HalvoEngine;

// One colour over the whole screen, drawn by probes that compare controls at different places: each
// has the same behind it.
public static class PlainBackdrop
{
    static Texture2D s_Picture;

    public static void Draw()
    {
        if (s_Picture == null)
        {
            Color slate = new Color(0.16f, 0.18f, 0.22f, 1f);
            s_Picture = new Texture2D(2, 2);
            s_Picture.SetPixels(new Color[] {slate, slate, slate, slate});
            s_Picture.Apply();
        }
        GUI.DrawTexture(new Rect(0, 0, Screen.width, Screen.height), s_Picture, ScaleMode.StretchToFill, false);
    }
}
