using System;

namespace HalvoEngine
{
// A skin bundles the font and the styles controls use when given none. Its fields are stored in
// asset files: their order is the stored format.
public partial class GUISkin
{
#pragma warning disable 0649
    Font m_Font;
#pragma warning restore 0649

    static GUISkin s_Current;

    public Font font
    {
        get { return m_Font; }
    }

    internal static GUISkin current
    {
        get { return s_Current; }
    }

    // The skin of the running pass: its font becomes the one text without a font of its own
    // is drawn with.
    public void SetAsCurrent()
    {
        s_Current = this;
        GUIStyle.SetDefaultFont(m_Font);
    }
}
}
