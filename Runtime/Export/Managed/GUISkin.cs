using System;
using System.Collections;

namespace HalvoEngine
{
// A skin bundles the font and the styles controls use when given none. Its fields are stored in
// asset files: their order is the stored format.
public partial class GUISkin
{
#pragma warning disable 0649
    Font m_Font;
    // The controls' default styles, in their stored order.
    GUIStyle m_Box;
    GUIStyle m_Button;
    GUIStyle m_Toggle;
    GUIStyle m_Label;
    GUIStyle m_TextField;
    GUIStyle m_TextArea;
    GUIStyle m_Window;
    GUIStyle m_HorizontalSlider;
    GUIStyle m_HorizontalSliderThumb;
    GUIStyle m_VerticalSlider;
    GUIStyle m_VerticalSliderThumb;
    GUIStyle m_HorizontalScrollbar;
    GUIStyle m_HorizontalScrollbarThumb;
    GUIStyle m_HorizontalScrollbarLeftButton;
    GUIStyle m_HorizontalScrollbarRightButton;
    GUIStyle m_VerticalScrollbar;
    GUIStyle m_VerticalScrollbarThumb;
    GUIStyle m_VerticalScrollbarUpButton;
    GUIStyle m_VerticalScrollbarDownButton;
    GUIStyle m_ScrollView;
    // Styles found by name only.
    GUIStyle[] m_CustomStyles = new GUIStyle[1];
    GUISettings m_Settings = new GUISettings();
#pragma warning restore 0649
    [NonSerialized] Hashtable m_Styles;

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
