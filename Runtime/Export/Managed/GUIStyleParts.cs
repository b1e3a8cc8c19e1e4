using System;
using System.Runtime.InteropServices;

namespace HalvoEngine
{
// The look of a style in one state. The engine reads the background and the text colour at
// fixed places after the object's header when a style sends its settings.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class GUIStyleState
{
#pragma warning disable 0649
    internal Texture2D m_Background;
    internal Color m_TextColor;
    // The style that owns it; never stored, or a stored skin would nest styles in their states.
    [NonSerialized] internal GUIStyle m_SourceStyle;
#pragma warning restore 0649
}

// Four edge widths; the engine reads left, right, top, bottom at fixed places after the header.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class RectOffset
{
#pragma warning disable 0649
    internal int m_Left;
    internal int m_Right;
    internal int m_Top;
    internal int m_Bottom;
    // The style that owns it; never stored, or a stored skin would nest styles in their states.
    [NonSerialized] internal GUIStyle m_SourceStyle;
#pragma warning restore 0649
}
}
