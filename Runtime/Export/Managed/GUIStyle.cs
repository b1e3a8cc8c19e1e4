using System;
using System.Runtime.InteropServices;

namespace HalvoEngine
{
public enum TextAnchor
{
    UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
    MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
    LowerLeft = 6, LowerCenter = 7, LowerRight = 8
}

public enum TextClipping
{
    Overflow = 0,
    Clip = 1
}

public enum ImagePosition
{
    ImageLeft = 0,
    ImageAbove = 1,
    ImageOnly = 2,
    TextOnly = 3
}

// The managed twin of a native style record: it keeps every setting, sends them all to the
// record whenever one changes, and draws and measures through the record.
[Serializable]
[SerializePrivateVariables]
[StructLayout(LayoutKind.Sequential)]
public sealed partial class GUIStyle
{
    // The native record; first, where the engine reads it.
    [NonSerialized] internal IntPtr m_Ptr;
    string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Padding, m_Margin, m_Overflow;
    Font m_Font;
    int m_ImagePosition;
    TextAnchor m_Alignment;
    bool m_WordWrap;
    TextClipping m_Clipping = TextClipping.Clip;
    Vector2 m_ContentOffset;
    float m_FixedWidth;
    float m_FixedHeight;
    bool m_StretchWidth = true;
    bool m_StretchHeight;

    public static bool showKeyboardFocus = true;
    static GUIStyle s_PlainStyle = new GUIStyle();
    // The style of groups and windows that draw no background: compared against, never drawn.
    static GUIStyle s_None = new GUIStyle();

    // The record gets the settings on the first ApplySettings, not here.
    public GUIStyle()
    {
        m_Normal = new GUIStyleState();
        m_Hover = new GUIStyleState();
        m_Active = new GUIStyleState();
        m_Focused = new GUIStyleState();
        m_OnNormal = new GUIStyleState();
        m_OnHover = new GUIStyleState();
        m_OnActive = new GUIStyleState();
        m_OnFocused = new GUIStyleState();
        m_Border = new RectOffset();
        m_Padding = new RectOffset();
        m_Margin = new RectOffset();
        m_Overflow = new RectOffset();
        INTERNAL_CALL_Init(this);
        Adopt();
    }

    ~GUIStyle()
    {
        INTERNAL_CALL_Cleanup(this);
    }

    void Adopt()
    {
        GUIStyleState[] states = {m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused};
        foreach (GUIStyleState state in states)
            state.m_SourceStyle = this;
        RectOffset[] offsets = {m_Border, m_Padding, m_Margin, m_Overflow};
        foreach (RectOffset offset in offsets)
            offset.m_SourceStyle = this;
    }

    // Called by name once a skin's stored style is read: the record takes the read settings, and
    // the states and offsets read with it answer to this style.
    void Apply()
    {
        if (m_Normal == null) m_Normal = new GUIStyleState();
        if (m_Hover == null) m_Hover = new GUIStyleState();
        if (m_Active == null) m_Active = new GUIStyleState();
        if (m_Focused == null) m_Focused = new GUIStyleState();
        if (m_OnNormal == null) m_OnNormal = new GUIStyleState();
        if (m_OnHover == null) m_OnHover = new GUIStyleState();
        if (m_OnActive == null) m_OnActive = new GUIStyleState();
        if (m_OnFocused == null) m_OnFocused = new GUIStyleState();
        if (m_Border == null) m_Border = new RectOffset();
        if (m_Padding == null) m_Padding = new RectOffset();
        if (m_Margin == null) m_Margin = new RectOffset();
        if (m_Overflow == null) m_Overflow = new RectOffset();
        Adopt();
        ApplySettings();
    }

    public string name { get { return m_Name; } set { m_Name = value; } }
    public GUIStyleState normal { get { return m_Normal; } }
    public GUIStyleState hover { get { return m_Hover; } }
    public GUIStyleState active { get { return m_Active; } }
    public GUIStyleState focused { get { return m_Focused; } }
    public GUIStyleState onNormal { get { return m_OnNormal; } }
    public GUIStyleState onHover { get { return m_OnHover; } }
    public GUIStyleState onActive { get { return m_OnActive; } }
    public GUIStyleState onFocused { get { return m_OnFocused; } }
    public RectOffset border { get { return m_Border; } }
    public RectOffset padding { get { return m_Padding; } }
    public RectOffset margin { get { return m_Margin; } }
    public RectOffset overflow { get { return m_Overflow; } }
    public Font font { get { return m_Font; } }
    public float fixedWidth { get { return m_FixedWidth; } }
    public float fixedHeight { get { return m_FixedHeight; } }
    public TextClipping clipping { get { return m_Clipping; } }

    public bool stretchWidth
    {
        get { return m_StretchWidth; }
        set { m_StretchWidth = value; ApplySettings(); }
    }

    public bool stretchHeight
    {
        get { return m_StretchHeight; }
        set { m_StretchHeight = value; ApplySettings(); }
    }

    public static GUIStyle plainStyle { get { return s_PlainStyle; } }
    public static GUIStyle none { get { return s_None; } }

    public float textLineHeight { get { return Mathf.Round(INTERNAL_CALL_Internal_GetLineHeight(m_Ptr)); } }

    // Sends every setting to the native record at once.
    public void ApplySettings()
    {
        INTERNAL_CALL_Internal_ApplyToCache(m_Ptr, m_Font, m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive,
                                            m_OnFocused, m_Border, m_Padding, m_Margin, m_Overflow, m_WordWrap, (int)m_Alignment,
                                            (int)m_Clipping, ref m_ContentOffset, m_ImagePosition, m_FixedWidth, m_FixedHeight);
    }

    public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        INTERNAL_CALL_Internal_Draw(m_Ptr, ref position, null, null, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        INTERNAL_CALL_Internal_Draw(m_Ptr, ref position, content.m_Text, content.m_Image, isHover, isActive, on, hasKeyboardFocus);
    }

    public void Draw(Rect position, GUIContent content, int controlID)
    {
        Draw(position, content, controlID, false);
    }

    // The look follows the control: hover only while no other control holds the pointer and the
    // clip lets the pointer through; pressed only with the pointer over it.
    public void Draw(Rect position, GUIContent content, int controlID, bool on)
    {
        bool isHover, isActive, hasKeyboardFocus;
        ControlFlags(position, controlID, out isHover, out isActive, out hasKeyboardFocus);
        INTERNAL_CALL_Internal_Draw(m_Ptr, ref position, content.m_Text, content.m_Image, isHover, isActive, on, hasKeyboardFocus);
    }

    // Tells the engine the pointer is over GUI when it is over this control.
    internal void ControlFlags(Rect position, int controlID, out bool isHover, out bool isActive, out bool hasKeyboardFocus)
    {
        Vector2 mouse = Event.current.mousePosition;
        bool inside = position.Contains(mouse) && GUIClip.enabled;
        int activeControl = GUIUtility.activeControl;
        isHover = inside && (activeControl == controlID || activeControl == 0);
        if (inside)
            GUIUtility.mouseUsed = true;
        isActive = controlID == activeControl && GUI.enabled && position.Contains(mouse);
        hasKeyboardFocus = controlID == GUIUtility.keyboardFocusControl && GUI.enabled && showKeyboardFocus;
    }

    // Whether the text cursor shows at this moment: for the first half of each blink period,
    // counted from the last press or key, and always with a period of 0.
    internal static bool CursorShown(float period, float now, float flashOffset)
    {
        if (period == 0f)
            return true;
        float t = ((now - flashOffset) % period) / period;
        return t < 0.5f;
    }

    public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                      int lastSelectedCharacter)
    {
        GUISettings settings = GUISettings.current;
        Color cursorColor = CursorShown(settings.cursorBlinkPeriod, Time.realtimeSinceStartup, INTERNAL_CALL_Internal_GetCursorFlashOffset())
            ? settings.cursorColor
            : new Color(0f, 0f, 0f, 0f);
        Color selectionColor = settings.selectionColor;
        bool isHover = position.Contains(Event.current.mousePosition);
        bool isActive = controlID == GUIUtility.activeControl;
        bool hasKeyboardFocus = controlID == GUIUtility.keyboardFocusControl && showKeyboardFocus;
        INTERNAL_CALL_Internal_DrawWithTextSelection(m_Ptr, ref position, content.m_Text, content.m_Image, isHover, isActive, false,
                                                     hasKeyboardFocus, firstSelectedCharacter, lastSelectedCharacter,
                                                     ref cursorColor, ref selectionColor);
    }

    public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
    {
        Vector2 result;
        INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content.m_Text, content.m_Image, cursorStringIndex,
                                                      out result);
        return result;
    }

    public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
    {
        return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content.m_Text, content.m_Image,
                                                           ref cursorPixelPosition);
    }

    public override string ToString()
    {
        return "GUIStyle '" + m_Name + "'";
    }
}
}
