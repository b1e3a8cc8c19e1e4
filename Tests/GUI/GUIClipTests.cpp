/*
 * Drives the GUIClip stack through its static calls, passing one event by reference so that each
 * begin, push, pop and matrix change can rewrite its mouse position in place. The first group of
 * tests checks the numbers: the entry's rectangle and offsets, the mapped mouse, and the errors
 * logged for unbalanced calls. The second group runs on a recording device, reads the projection
 * and the clip texture matrix back, and maps points through them to see where drawing would land.
 * A balanced sequence is Begin, any nested Push and Pop pairs, then End. The stack, scroll and
 * matrix outlive a test, so both fixtures empty the stack when they finish.
 */
#include "Runtime/GUI/GUIClip.h"

#include "External/varnix/Library/globalproperties.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
// Fields other than these three stay as InputEvent's constructor leaves them. The position is
// given in absolute GUI points, since no entry has mapped it yet.
InputEvent MouseEvent(int type, const Vector2f& position, const Vector2f& delta = Vector2f(0.0f, 0.0f))
{
    InputEvent event;
    event.type = type;
    event.mousePosition = position;
    event.delta = delta;
    return event;
}

// Compares within a few float steps of the value, which suits rectangles worked out from small
// whole numbers and the top entry's tens of thousands alike.
void ExpectRect(const Rectf& actual, const Rectf& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
    EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
}

// Uses an absolute tolerance, because results near zero, such as a corner mapped through a
// projection, can miss by many float steps and still be right. At 10000 neighbouring floats lie
// about 0.001 apart, so there the check amounts to equality.
void ExpectPoint(const Vector2f& actual, const Vector2f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// Covers the arithmetic and the error reports without a recording device, so its tests stay with
// event types other than the repaint, except where one is handed to End alone.
class GUIClipTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own End, and the entries it pushed would make
        // the next test start on a stack that is not empty. The scroll is put back for the same
        // reason: Begin builds the top entry from it.
        GUIClip::EndThroughException();
        GUIClip::SetAbsoluteGUIScroll(Vector2f(0.0f, 0.0f));
    }
};

TEST_F(GUIClipTest, BeginPushesTheTopEntryWhoseLocalCoordinatesAreGUICoordinatesLessTheScroll)
{
    const Vector2f scrolls[] = {Vector2f(0.0f, 0.0f), Vector2f(3.0f, -7.0f)};
    for (const Vector2f& scroll : scrolls)
    {
        // Has to come before Begin, which takes the scroll into the top entry. With (3, -7) the
        // mouse at (15, 20) becomes (12, 27).
        GUIClip::SetAbsoluteGUIScroll(scroll);
        InputEvent event = MouseEvent(InputEvent::kMouseDrag, Vector2f(15.0f, 20.0f), Vector2f(2.0f, -1.0f));
        GUIClip::Begin(event, event.type);
        ASSERT_EQ(GUIClip::GetStack().size(), 1u);
        const GUIClip& top = GUIClip::GetStack()[0];
        ExpectRect(top.screenRect, Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f), "top rectangle");
        // The extra 10000 cancels the rectangle's corner at -10000, so a local point is the GUI
        // point less the scroll: 15 - (-10000) - 10003 = 12. The global scroll carries no such
        // extra, which matters to the rectangle conversions tested further down.
        ExpectPoint(top.scrollOffset, scroll + Vector2f(10000.0f, 10000.0f), "top scroll");
        ExpectPoint(top.globalScrollOffset, scroll, "top global scroll");
        ExpectPoint(top.renderOffset, Vector2f(0.0f, 0.0f), "top render offset");
        ExpectPoint(GUIClip::Clip(Vector2f(15.0f, 20.0f)), Vector2f(15.0f, 20.0f) - scroll, "clip");
        ExpectPoint(GUIClip::Unclip(GUIClip::Clip(Vector2f(15.0f, 20.0f))), Vector2f(15.0f, 20.0f), "unclip");
        ExpectPoint(event.mousePosition, Vector2f(15.0f, 20.0f) - scroll, "event mouse");
        // The delta the input step wrote survives the mapping.
        ExpectPoint(event.delta, Vector2f(2.0f, -1.0f), "event delta");
        EXPECT_TRUE(GUIClip::GetEnabled());
        EXPECT_TRUE(GUIClip::GetMatrix().IsIdentity(1e-6f));
        GUIClip::End(event.type);
        EXPECT_TRUE(GUIClip::GetStack().empty());
    }
}

TEST_F(GUIClipTest, GroupsMapTheMouseIntoTheirLocalCoordinatesAndCutChildrenToTheParent)
{
    struct Case
    {
        const char* what;
        Rectf group;
        Vector2f mouse;
        Rectf screenRect;
        Vector2f local;
        bool enabled;
    };
    // The rectangle is half open: x = 10 is inside a group from 10 to 110, and x = 110 is not. The
    // mouse is mapped even when it is outside, so local x = 100 is still reported for a group 100
    // wide.
    const Case cases[] = {
        {"inside", Rectf(10, 10, 100, 50), Vector2f(30, 40), Rectf(10, 10, 100, 50), Vector2f(20, 30), true},
        {"on the right edge, which is outside", Rectf(10, 10, 100, 50), Vector2f(110, 40), Rectf(10, 10, 100, 50), Vector2f(100, 30), false},
        {"on the left edge, which is inside", Rectf(10, 10, 100, 50), Vector2f(10, 10), Rectf(10, 10, 100, 50), Vector2f(0, 0), true},
    };
    for (const Case& c : cases)
    {
        InputEvent event = MouseEvent(InputEvent::kMouseDown, c.mouse);
        GUIClip::Begin(event, event.type);
        GUIClip::Push(event, event.type, c.group, Vector2f(0, 0), Vector2f(0, 0), false);
        ExpectRect(GUIClip::GetStack().back().screenRect, c.screenRect, c.what);
        ExpectPoint(event.mousePosition, c.local, c.what);
        EXPECT_EQ(GUIClip::GetEnabled(), c.enabled) << c.what;
        GUIClip::Pop(event, event.type);
        // Pop has to hand the event back in the parent's coordinates; otherwise the controls after
        // a group would test the mouse against the group's origin.
        ExpectPoint(event.mousePosition, c.mouse, c.what);
        EXPECT_TRUE(GUIClip::GetEnabled()) << c.what;
        GUIClip::End(event.type);
    }

    // A child starting 5 pixels left of its parent is cut at the parent's edge, yet its local
    // points keep their place on screen.
    InputEvent event = MouseEvent(InputEvent::kMouseDown, Vector2f(20, 18));
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::Push(event, event.type, Rectf(-5, 4, 30, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIClip& child = GUIClip::GetStack().back();
    // The child asks for x from 5 to 35 on screen and the parent begins at 10, so 10 to 35 is
    // left, 25 wide. The 5 pixels cut off go into the scroll offset as -5, which keeps local x = 0
    // at 10 - 5 = 5 on screen.
    ExpectRect(child.screenRect, Rectf(10, 14, 25, 10), "cut child");
    ExpectPoint(child.scrollOffset, Vector2f(-5, 0), "cut child scroll");
    ExpectPoint(child.globalScrollOffset, Vector2f(-5, 0), "cut child global scroll");
    ExpectPoint(GUIClip::Unclip(Vector2f(0, 0)), Vector2f(5, 14), "local origin on screen");
    // Measured from the uncut corner (5, 14), not the cut one: 20 - 5 = 15 and 18 - 14 = 4.
    ExpectPoint(event.mousePosition, Vector2f(15, 4), "mouse in the cut child");
    EXPECT_TRUE(GUIClip::GetEnabled());

    // Wholly outside its parent: no area, and the mouse is never inside.
    GUIClip::Push(event, event.type, Rectf(40, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // The new entry covers x from 45 to 55 while its parent ends at 35, so the width is clamped to
    // 0 instead of turning negative. Its y range, 14 to 24, matches the parent's, and the height
    // stays 10.
    EXPECT_EQ(GUIClip::GetStack().back().screenRect.width, 0.0f);
    EXPECT_EQ(GUIClip::GetStack().back().screenRect.height, 10.0f);
    EXPECT_FALSE(GUIClip::GetEnabled());
    // Nested in an entry that already has no width, and starting at y = 114 below a parent that
    // ends at 24, so both sizes come out as 0.
    GUIClip::Push(event, event.type, Rectf(0, 100, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(GUIClip::GetStack().back().screenRect.width, 0.0f);
    EXPECT_EQ(GUIClip::GetStack().back().screenRect.height, 0.0f);
    EXPECT_FALSE(GUIClip::GetEnabled());
    // Drops every open entry at once, the top one included, so no Pop or End follows.
    GUIClip::EndThroughException();
    EXPECT_TRUE(GUIClip::GetStack().empty());
}

TEST_F(GUIClipTest, ScrollAndRenderOffsetsOfPushedEntries)
{
    InputEvent event = MouseEvent(InputEvent::kMouseMove, Vector2f(50, 50));
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(10, 20, 200, 200), Vector2f(-3, -4), Vector2f(1, 2), true);
    // Taken as a copy, so its offsets can still be compared after the next push changes the stack.
    const GUIClip outer = GUIClip::GetStack().back();
    // With the last argument true the render offset starts afresh from corner, scroll and the
    // offset passed: (8, 18). The inner push below passes false, so its own (9, 9) is ignored and
    // it keeps the parent's.
    ExpectPoint(outer.renderOffset, Vector2f(10 - 3 + 1, 20 - 4 + 2), "reset render offset");
    ExpectPoint(outer.globalScrollOffset, Vector2f(-3, -4), "global scroll");
    ExpectPoint(event.mousePosition, Vector2f(50 - 10 + 3, 50 - 20 + 4), "scrolled mouse");
    GUIClip::Push(event, event.type, Rectf(5, 5, 20, 20), Vector2f(-1, -1), Vector2f(9, 9), false);
    const GUIClip& inner = GUIClip::GetStack().back();
    ExpectPoint(inner.renderOffset, outer.renderOffset, "inherited render offset");
    // Global scroll adds up over nested entries, (-3, -4) + (-1, -1), whereas the scroll offset
    // belongs to the one entry.
    ExpectPoint(inner.globalScrollOffset, Vector2f(-4, -5), "summed global scroll");
    // The child's corner is the parent's origin plus its scroll plus the requested position.
    ExpectRect(inner.screenRect, Rectf(10 - 3 + 5, 20 - 4 + 5, 20, 20), "inner");

    // The rectangle forms subtract the global scroll but add the scroll: inverse of each other
    // only where the two agree.
    const Rectf r(1, 2, 3, 4);
    // In the inner entry the global scroll is (-4, -5) and the scroll (-1, -1), so clipping and
    // then unclipping would move x by 3: 1 becomes -7, and -7 becomes 4.
    ExpectRect(GUIClip::Clip(r), Rectf(1 + 4 - 12, 2 + 5 - 21, 3, 4), "clip rectangle");
    ExpectRect(GUIClip::Unclip(r), Rectf(1 - 1 + 12, 2 - 1 + 21, 3, 4), "unclip rectangle");
    GUIClip::Pop(event, event.type);
    // The outer entry has no scrolled parent and is not cut, so both its offsets are (-3, -4) and
    // the round trip is exact.
    ExpectRect(GUIClip::Unclip(GUIClip::Clip(r)), r, "agreeing offsets");
    GUIClip::Pop(event, event.type);
    const Rectf top = GUIClip::Unclip(GUIClip::Clip(r));
    // In the top entry the two offsets differ by the 10000 that cancels its corner: x = 1 clips to
    // 10001, and unclipping adds 10000 and takes 10000 away again, leaving 10001.
    EXPECT_FLOAT_EQ(top.x, r.x + 10000.0f);
    GUIClip::End(event.type);
}

// A movement is recomputed in the GUI points of the current matrix; the wheel's steps are no
// movement and keep their size, which only a matrix other than the identity tells apart.
TEST_F(GUIClipTest, AScrollWheelEventKeepsItsDelta)
{
    const struct
    {
        int type;
        float scale;
        Vector2f mouse;
        Vector2f delta;
    } cases[] = {
        {InputEvent::kScrollWheel, 1.0f, Vector2f(20, 30), Vector2f(0, 3)},
        {InputEvent::kScrollWheel, 2.0f, Vector2f(5, 10), Vector2f(0, 3)},
        {InputEvent::kMouseDrag, 1.0f, Vector2f(20, 30), Vector2f(0, 3)},
        {InputEvent::kMouseDrag, 2.0f, Vector2f(5, 10), Vector2f(0, 1.5f)},
    };
    // The absolute mouse is (30, 40). Under scale 2 it is the GUI point (15, 20), and the group's
    // corner at (10, 10) leaves (5, 10). A drag's delta of 3 is halved to 1.5 on the way, while
    // the wheel's stays 3.
    for (const auto& c : cases)
    {
        const std::string what = std::to_string(c.type) + " under scale " + std::to_string(c.scale);
        InputEvent event = MouseEvent(c.type, Vector2f(30, 40), Vector2f(0, 3));
        GUIClip::Begin(event, c.type);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(c.scale, c.scale, 1.0f));
        // Set before the push, so that the group's rectangle is already laid out in the scaled
        // points.
        GUIClip::SetMatrix(event, c.type, scale);
        GUIClip::Push(event, c.type, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        ExpectPoint(event.mousePosition, c.mouse, "mouse " + what);
        ExpectPoint(event.delta, c.delta, "delta " + what);
        EXPECT_TRUE(GUIClip::GetEnabled()) << what;
        GUIClip::Pop(event, c.type);
        GUIClip::End(c.type);
    }
}

TEST_F(GUIClipTest, UnbalancedStacksAreReportedAndRepaired)
{
    LogCapture log;
    InputEvent event = MouseEvent(InputEvent::kMouseDown, Vector2f(0, 0));
    // No Begin has run, so there is no parent to place the rectangle in: the push is logged and
    // dropped.
    GUIClip::Push(event, event.type, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(log.Contains("GUIClip pushing empty stack not allowed."));
    EXPECT_TRUE(GUIClip::GetStack().empty());

    GUIClip::Begin(event, event.type);
    // The top entry belongs to Begin and End, so Pop refuses to take it. It is still there for the
    // End below, which therefore logs nothing more.
    GUIClip::Pop(event, event.type);
    EXPECT_TRUE(log.Contains("Invalid GUIClip stack popping"));
    EXPECT_EQ(GUIClip::GetStack().size(), 1u);
    GUIClip::End(event.type);
    EXPECT_EQ(log.Count(), 2u);

    struct Case
    {
        // Entries pushed after Begin and left open. A negative number empties the stack instead,
        // taking the top entry too.
        int pushes;
        int type;
        const char* message;
        // End takes one entry off whatever the balance: two pushes and the top entry make three,
        // and two are left. An emptied stack stays at 0.
        size_t left;
    };
    // The number in the message is the type handed to End, 7 for the repaint and 0 for the mouse
    // press. Used and ignored events get no message, however unbalanced the stack is.
    const char* kPushing = "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:7)";
    const char* kPopping = "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:0)";
    const Case cases[] = {
        {1, InputEvent::kRepaint, kPushing, 1},
        {2, InputEvent::kRepaint, kPushing, 2},
        {1, InputEvent::kUsed, nullptr, 1},
        {1, InputEvent::kIgnore, nullptr, 1},
        {-1, InputEvent::kMouseDown, kPopping, 0},
        {-1, InputEvent::kUsed, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        // The repaint's projection is not what this test is about.
        InputEvent e = MouseEvent(InputEvent::kMouseDown, Vector2f(0, 0));
        GUIClip::Begin(e, e.type);
        for (int i = 0; i < c.pushes; i++)
            GUIClip::Push(e, e.type, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        if (c.pushes < 0)
            GUIClip::EndThroughException();
        // The type may differ from the one Begin got; the choice between reporting and silence
        // rests on this one.
        GUIClip::End(c.type);
        if (c.message != nullptr)
        {
            // An ASSERT, because the next lines index the first report and must not run when there
            // is none.
            ASSERT_EQ(log.Count(), 1u) << c.type;
            EXPECT_EQ(log.Reports()[0].message, c.message);
            EXPECT_EQ(log.Reports()[0].mode, kLogError);
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u) << c.type;
        }
        EXPECT_EQ(GUIClip::GetStack().size(), c.left) << c.type;
        // Clears what the unbalanced case left, so that the next Begin starts on an empty stack.
        GUIClip::EndThroughException();
    }
}

TEST_F(GUIClipTest, TheGUIMatrixMapsPointsAndANonInvertibleOneIsRefused)
{
    LogCapture log;
    InputEvent event = MouseEvent(InputEvent::kMouseDown, Vector2f(40, 60));
    GUIClip::Begin(event, event.type);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    GUIClip::SetMatrix(event, event.type, scale);
    ExpectPoint(event.mousePosition, Vector2f(20, 30), "mouse under a doubling matrix");
    ExpectPoint(GUIClip::Unclip(Vector2f(20, 30)), Vector2f(40, 60), "unclip through the matrix");
    GUIClip::Push(event, event.type, Rectf(10, 10, 15, 15), Vector2f(0, 0), Vector2f(0, 0), false);
    // The mouse at GUI (20, 30) is outside (10, 10, 15, 15) once the matrix is undone.
    EXPECT_FALSE(GUIClip::GetEnabled());
    ExpectPoint(event.mousePosition, Vector2f(10, 20), "mouse in the group");

    Matrix4x4f flat;
    // A zero scale on z makes the determinant 0, so the matrix has no inverse to take the mouse
    // back to GUI points. The call is logged and the doubling matrix stays in force.
    flat.SetScale(Vector3f(1.0f, 1.0f, 0.0f));
    GUIClip::SetMatrix(event, event.type, flat);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message,
        "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
    EXPECT_EQ(GUIClip::GetMatrix().Get(0, 0), 2.0f);
    // A new call starts from the identity.
    GUIClip::EndThroughException();
    GUIClip::Begin(event, event.type);
    EXPECT_TRUE(GUIClip::GetMatrix().IsIdentity(1e-6f));
    GUIClip::End(event.type);
}

TEST_F(GUIClipTest, AnEmptyStackConvertsToZerosAndReappliesNothing)
{
    const Vector2f p(5, 6);
    ExpectPoint(GUIClip::Clip(p), Vector2f(0, 0), "clip");
    ExpectPoint(GUIClip::Unclip(p), Vector2f(0, 0), "unclip");
    ExpectRect(GUIClip::Clip(Rectf(1, 2, 3, 4)), Rectf(), "clip rectangle");
    ExpectRect(GUIClip::Unclip(Rectf(1, 2, 3, 4)), Rectf(), "unclip rectangle");
    InputEvent event = MouseEvent(InputEvent::kMouseDown, p);
    // With no entry to apply, the event keeps its absolute position instead of getting the zeros
    // that the conversions return.
    GUIClip::Reapply(event, event.type);
    ExpectPoint(event.mousePosition, p, "untouched event");

    GUIClip::SetEnabled(true);
    EXPECT_TRUE(GUIClip::GetEnabled());
    GUIClip::SetAbsoluteMousePosition(Vector2f(7, 8));
    ExpectPoint(GUIClip::GetAbsoluteMousePosition(), Vector2f(7, 8), "absolute mouse");
}

// The last projection matrix the device loaded, read back from the recorded GL calls.
bool LastProjection(const Calls& calls, Matrix4x4f& m)
{
    bool found = false;
    bool projectionMode = false;
    for (const std::string& call : calls)
    {
        // Loads go to whichever matrix mode was set last, so the mode is tracked to leave out
        // modelview and texture matrices. Calls with no mode switch before them are not counted as
        // projection loads.
        if (call.rfind("glMatrixMode(", 0) == 0)
            projectionMode = call.find("GL_PROJECTION") != std::string::npos;
        if (projectionMode && call.rfind("glLoadMatrixf({", 0) == 0)
        {
            const char* at = call.c_str() + std::string("glLoadMatrixf({").size();
            for (int i = 0; i < 16; i++)
            {
                int used = 0;
                // The %n stores how many characters were read and does not add to sscanf's result,
                // so 1 means that a number was found. That count then moves the pointer on to the
                // separators.
                if (std::sscanf(at, "%f%n", &m.m_Data[i], &used) != 1)
                    return false;
                at += used;
                while (*at == ',' || *at == ' ')
                    at++;
            }
            found = true;
        }
    }
    return found;
}

// Where the projection puts a local point, in pixels of the screen from its top left.
Vector2f ToScreenPixel(const Matrix4x4f& projection, const Vector2f& local, float width, float height)
{
    const Vector3f clip = projection.MultiplyPoint3(Vector3f(local.x, local.y, 0.0f));
    return Vector2f((clip.x + 1.0f) * 0.5f * width, (1.0f - clip.y) * 0.5f * height);
}

// Puts a property sheet of its own in place of the shared one, so that a test can read the clip
// texture matrix a repaint sets. The device and screen size have to be ready before the shader
// language starts.
class GUIClipRepaint : public GlobalRecordingDeviceTest
{
protected:
    void SetUp() override
    {
        GlobalRecordingDeviceTest::SetUp();
        GetScreenManager().SetResolution(320, 480, true, 0);
        // The shader language installs its own shared sheet when it starts: started first, so
        // that the one put back is the one it made.
        gGraphicsCaps.InitGLES();
        Shader::GetDefault();
        m_Saved = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetShared, &m_Shared);
    }
    void TearDown() override
    {
        GUIClip::EndThroughException();
        // The global pointer must stop referring to m_Shared before the fixture is destroyed, or
        // later users of the shared sheet would read freed memory.
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetShared, m_Saved);
        GlobalRecordingDeviceTest::TearDown();
    }

    // Null while the sheet holds no such matrix, so the tests assert on it before mapping points.
    const Matrix4x4f* ClipTextureMatrix() const { return m_Shared.GetMatrix(Varnix::FastPropertyName("_GUIClipTextureMatrix")); }

    Varnix::GlobalPropertySheet m_Shared;
    // Borrowed from the global slot and handed back in TearDown; the fixture does not own it.
    Varnix::GlobalPropertySheet* m_Saved = nullptr;
};

TEST_F(GUIClipRepaint, ARepaintDrawsLocalPointsAtTheEntrysPlaceAndClipsToItsVisibleRectangle)
{
    InputEvent event = MouseEvent(InputEvent::kRepaint, Vector2f(0, 0));
    GUIClip::Begin(event, event.type);
    // Discards what Begin recorded, so that the calls taken after the push are the push's own.
    TakeCalls();
    GUIClip::Push(event, event.type, Rectf(10, 20, 100, 50), Vector2f(-4, -6), Vector2f(0, 0), false);
    const Calls calls = TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glViewport(0, 0, 320, 480)"), calls.end());
    Matrix4x4f projection;
    ASSERT_TRUE(LastProjection(calls, projection));
    // A local point lands at itself plus the rectangle's origin plus the scroll.
    ExpectPoint(ToScreenPixel(projection, Vector2f(4, 6), 320, 480), Vector2f(10, 20), "visible corner");
    ExpectPoint(ToScreenPixel(projection, Vector2f(54, 36), 320, 480), Vector2f(60, 50), "inside");
    // The visible rectangle is in local points: the scroll of (-4, -6) moves the content up and
    // left, so the first point to be seen is (4, 6).
    ExpectRect(GUIClip::GetVisibleRect(), Rectf(4, 6, 100, 50), "visible rectangle");
    ExpectRect(GUIStyle::GetGUIClipRect(), Rectf(4, 6, 100, 50), "style clip rectangle");
    // The visible rectangle maps to the inner half of the clip texture.
    const Matrix4x4f* clipMatrix = ClipTextureMatrix();
    ASSERT_NE(clipMatrix, nullptr);
    // Here u = 0.25 + (x - 4) / 200 and v = 0.25 + (y - 6) / 100, so the rectangle's far corner
    // (104, 56) reaches 0.75 in both.
    const Vector3f lowCorner = clipMatrix->MultiplyPoint3(Vector3f(4, 6, 0));
    const Vector3f highCorner = clipMatrix->MultiplyPoint3(Vector3f(104, 56, 0));
    EXPECT_FLOAT_EQ(lowCorner.x, 0.25f);
    EXPECT_FLOAT_EQ(lowCorner.y, 0.25f);
    EXPECT_FLOAT_EQ(highCorner.x, 0.75f);
    EXPECT_FLOAT_EQ(highCorner.y, 0.75f);
    EXPECT_FLOAT_EQ(lowCorner.z, 1.0f);

    // Under a GUI matrix the content is scaled with it.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    // During a repaint a new matrix reloads the projection at once, with no further push. Local
    // (4, 6) sits at GUI point (10, 20) and doubles to pixel (20, 40).
    GUIClip::SetMatrix(event, event.type, scale);
    ASSERT_TRUE(LastProjection(TakeCalls(), projection));
    ExpectPoint(ToScreenPixel(projection, Vector2f(4, 6), 320, 480), Vector2f(20, 40), "scaled corner");
    ExpectPoint(ToScreenPixel(projection, Vector2f(14, 16), 320, 480), Vector2f(40, 60), "scaled inside");

    // Events other than the repaint leave the device alone.
    InputEvent press = MouseEvent(InputEvent::kMouseDown, Vector2f(0, 0));
    GUIClip::Reapply(press, press.type);
    // Empty because the calls of the matrix change were already taken above; anything found here
    // would come from Reapply.
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(GUIClipRepaint, AChildOutsideItsParentHidesEverythingDrawnInIt)
{
    InputEvent event = MouseEvent(InputEvent::kRepaint, Vector2f(0, 0));
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // The child starts at x = 210 and its parent ends at 110, so its visible width is 0. Scaling
    // by one over that width would put infinities or NaNs into the matrices, which the finite
    // checks below would catch.
    GUIClip::Push(event, event.type, Rectf(200, 0, 30, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    Matrix4x4f projection;
    ASSERT_TRUE(LastProjection(TakeCalls(), projection));
    for (float value : projection.m_Data)
        EXPECT_TRUE(std::isfinite(value));
    const Matrix4x4f* clipMatrix = ClipTextureMatrix();
    ASSERT_NE(clipMatrix, nullptr);
    for (float value : clipMatrix->m_Data)
        EXPECT_TRUE(std::isfinite(value));
    // Every point lands on the clip texture's transparent ring.
    for (const Vector2f& p : {Vector2f(0, 0), Vector2f(15, 15), Vector2f(-300, 900)})
    {
        const Vector3f uv = clipMatrix->MultiplyPoint3(Vector3f(p.x, p.y, 0));
        // One coordinate outside the inner half is enough to hide a point. The half runs from 0.25
        // up to but not including 0.75, and (15, 15), the middle of the child's own rectangle, has
        // to miss it too.
        EXPECT_TRUE(uv.x < 0.25f || uv.x >= 0.75f || uv.y < 0.25f || uv.y >= 0.75f) << p.x << ", " << p.y;
    }
}
}
