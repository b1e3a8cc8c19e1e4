using System;

namespace HalvoEngine
{
// Every fixed text the managed GUI raises, logs or matches styles by, in one place.
internal static class GUITexts
{
    internal const string OutsideGUIPass = "You can only call GUI functions from inside OnGUI.";
    internal const string BuiltinSkinMissing = "The built-in GUI skin \"GameSkin/GameSkin.guiskin\" is missing or not a skin: GUI passes run without a skin";
    internal const string SkinDestroyed = "The GUI skin has been destroyed: no style can be looked up in it";
    // "Unable to find style 'NAME' in skin 'SKIN' EVENTTYPE".
    internal const string StyleMissingOpening = "Unable to find style '";
    internal const string StyleMissingMiddle = "' in skin '";
    internal const string StyleMissingEnd = "' ";

    // A scrollbar given only its track style finds the other parts in the skin by the track's
    // name and these endings; the built-in skin's own names follow the same pattern.
    internal const string ScrollbarThumbSuffix = "thumb";
    internal const string ScrollbarLeftButtonSuffix = "leftbutton";
    internal const string ScrollbarRightButtonSuffix = "rightbutton";
    internal const string ScrollbarUpButtonSuffix = "upbutton";
    internal const string ScrollbarDownButtonSuffix = "downbutton";

    // Followed by the identifier asked for.
    internal const string NoWindowWithID = "There is no GUI window with the ID ";
    internal const string DragOutsideWindow = "GUI.DragWindow can only be called from inside a window function";

    // The layout's debug text: an entry without a style, and the markers of stretching axes.
    internal const string LayoutNoStyle = "(no style)";
    internal const string LayoutStretchesWidth = " stretch-width";
    internal const string LayoutStretchesHeight = " stretch-height";
}
}
