using System;

namespace HalvoEngine
{
// How a skin's text fields select and show their cursor; stored with the skin.
[Serializable]
[SerializePrivateVariables]
public sealed partial class GUISettings
{
    bool m_DoubleClickSelectsWord = true;
    bool m_TripleClickSelectsLine = true;
    Color m_CursorColor = new Color(1f, 1f, 1f, 1f);
    // Seconds per flash; below 0 the platform's.
    float m_CursorFlashSpeed = -1f;
    Color m_SelectionColor = new Color(0.5f, 0.5f, 1f, 1f);

    // What a pass without a skin goes by: the settings a new skin starts with.
    static readonly GUISettings s_WithoutSkin = new GUISettings();

    // The running pass's skin's settings, or those of a new skin when the pass has none.
    internal static GUISettings current
    {
        get
        {
            GUISkin skin = GUI.skin;
            GUISettings settings = skin == null ? null : skin.settings;
            return settings ?? s_WithoutSkin;
        }
    }

    public bool selectWordOnDoubleClick { get { return m_DoubleClickSelectsWord; } }
    public bool selectLineOnTripleClick { get { return m_TripleClickSelectsLine; } }
    public Color cursorColor { get { return m_CursorColor; } }
    public Color selectionColor { get { return m_SelectionColor; } }

    // 0 keeps the cursor shown.
    public float cursorBlinkPeriod
    {
        get { return m_CursorFlashSpeed >= 0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
    }
}
}
