using System;
using System.Collections;

namespace HalvoEngine
{
// The immediate-mode GUI scripts draw from OnGUI: the state that stays in force between control
// calls.
public partial class GUI
{
    public delegate void SkinChanged();

    static GUISkin s_Skin;
    internal static SkinChanged s_SkinChanged;
    static bool s_Changed;
    static Color s_Color;
    static Color s_BackgroundColor;
    static Color s_ContentColor;
    static bool s_Enabled;
    internal static string s_PrimaryTooltip;
    internal static string s_SecondaryTooltip;
    internal static Material s_BlendMaterial;
    internal static Material s_OpaqueMaterial;
    // One control-ID hint per kind of control, so that kinds do not take each other's IDs.
    internal static int s_BoxHint;
    internal static int s_ButtonHint;
    internal static int s_RepeatButtonHint;
    internal static int s_ToggleHint;
    internal static int s_ButtonGridHint;
    internal static int s_SliderHint;
    internal static float s_ArrowStepSize;
    internal static int s_GroupHint;
    internal static int s_ScrollViewHint;
    internal static Stack s_OpenScrollViews;
    internal static int s_WindowToFocus;
    internal static bool s_WindowOrderChanged;

    static GUI()
    {
        s_SkinChanged = null;
        s_Changed = false;
        s_Color = Color.white;
        s_BackgroundColor = Color.white;
        s_ContentColor = Color.white;
        s_Enabled = true;
        s_PrimaryTooltip = "";
        s_SecondaryTooltip = "";
        s_BoxHint = "Box".GetHashCode();
        s_ButtonHint = "Button".GetHashCode();
        s_RepeatButtonHint = "RepeatButton".GetHashCode();
        s_ToggleHint = "Toggle".GetHashCode();
        s_ButtonGridHint = "ButtonGrid".GetHashCode();
        s_SliderHint = "Slider".GetHashCode();
        s_ArrowStepSize = 10.0f;
        s_GroupHint = "Group".GetHashCode();
        s_ScrollViewHint = "ScrollView".GetHashCode();
        s_OpenScrollViews = new Stack();
        s_WindowToFocus = -1;
        s_WindowOrderChanged = false;
    }

    public static GUISkin skin
    {
        get
        {
            GUIUtility.RequireGUIPass();
            return s_Skin;
        }
        set
        {
            GUIUtility.RequireGUIPass();
            if (value == null)
                value = GUIUtility.CurrentBuiltinSkin;
            s_Skin = value;
            // Without a built-in skin there is nothing to make current: the pass runs without one.
            if (value != null)
                value.SetAsCurrent();
            if (s_SkinChanged != null)
                s_SkinChanged();
        }
    }

    public static Color color
    {
        get { return s_Color; }
        set
        {
            s_Color = value;
            UpdateColors();
        }
    }

    public static Color backgroundColor
    {
        get { return s_BackgroundColor; }
        set
        {
            s_BackgroundColor = value;
            UpdateColors();
        }
    }

    public static Color contentColor
    {
        get { return s_ContentColor; }
        set
        {
            s_ContentColor = value;
            UpdateColors();
        }
    }

    public static bool changed
    {
        get { return s_Changed; }
        set { s_Changed = value; }
    }

    public static bool enabled
    {
        get { return s_Enabled; }
        set
        {
            s_Enabled = value;
            Internal_SetEnabled(value);
        }
    }

    public static Matrix4x4 matrix
    {
        get { return GUIClip.GetMatrix(); }
        set { GUIClip.SetMatrix(Event.current, Event.current.type, value); }
    }

    public static string tooltip
    {
        get { return s_PrimaryTooltip != "" ? s_PrimaryTooltip : s_SecondaryTooltip; }
    }

    static void UpdateColors()
    {
        Internal_UpdateColors(s_Color, s_BackgroundColor, s_ContentColor);
    }

    // Every pass and every window starts from white tints, enabled controls and no tooltip.
    internal static void ResetGUIState()
    {
        s_Color = Color.white;
        s_BackgroundColor = Color.white;
        s_ContentColor = Color.white;
        enabled = true;
        s_SecondaryTooltip = "";
        s_PrimaryTooltip = "";
        UpdateColors();
    }
}
}
