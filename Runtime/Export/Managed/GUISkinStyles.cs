using System;
using System.Collections;

namespace HalvoEngine
{
[SerializePrivateVariables]
public partial class GUISkin : IEnumerable
{
    // Lookup names of the twenty slots, in slot order, already folded.
    internal static readonly string[] kSlotNames = {
        "box", "button", "toggle", "label", "textfield", "textarea", "window", "horizontalslider", "horizontalsliderthumb",
        "verticalslider", "verticalsliderthumb", "horizontalscrollbar", "horizontalscrollbarthumb", "horizontalscrollbarleftbutton",
        "horizontalscrollbarrightbutton", "verticalscrollbar", "verticalscrollbarthumb", "verticalscrollbarupbutton",
        "verticalscrollbardownbutton", "scrollview"};
    // The order the cache is filled in: windows before text fields.
    static readonly int[] kCacheOrder = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

    static GUIStyle s_ErrorStyle = new GUIStyle();

    public GUIStyle box { get { return m_Box; } }
    public GUIStyle button { get { return m_Button; } }
    public GUIStyle toggle { get { return m_Toggle; } }
    public GUIStyle label { get { return m_Label; } }
    public GUIStyle textField { get { return m_TextField; } }
    public GUIStyle textArea { get { return m_TextArea; } }
    public GUIStyle window { get { return m_Window; } }
    public GUIStyle horizontalSlider { get { return m_HorizontalSlider; } }
    public GUIStyle horizontalSliderThumb { get { return m_HorizontalSliderThumb; } }
    public GUIStyle verticalSlider { get { return m_VerticalSlider; } }
    public GUIStyle verticalSliderThumb { get { return m_VerticalSliderThumb; } }
    public GUIStyle horizontalScrollbar { get { return m_HorizontalScrollbar; } }
    public GUIStyle horizontalScrollbarThumb { get { return m_HorizontalScrollbarThumb; } }
    public GUIStyle horizontalScrollbarLeftButton { get { return m_HorizontalScrollbarLeftButton; } }
    public GUIStyle horizontalScrollbarRightButton { get { return m_HorizontalScrollbarRightButton; } }
    public GUIStyle verticalScrollbar { get { return m_VerticalScrollbar; } }
    public GUIStyle verticalScrollbarThumb { get { return m_VerticalScrollbarThumb; } }
    public GUIStyle verticalScrollbarUpButton { get { return m_VerticalScrollbarUpButton; } }
    public GUIStyle verticalScrollbarDownButton { get { return m_VerticalScrollbarDownButton; } }
    public GUIStyle scrollView { get { return m_ScrollView; } }
    public GUIStyle[] customStyles { get { return m_CustomStyles; } }
    public GUISettings settings { get { return m_Settings; } }

    public static GUIStyle errorStyle { get { return s_ErrorStyle; } }

    GUIStyle Slot(int index)
    {
        switch (index)
        {
        case 0: return m_Box;
        case 1: return m_Button;
        case 2: return m_Toggle;
        case 3: return m_Label;
        case 4: return m_TextField;
        case 5: return m_TextArea;
        case 6: return m_Window;
        case 7: return m_HorizontalSlider;
        case 8: return m_HorizontalSliderThumb;
        case 9: return m_VerticalSlider;
        case 10: return m_VerticalSliderThumb;
        case 11: return m_HorizontalScrollbar;
        case 12: return m_HorizontalScrollbarThumb;
        case 13: return m_HorizontalScrollbarLeftButton;
        case 14: return m_HorizontalScrollbarRightButton;
        case 15: return m_VerticalScrollbar;
        case 16: return m_VerticalScrollbarThumb;
        case 17: return m_VerticalScrollbarUpButton;
        case 18: return m_VerticalScrollbarDownButton;
        default: return m_ScrollView;
        }
    }

    // Built once: styles added or renamed later are not found.
    void BuildStyleCache()
    {
        m_Styles = new Hashtable();
        foreach (int slot in kCacheOrder)
        {
            GUIStyle style = Slot(slot);
            // A stored skin may lack a slot: it is looked up as missing.
            if (style == null)
                continue;
            m_Styles[kSlotNames[slot]] = style;
            style.name = kSlotNames[slot];
        }
        if (m_CustomStyles != null)
        {
            foreach (GUIStyle style in m_CustomStyles)
            {
                if (style == null || style.name == null)
                    continue;
                m_Styles[style.name.ToLower()] = style;
            }
        }
        s_ErrorStyle.stretchHeight = true;
        s_ErrorStyle.normal.textColor = new Color(1f, 0f, 0f, 1f);
    }

    // The slots' styles carry their lookup names from the first lookup on: a caller that finds
    // styles by a style's name makes sure it has one.
    internal void NameStyles()
    {
        if (m_Styles == null)
            BuildStyleCache();
    }

    public GUIStyle LookupStyle(string name)
    {
        if (this == null)
        {
            Debug.LogError(GUITexts.SkinDestroyed);
            return null;
        }
        if (m_Styles == null)
            BuildStyleCache();
        if (name == null)
            return null;
        return (GUIStyle)m_Styles[name.ToLower()];
    }

    // Never null: a missing style is reported and drawn in red.
    public GUIStyle StyleOrError(string name)
    {
        GUIStyle style = LookupStyle(name);
        if (style != null)
            return style;
        Debug.LogWarning(GUITexts.StyleMissingOpening + name + GUITexts.StyleMissingMiddle + this.name + GUITexts.StyleMissingEnd +
                         (Event.current != null ? Event.current.type.ToString() : ""));
        return s_ErrorStyle;
    }

    public IEnumerator GetEnumerator()
    {
        if (m_Styles == null)
            BuildStyleCache();
        return m_Styles.Values.GetEnumerator();
    }
}
}
