#pragma once
// The clip stack behind GUI groups, scroll views and windows: nested rectangles, each with its
// own local coordinates, and the GUI matrix from GUI coordinates to screen pixels. Every push,
// pop or re-apply maps the current event's mouse into the innermost rectangle; during a repaint
// it also loads the projection that draws local coordinates at the rectangle's place and hands
// the visible rectangle to the style drawing, which clips against it.
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <vector>

class GUIClip
{
public:
    GUIClip(const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset, const Vector2f& globalScrollOffset);

    // The visible area in GUI coordinates, already cut to the parent's.
    Rectf screenRect;
    // Subtracted after the rectangle's origin when a point becomes local.
    Vector2f scrollOffset;
    // This entry's and every parent's scroll offsets plus the absolute GUI scroll.
    Vector2f globalScrollOffset;
    // Subtracted from the rectangle's origin when the content is placed on screen in a repaint.
    Vector2f renderOffset;

    // Starts the stack for one GUI call with the top entry, which covers far more than the screen.
    static void Begin(InputEvent& event, int type);
    // Ends it; unbalanced pushes and pops are reported (not for ignored or used events) and
    // repaired by removing at most one entry.
    static void End(int type);
    static void EndThroughException();
    static void Push(InputEvent& event, int type, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
        bool resetOffset);
    static void Pop(InputEvent& event, int type);
    static void Reapply(InputEvent& event, int type);

    // A matrix without an inverse is refused with a report.
    static void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix);
    static const Matrix4x4f& GetMatrix();

    // Between absolute GUI coordinates and those of the innermost entry; zeros with no entry.
    static Vector2f Clip(const Vector2f& absolute);
    static Vector2f Unclip(const Vector2f& local);
    // The rectangle forms leave the matrix out; they are each other's inverse only where the
    // entry's scroll and global scroll offsets agree.
    static Rectf Clip(const Rectf& absolute);
    static Rectf Unclip(const Rectf& local);

    // The innermost entry's visible area in its own coordinates, as of the last repaint apply.
    static Rectf GetVisibleRect();
    // Whether the mouse lies inside the innermost entry.
    static bool GetEnabled();
    static void SetEnabled(bool enabled);
    static void SetAbsoluteGUIScroll(const Vector2f& scroll);
    static Vector2f GetAbsoluteMousePosition();
    static void SetAbsoluteMousePosition(const Vector2f& position);

    static const std::vector<GUIClip>& GetStack();

    // Maps the event's mouse into this entry and, in a repaint, loads its projection.
    void Apply(InputEvent& event, int type) const;

private:
    void CalculateMouseValues(InputEvent& event, int type) const;
    static void LoadPixelMatrix(float left, float right, float bottom, float top, const Matrix4x4f& matrix);
};
