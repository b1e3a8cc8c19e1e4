using System;

namespace HalvoEngine
{
// Sliders and scrollbars: a thumb dragged along a track between two end values. A scrollbar's
// thumb has a size (the part of the content that shows) and an arrow button at each end.
public partial class GUI
{
    // Kept per slider across events, from the press that grabs the thumb to the release.
    internal sealed class SliderDragState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;
    }

    // Horizontal thumbs are this wide whatever their style says; vertical ones measure their style.
    const float kHorizontalThumbSize = 12f;
    // The part of the thumb's size that one press on a scrollbar's track pages by.
    const float kPageFactor = 0.9f;

    public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
    {
        return Slider(position, value, 0f, leftValue, rightValue, SkinStyle(s => s.horizontalSlider),
                      SkinStyle(s => s.horizontalSliderThumb), true, FocusType.Native);
    }

    public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb)
    {
        return Slider(position, value, 0f, leftValue, rightValue, slider, thumb, true, FocusType.Native);
    }

    public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
    {
        return Slider(position, value, 0f, topValue, bottomValue, SkinStyle(s => s.verticalSlider),
                      SkinStyle(s => s.verticalSliderThumb), false, FocusType.Native);
    }

    public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb)
    {
        return Slider(position, value, 0f, topValue, bottomValue, slider, thumb, false, FocusType.Native);
    }

    // A division by a track of no length gives no number: the value stays what it was.
    static float Finite(float candidate, float fallback)
    {
        return float.IsNaN(candidate) ? fallback : candidate;
    }

    // Returns the new value, within [min, max - size] of the two ends. start may lie above end:
    // the start still shows at the left or top.
    public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider, GUIStyle thumb,
                               bool horiz, FocusType focus)
    {
        GUIUtility.RequireGUIPass();
        float min = Mathf.Min(start, end);
        float max = Mathf.Max(start, end);
        float given = value;
        value = Mathf.Clamp(value, min, max - size);
        float dir = start <= end ? 1f : -1f;
        int id = GUIUtility.NextControlID(s_SliderHint, focus);
        SliderDragState state = (SliderDragState)GUIUtility.StateObjectFor(typeof(SliderDragState), id);
        if (slider == null || thumb == null)
            return given;

        Event evt = Event.current;
        RectOffset p = slider.padding;
        float ppv, pointer;
        Rect thumbRect;
        if (horiz)
        {
            ppv = (position.width - p.left - p.right - kHorizontalThumbSize) / (end - start);
            float height = position.height - p.top - p.bottom;
            if (start < end)
                thumbRect = new Rect((value - start) * ppv + position.x + p.left, position.y + p.top, size * ppv + kHorizontalThumbSize, height);
            else
                thumbRect = new Rect((value + size - start) * ppv + position.x + p.left, position.y + p.top, size * -ppv + kHorizontalThumbSize,
                                     height);
            pointer = evt.mousePosition.x - position.x;
        }
        else
        {
            float thumbSize = thumb.fixedHeight != 0f ? thumb.fixedHeight : thumb.padding.top + thumb.padding.bottom;
            ppv = (position.height - p.top - p.bottom - thumbSize) / (end - start);
            float width = position.width - p.left - p.right;
            if (start < end)
                thumbRect = new Rect(position.x + p.left, (value - start) * ppv + position.y + p.top, width, size * ppv + thumbSize);
            else
                thumbRect = new Rect(position.x + p.left, (value + size - start) * ppv + position.y + p.top, width, size * -ppv + thumbSize);
            pointer = evt.mousePosition.y - position.y;
        }

        switch (evt.TypeSeenByControl(id))
        {
        case EventType.MouseDown:
            if (!position.Contains(evt.mousePosition) || min == max)
                return value;
            if (thumbRect.Contains(evt.mousePosition))
            {
                state.dragStartPos = pointer;
                state.dragStartValue = value;
                state.isDragging = true;
                GUIUtility.activeControl = id;
                evt.Use();
                return value;
            }
            if (size != 0f)
            {
                // Paging toward the press, which the caller reads from the result.
                float farEdge = horiz ? thumbRect.right - position.x : thumbRect.bottom - position.y;
                if (pointer <= farEdge)
                    value -= size * dir * kPageFactor;
                else
                    value += size * dir * kPageFactor;
                state.isDragging = false;
                GUIUtility.activeControl = id;
                value = Mathf.Clamp(value, min, max - size);
                evt.Use();
                return value;
            }
            // A plain slider jumps under the pointer and goes on as a drag from there.
            float thumbExtent = horiz ? thumbRect.width : thumbRect.height;
            value = Finite((pointer - thumbExtent * 0.5f) / ppv + start - size * 0.5f, value);
            state.dragStartPos = pointer;
            state.dragStartValue = value;
            state.isDragging = true;
            s_Changed = true;
            GUIUtility.activeControl = id;
            value = Mathf.Clamp(value, min, max - size);
            evt.Use();
            return value;
        case EventType.MouseDrag:
            if (GUIUtility.activeControl == id && state.isDragging)
            {
                value = Mathf.Clamp(Finite(state.dragStartValue + (pointer - state.dragStartPos) / ppv, value), min, max - size);
                s_Changed = true;
                evt.Use();
            }
            return value;
        case EventType.MouseUp:
            if (GUIUtility.activeControl == id)
            {
                evt.Use();
                GUIUtility.activeControl = 0;
            }
            return value;
        case EventType.Repaint:
            slider.Draw(position, GUIContent.emptyContent, id);
            thumb.Draw(thumbRect, GUIContent.emptyContent, id);
            return value;
        default:
            return value;
        }
    }

    public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
    {
        return ScrollbarCore(position, value, size, leftValue, rightValue, SkinStyle(s => s.horizontalScrollbar),
                             SkinStyle(s => s.horizontalScrollbarThumb),
                             SkinStyle(s => s.horizontalScrollbarLeftButton),
                             SkinStyle(s => s.horizontalScrollbarRightButton), true);
    }

    // The thumb and the buttons are the skin's styles named after the track.
    public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style)
    {
        return ScrollbarCore(position, value, size, leftValue, rightValue, style, ScrollbarPart(style, GUITexts.ScrollbarThumbSuffix),
                             ScrollbarPart(style, GUITexts.ScrollbarLeftButtonSuffix), ScrollbarPart(style, GUITexts.ScrollbarRightButtonSuffix),
                             true);
    }

    public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
    {
        return ScrollbarCore(position, value, size, topValue, bottomValue, SkinStyle(s => s.verticalScrollbar),
                             SkinStyle(s => s.verticalScrollbarThumb),
                             SkinStyle(s => s.verticalScrollbarUpButton),
                             SkinStyle(s => s.verticalScrollbarDownButton), false);
    }

    public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle style)
    {
        return ScrollbarCore(position, value, size, topValue, bottomValue, style, ScrollbarPart(style, GUITexts.ScrollbarThumbSuffix),
                             ScrollbarPart(style, GUITexts.ScrollbarUpButtonSuffix), ScrollbarPart(style, GUITexts.ScrollbarDownButtonSuffix),
                             false);
    }

    // Never null: a part the skin lacks is reported and drawn with the error style.
    static GUIStyle ScrollbarPart(GUIStyle track, string suffix)
    {
        GUISkin current = skin;
        if (current == null)
            return GUISkin.errorStyle;
        current.NameStyles();
        return current.StyleOrError((track != null ? track.name : "") + suffix);
    }

    public static float ScrollbarCore(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle slider,
                                      GUIStyle thumb, GUIStyle leftButton, GUIStyle rightButton, bool horiz)
    {
        GUIUtility.RequireGUIPass();
        Rect sliderRect, minRect, maxRect;
        if (horiz)
        {
            float leftWidth = leftButton.fixedWidth, rightWidth = rightButton.fixedWidth;
            sliderRect = new Rect(position.x + leftWidth, position.y, position.width - leftWidth - rightWidth, position.height);
            minRect = new Rect(position.x, position.y, leftWidth, position.height);
            maxRect = new Rect(position.right - rightWidth, position.y, rightWidth, position.height);
        }
        else
        {
            float upHeight = leftButton.fixedHeight, downHeight = rightButton.fixedHeight;
            sliderRect = new Rect(position.x, position.y + upHeight, position.width, position.height - upHeight - downHeight);
            minRect = new Rect(position.x, position.y, position.width, upHeight);
            maxRect = new Rect(position.x, position.bottom - downHeight, position.width, downHeight);
        }
        value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horiz, FocusType.Passive);
        float sign = leftValue < rightValue ? 1f : -1f;
        if (DoRepeatButton(minRect, GUIContent.emptyContent, leftButton, FocusType.Passive))
        {
            value -= s_ArrowStepSize * sign;
            s_Changed = true;
        }
        if (DoRepeatButton(maxRect, GUIContent.emptyContent, rightButton, FocusType.Passive))
        {
            value += s_ArrowStepSize * sign;
            s_Changed = true;
        }
        if (leftValue < rightValue)
            return Mathf.Clamp(value, leftValue, rightValue - size);
        return Mathf.Clamp(value, rightValue, leftValue - size);
    }
}
}
