using System;
using HalvoEngine;

// Sliders and scrollbars driven through passes of their own, the value carried from pass to pass
// as a script carries it.
public static class GUISliderScripts
{
    // kind 0: a horizontal slider in (10, 10, 132, 20); 1: a vertical one in (10, 10, 20, 132), its
    // thumb 12 high; 2: the horizontal one without a thumb style; 3: the skin's horizontal
    // scrollbar in (10, 10, 156, 12), arrows 12 wide; 4: the scrollbar of the track "MyBar" in
    // (10, 10, 172, 12), arrows 20 wide; 5: the skin's vertical scrollbar in (10, 10, 12, 156);
    // 6: the scrollbar of a track named "NoSuchBar" in (10, 10, 156, 12).
    // The slider tracks have the given top and bottom padding. Per step: the value, then
    // c (changed), u (used), a (holds the pointer), or '-' for each.
    public static string Slide(int kind, string steps, float value, float size, float start, float end, int padTop, int padBottom)
    {
        GUIStyle track = new GUIStyle();
        track.padding.top = padTop;
        track.padding.bottom = padBottom;
        GUIStyle thumb = kind == 1 ? GUIContainerScripts.Style(0f, 12f) : kind == 2 ? null : new GUIStyle();
        GUIStyle named = GUIContainerScripts.Named(kind == 6 ? "NoSuchBar" : "MyBar", 0f, 12f);
        string answer = "";
        foreach (Event evt in GUIContainerScripts.Events(steps))
        {
            GUIContainerScripts.BeginPass(evt, 6100 + kind);
            GUI.changed = false;
            switch (kind)
            {
            case 0:
            case 2:
                value = GUI.Slider(new Rect(10, 10, 132, 20), value, size, start, end, track, thumb, true, FocusType.Native);
                break;
            case 1:
                value = GUI.Slider(new Rect(10, 10, 20, 132), value, size, start, end, track, thumb, false, FocusType.Native);
                break;
            case 3:
                value = GUI.HorizontalScrollbar(new Rect(10, 10, 156, 12), value, size, start, end);
                break;
            case 4:
                value = GUI.HorizontalScrollbar(new Rect(10, 10, 172, 12), value, size, start, end, named);
                break;
            case 5:
                value = GUI.VerticalScrollbar(new Rect(10, 10, 12, 156), value, size, start, end);
                break;
            default:
                value = GUI.HorizontalScrollbar(new Rect(10, 10, 156, 12), value, size, start, end, named);
                break;
            }
            bool changed = GUI.changed;
            GUIContainerScripts.EndPass();
            answer += (answer.Length > 0 ? ";" : "") + GUIContainerScripts.F(value) + " " + (changed ? "c" : "-") +
                (evt.type == EventType.Used ? "u" : "-") + (GUIUtility.activeControl != 0 ? "a" : "-");
        }
        GUIContainerScripts.Release();
        return answer;
    }

    // What each new control raises outside a pass: its class, or "nothing".
    public static string OutsideAPass(int which)
    {
        try
        {
            Rect r = new Rect(0, 0, 100, 20);
            switch (which)
            {
            case 0: GUI.HorizontalSlider(r, 1f, 0f, 2f); break;
            case 1: GUI.VerticalScrollbar(r, 1f, 1f, 0f, 2f); break;
            case 2: GUI.BeginScrollView(r, Vector2.zero, r); break;
            case 3: GUI.BeginGroup(r); break;
            case 4: GUI.Window(1, r, null, "x"); break;
            default: GUI.DragWindow(); break;
            }
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
    }
}
