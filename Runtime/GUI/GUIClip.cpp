/*
 * Keeps one global clip stack and one GUI matrix, and derives from them the event's local mouse,
 * the enabled flag and the repaint projection. Begin must come first, because it resets the matrix
 * and puts down the top entry that the first Push is measured against; End takes that entry away.
 * Push, Pop and SetMatrix change the state and then apply the innermost entry, so that mouse and
 * projection follow at once. The setters for the absolute mouse and scroll only store a value,
 * which is picked up by a later apply or Begin.
 */
#include "Runtime/GUI/GUIClip.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <string>

namespace
{
// Shared by all GUI calls. The matrix and its inverse are a pair and must change together, since
// points go to the screen through one and come back through the other. The scroll outlives Begin,
// while the stack and the matrices are started afresh there.
struct GUIClipGlobals
{
    std::vector<GUIClip> clipStack;
    Matrix4x4f matrix;
    Matrix4x4f inverseMatrix;
    Vector2f absoluteMousePosition;
    Vector2f absolutePreviousMousePosition;
    Vector2f absoluteGUIScroll;
    Rectf visibleRect;
    bool enabled = false;

    GUIClipGlobals()
    {
        matrix.SetIdentity();
        inverseMatrix.SetIdentity();
    }
};

GUIClipGlobals gGlobals;

// The top entry reaches this far beyond the screen on every side.
const float kTopClipExtent = 10000.0f;

// GUI points lie in the plane z = 0, and the z that comes out is dropped.
Vector2f TransformGUIPoint(const Matrix4x4f& matrix, const Vector2f& p)
{
    Vector3f out;
    matrix.PerspectiveMultiplyPoint3(Vector3f(p.x, p.y, 0.0f), out);
    return Vector2f(out.x, out.y);
}
}

// The render offset comes before the global scroll offset here, the reverse of the field order;
// both are of one type, so a swap would compile unnoticed.
GUIClip::GUIClip(const Rectf& inScreenRect, const Vector2f& inScrollOffset, const Vector2f& inRenderOffset,
    const Vector2f& inGlobalScrollOffset)
    : screenRect(inScreenRect)
    , scrollOffset(inScrollOffset)
    , globalScrollOffset(inGlobalScrollOffset)
    , renderOffset(inRenderOffset)
{
}

void GUIClip::Begin(InputEvent& event, int type)
{
    gGlobals.absoluteMousePosition = event.mousePosition;
    // The event carries only its current position and delta, so the previous position is recovered
    // from them for the local delta.
    gGlobals.absolutePreviousMousePosition = event.mousePosition - event.delta;
    gGlobals.clipStack.clear();
    gGlobals.matrix.SetIdentity();
    gGlobals.inverseMatrix.SetIdentity();
    const Vector2f scroll = gGlobals.absoluteGUIScroll;
    // The scroll offset cancels the rectangle's origin: with no GUI scroll, a mouse x of 300
    // becomes 300 - 10000 + 10000 = 300, so top-level coordinates equal absolute ones.
    gGlobals.clipStack.push_back(GUIClip(Rectf(-kTopClipExtent, -kTopClipExtent, 4.0f * kTopClipExtent, 4.0f * kTopClipExtent),
        scroll + Vector2f(kTopClipExtent, kTopClipExtent), Vector2f(0.0f, 0.0f), scroll));
    gGlobals.clipStack.back().Apply(event, type);
}

void GUIClip::End(int type)
{
    std::vector<GUIClip>& stack = gGlobals.clipStack;
    if (stack.size() != 1 && type != InputEvent::kIgnore && type != InputEvent::kUsed)
    {
        const char* what = stack.empty() ? "popping more GUIClips than you are pushing" : "pushing more GUIClips than you are popping";
        ErrorString(std::string("GUI Error: You are ") + what + ". Make sure they are balanced (type:" + std::to_string(type) + ")");
    }
    // Entries still left after this one stay until the next Begin clears them.
    if (!stack.empty())
        stack.pop_back();
}

void GUIClip::EndThroughException()
{
    // An exception skips the pops that were due, so the stack is dropped without a balance report.
    gGlobals.clipStack.clear();
}

void GUIClip::Push(InputEvent& event, int type, const Rectf& r, Vector2f s, const Vector2f& renderOffset, bool resetOffset)
{
    std::vector<GUIClip>& stack = gGlobals.clipStack;
    if (stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClip& parent = stack.back();
    // The rectangle arrives in the parent's local coordinates and is brought into GUI coordinates,
    // where the cutting is done.
    float x1 = r.x + parent.screenRect.x + parent.scrollOffset.x;
    float y1 = r.y + parent.screenRect.y + parent.scrollOffset.y;
    float x2 = x1 + r.width;
    float y2 = y1 + r.height;
    // Content cut at the parent's left or top edge keeps its local coordinates attached to the
    // corner it would have had.
    if (x1 < parent.screenRect.x)
    {
        // With the parent's edge at 100, a child at -20 of width 50 spans 80 to 130. It is cut to
        // 100 to 130 and its scroll becomes -20, so GUI x 100 is still local x 20.
        s.x += x1 - parent.screenRect.x;
        x1 = parent.screenRect.x;
    }
    if (y1 < parent.screenRect.y)
    {
        s.y += y1 - parent.screenRect.y;
        y1 = parent.screenRect.y;
    }
    // A cut on the right or bottom leaves the origin alone, so the scroll needs no change.
    if (x2 > parent.screenRect.GetXMax())
        x2 = parent.screenRect.GetXMax();
    if (y2 > parent.screenRect.GetYMax())
        y2 = parent.screenRect.GetYMax();
    // A child wholly outside the parent would get a negative width; it is given none instead, and
    // then no mouse position counts as inside it.
    if (x1 >= x2)
        x2 = x1;
    if (y1 >= y2)
        y2 = y1;
    // The sum x1 + s.x is the child's uncut left edge plus the scroll passed in, because the cut
    // above raises one by what it takes from the other. The offset therefore does not depend on
    // how much was clipped.
    const Vector2f render = resetOffset ? Vector2f(x1 + s.x + renderOffset.x, y1 + s.y + renderOffset.y) : parent.renderOffset;
    // Built in full before the push, which may reallocate the stack and leave the parent reference
    // dangling.
    const GUIClip child(Rectf(x1, y1, x2 - x1, y2 - y1), s, render, parent.globalScrollOffset + s);
    stack.push_back(child);
    stack.back().Apply(event, type);
}

void GUIClip::Pop(InputEvent& event, int type)
{
    std::vector<GUIClip>& stack = gGlobals.clipStack;
    // The top entry belongs to Begin and End, so a Pop may not remove it.
    if (stack.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    stack.pop_back();
    // Brings the mouse, the enabled flag and, in a repaint, the projection back to the parent's.
    stack.back().Apply(event, type);
}

void GUIClip::Reapply(InputEvent& event, int type)
{
    if (!gGlobals.clipStack.empty())
        gGlobals.clipStack.back().Apply(event, type);
}

void GUIClip::SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted into a local first, so a refused matrix leaves the current pair untouched.
    if (!InvertMatrix4x4_Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    gGlobals.matrix = matrix;
    gGlobals.inverseMatrix = inverse;
    Reapply(event, type);
}

const Matrix4x4f& GUIClip::GetMatrix()
{
    return gGlobals.matrix;
}

Vector2f GUIClip::Clip(const Vector2f& absolute)
{
    if (gGlobals.clipStack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& e = gGlobals.clipStack.back();
    // The matrix is undone first, because the entry's rectangle and scroll are in GUI coordinates;
    // Unclip goes through the same steps backwards.
    const Vector2f p = TransformGUIPoint(gGlobals.inverseMatrix, absolute);
    return Vector2f(p.x - e.scrollOffset.x - e.screenRect.x, p.y - e.scrollOffset.y - e.screenRect.y);
}

Vector2f GUIClip::Unclip(const Vector2f& local)
{
    if (gGlobals.clipStack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& e = gGlobals.clipStack.back();
    return TransformGUIPoint(gGlobals.matrix,
        Vector2f(local.x + e.scrollOffset.x + e.screenRect.x, local.y + e.scrollOffset.y + e.screenRect.y));
}

Rectf GUIClip::Clip(const Rectf& absolute)
{
    if (gGlobals.clipStack.empty())
        return Rectf();
    const GUIClip& e = gGlobals.clipStack.back();
    return Rectf(absolute.x - e.globalScrollOffset.x - e.screenRect.x, absolute.y - e.globalScrollOffset.y - e.screenRect.y,
        absolute.width, absolute.height);
}

Rectf GUIClip::Unclip(const Rectf& local)
{
    if (gGlobals.clipStack.empty())
        return Rectf();
    const GUIClip& e = gGlobals.clipStack.back();
    return Rectf(local.x + e.scrollOffset.x + e.screenRect.x, local.y + e.scrollOffset.y + e.screenRect.y, local.width, local.height);
}

Rectf GUIClip::GetVisibleRect()
{
    return gGlobals.visibleRect;
}

bool GUIClip::GetEnabled()
{
    return gGlobals.enabled;
}

void GUIClip::SetEnabled(bool enabled)
{
    // Holds only until the next apply, which works the flag out from the mouse again.
    gGlobals.enabled = enabled;
}

void GUIClip::SetAbsoluteGUIScroll(const Vector2f& scroll)
{
    // Entries already on the stack keep their offsets; the next Begin takes up the new scroll.
    gGlobals.absoluteGUIScroll = scroll;
}

Vector2f GUIClip::GetAbsoluteMousePosition()
{
    return gGlobals.absoluteMousePosition;
}

void GUIClip::SetAbsoluteMousePosition(const Vector2f& position)
{
    // The event's own position follows at the next apply. The previous position is not moved
    // along, so the delta then includes this jump.
    gGlobals.absoluteMousePosition = position;
}

const std::vector<GUIClip>& GUIClip::GetStack()
{
    return gGlobals.clipStack;
}

void GUIClip::CalculateMouseValues(InputEvent& event, int type) const
{
    // Clip reads the innermost entry, not this one, so this must be the back of the stack for the
    // position and the inside test to agree.
    event.mousePosition = Clip(gGlobals.absoluteMousePosition);
    const Vector2f q = TransformGUIPoint(gGlobals.inverseMatrix, gGlobals.absoluteMousePosition);
    // Written so that a NaN position counts as outside.
    gGlobals.enabled = screenRect.x <= q.x && q.x < screenRect.GetXMax() && screenRect.y <= q.y && q.y < screenRect.GetYMax();
    // Current less previous, so the delta keeps the direction the input step gave it. The scroll
    // wheel's delta is no mouse movement and stays as it is.
    if (type != InputEvent::kScrollWheel)
        event.delta = event.mousePosition - Clip(gGlobals.absolutePreviousMousePosition);
}

void GUIClip::Apply(InputEvent& event, int type) const
{
    CalculateMouseValues(event, type);
    if (type != InputEvent::kRepaint)
        return;

    // Size and origin are rounded to whole numbers, and a negative or NaN size becomes 0.
    const float width = std::round(screenRect.width > 0.0f ? screenRect.width : 0.0f);
    const float height = std::round(screenRect.height > 0.0f ? screenRect.height : 0.0f);
    const float x = std::round(screenRect.x - renderOffset.x);
    const float y = std::round(screenRect.y - renderOffset.y);
    const ScreenManager& screen = GetScreenManager();
    const float screenWidth = float(screen.GetWidth());
    const float screenHeight = float(screen.GetHeight());
    // The viewport stays the full screen, so content is shrunk by the entry's share of it and the
    // projection range below, only as wide as the entry, enlarges it again. On an 800 wide screen
    // a 200 wide entry gives 0.25: local x 40 at origin 100 becomes 35, which is 0.175 of 200 and
    // so pixel 140.
    const float sx = width / screenWidth;
    const float sy = height / screenHeight;

    const Vector3f p = gGlobals.matrix.MultiplyPoint3(Vector3f(x, y, 0.0f));
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(p.x * sx, p.y * sy, 0.0f));
    scale.SetScale(Vector3f(sx, sy, 1.0f));
    const Matrix4x4f m1 = translate * scale;

    SetGLViewport(Rectf(0.0f, 0.0f, screenWidth, screenHeight));
    // The entry's corner less its own origin and scroll leaves just the negated scroll, which is
    // where the visible area starts in local coordinates.
    gGlobals.visibleRect = Rectf(-scrollOffset.x, -scrollOffset.y, screenRect.width, screenRect.height);
    GUIStyle::SetGUIClipRect(gGlobals.visibleRect);

    const Vector3f q = gGlobals.matrix.MultiplyPoint3(Vector3f(-scrollOffset.x, -scrollOffset.y, 0.0f));
    const float left = q.x * sx;
    const float top = q.y * sy;
    // An entry of no area shows nothing (its clip rectangle hides all), but its projection must
    // still be a finite one.
    const float orthoWidth = width > 0.0f ? width : 1.0f;
    const float orthoHeight = height > 0.0f ? height : 1.0f;
    LoadPixelMatrix(left, left + orthoWidth, top + orthoHeight, top, m1 * gGlobals.matrix);
}

void GUIClip::LoadPixelMatrix(float left, float right, float bottom, float top, const Matrix4x4f& matrix)
{
    Matrix4x4f pixel;
    // Bottom is the larger value, so the height passed is negative and y runs downward.
    CalcPixelMatrix(Rectf(left, bottom, right - left, top - bottom), pixel);
    Matrix4x4f projection = pixel * matrix;
    ApplyTexelOffsetsToPixelMatrix(true, projection);
    GfxDevice& device = GetGfxDevice();
    // The entry's placement and the GUI matrix are already inside the projection, so the device's
    // other transform is set to identity and vertices can be given in local coordinates.
    device.SetProjectionMatrix(projection.m_Data);
    device.SetIdentityMatrix();
}
