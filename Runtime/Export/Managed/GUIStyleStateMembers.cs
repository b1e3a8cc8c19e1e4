using System;

namespace HalvoEngine
{
// A change to a state or an offset that a style owns re-sends the whole style.
[Serializable]
[SerializePrivateVariables]
public sealed partial class GUIStyleState
{
    public GUIStyleState()
    {
        m_TextColor = new Color(0f, 0f, 0f, 1f);
    }

    public Texture2D background
    {
        get { return m_Background; }
        set
        {
            m_Background = value;
            if (m_SourceStyle != null)
                m_SourceStyle.ApplySettings();
        }
    }

    public Color textColor
    {
        get { return m_TextColor; }
        set
        {
            m_TextColor = value;
            if (m_SourceStyle != null)
                m_SourceStyle.ApplySettings();
        }
    }
}

[Serializable]
[SerializePrivateVariables]
public sealed partial class RectOffset
{
    public RectOffset() {}

    public RectOffset(int left, int right, int top, int bottom)
    {
        m_Left = left;
        m_Right = right;
        m_Top = top;
        m_Bottom = bottom;
    }

    public int left { get { return m_Left; } set { m_Left = value; Reapply(); } }
    public int right { get { return m_Right; } set { m_Right = value; Reapply(); } }
    public int top { get { return m_Top; } set { m_Top = value; Reapply(); } }
    public int bottom { get { return m_Bottom; } set { m_Bottom = value; Reapply(); } }
    public int horizontal { get { return m_Left + m_Right; } }
    public int vertical { get { return m_Top + m_Bottom; } }

    void Reapply()
    {
        if (m_SourceStyle != null)
            m_SourceStyle.ApplySettings();
    }
}
}
