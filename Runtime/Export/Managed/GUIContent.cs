using System;
using System.Runtime.InteropServices;

namespace HalvoEngine
{
// What a control shows: a text, an image and a tooltip.
[Serializable]
[StructLayout(LayoutKind.Sequential)]
public partial class GUIContent
{
    internal string m_Text;
    internal Texture m_Image;
    internal string m_Tooltip;

    // The content shared by controls that show nothing.
    public static GUIContent emptyContent = new GUIContent("");
    // Shared by every control call; the string and texture overloads write one field into the
    // matching temporary and hand it on, so nothing is allocated per call.
    static GUIContent s_Text = new GUIContent();
    static GUIContent s_Image = new GUIContent();
    static GUIContent s_TextImage = new GUIContent();

    public GUIContent()
    {
        m_Text = "";
        m_Tooltip = "";
    }

    public GUIContent(string text)
    {
        m_Text = text;
        m_Tooltip = "";
    }

    public GUIContent(Texture image)
    {
        m_Text = "";
        m_Image = image;
        m_Tooltip = "";
    }

    public string text { get { return m_Text; } set { m_Text = value; } }
    public Texture image { get { return m_Image; } set { m_Image = value; } }
    public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

    // The other fields of the temporary keep what they held: callers must not keep the result.
    public static GUIContent Temp(string text)
    {
        s_Text.m_Text = text;
        return s_Text;
    }

    public static GUIContent Temp(Texture image)
    {
        s_Image.m_Image = image;
        return s_Image;
    }

    public static GUIContent Temp(string text, Texture image)
    {
        s_TextImage.m_Text = text;
        s_TextImage.m_Image = image;
        return s_TextImage;
    }

    public static GUIContent[] Temp(string[] texts)
    {
        GUIContent[] contents = new GUIContent[texts.Length];
        for (int i = 0; i < texts.Length; ++i)
            contents[i] = new GUIContent(texts[i]);
        return contents;
    }

    public static GUIContent[] Temp(Texture[] images)
    {
        GUIContent[] contents = new GUIContent[images.Length];
        for (int i = 0; i < images.Length; ++i)
            contents[i] = new GUIContent(images[i]);
        return contents;
    }

    // The control-ID hint of a control showing this content: the same text asks for the same ID.
    public int ControlHint()
    {
        if (m_Text == null || m_Text == "")
            return 0;
        return 37 * m_Text.GetHashCode();
    }
}
}
