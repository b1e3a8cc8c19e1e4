// Sliders, scrollbars, groups, scroll views and the automatic layout of the managed GUI, driven
// through passes the test scripts run, on the recording device.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Export/GUIBindings.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Every pass runs with a skin of the test's own (GUIContainerScripts.UseSkin): 12-pixel
// scrollbars and arrows, a vertical slider thumb 12 high, and a track "MyBar" with 20-pixel arrows.
class GUIContainers : public CameraTest::RecordingDeviceCameraFixture
{
protected:
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        m_SkinScript = NewScriptAsset("GUISkin", kEngineAssemblyIdentifier);
        m_Skin = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        m_Skin->Reset();
        m_Skin->SetScript(PPtr<MonoScript>(m_SkinScript), nullptr);
        ASSERT_NE(m_Skin->GetInstance(), nullptr);
        ASSERT_EQ(CallManaged("GUIContainerScripts:UseSkin", nullptr, {m_Skin->GetInstance()}).exception, "");
    }

    void TearDown() override
    {
        CallManaged("GUIContainerScripts:Release", nullptr, {});
        GUIClip::EndThroughException();
        TextMeshGenerator2::Flush();
        DestroyObject(m_Skin);
        DestroyObject(m_SkinScript);
        RecordingDeviceCameraFixture::TearDown();
    }

    static std::string Text(const std::string& description, std::vector<void*> arguments = {})
    {
        const ManagedResult result = CallManaged(description.c_str(), nullptr, arguments);
        EXPECT_TRUE(result.found) << description;
        EXPECT_EQ(result.exception, "") << description;
        return result.Text();
    }

    static MonoObject* Event(int type, Vector2f mouse = Vector2f(0.0f, 0.0f))
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = mouse;
        return CreateManagedEvent(event);
    }

    MonoScript* m_SkinScript = nullptr;
    MonoBehaviour* m_Skin = nullptr;
};

std::string Slide(int kind, const char* steps, float value, float size, float start, float end, int padTop = 0, int padBottom = 0)
{
    const ManagedResult result = CallManaged("GUISliderScripts:Slide", nullptr,
        {&kind, ManagedString(steps), &value, &size, &start, &end, &padTop, &padBottom});
    EXPECT_EQ(result.exception, "") << steps;
    return result.Text();
}

struct SlideCase
{
    const char* what;
    int kind;
    const char* steps; // "type x y;..."
    float value, size, start, end;
    int padTop, padBottom;
    const char* expected; // per step: value, then c (changed) u (used) a (holds the pointer)
};

void ExpectSlides(const std::vector<SlideCase>& cases)
{
    for (const SlideCase& c : cases)
    {
        // Drawing without the bundle's font reports it; that is not what these tests look at.
        LogCapture log;
        EXPECT_EQ(Slide(c.kind, c.steps, c.value, c.size, c.start, c.end, c.padTop, c.padBottom), c.expected) << c.what;
    }
}
} // namespace

// A 0-to-10 slider on a 132-pixel track: (132 - 12) / 10 = 12 pixels a value, so value 5 puts the
// 12-wide thumb at x + 60 (here 70 to 82).
TEST_F(GUIContainers, ASliderFollowsThePointerTwelvePixelsAValue)
{
    ExpectSlides({
        {"a press on the thumb drags it without moving it", 0, "0 70 20;3 94 20;1 94 20", 5, 0, 0, 10, 0, 0, "5 -ua;7 cua;7 -u-"},
        {"the thumb's last pixel", 0, "0 81 20;1 81 20", 5, 0, 0, 10, 0, 0, "5 -ua;5 -u-"},
        {"just right of the thumb: jumps under the pointer", 0, "0 82 20;1 82 20", 5, 0, 0, 10, 0, 0, "5.5 cua;5.5 -u-"},
        {"a jump goes on as a drag", 0, "0 30 20;3 42 20;1 42 20", 5, 0, 0, 10, 0, 0, "1.167 cua;2.167 cua;2.167 -u-"},
        {"dragged past the end", 0, "0 70 20;3 300 20;1 300 20", 5, 0, 0, 10, 0, 0, "5 -ua;10 cua;10 -u-"},
        {"outside the track", 0, "0 5 20;0 70 35;3 94 20", 5, 0, 0, 10, 0, 0, "5 ---;5 ---;5 ---"},
        {"kept within the ends", 0, "7 0 0;2 0 0", 15, 0, 0, 10, 0, 0, "10 ---;10 ---"},
        {"kept within the ends below", 0, "7 0 0", -3, 0, 0, 10, 0, 0, "0 ---"},
        {"ends equal: presses ignored", 0, "0 70 20;0 10 20", 5, 0, 5, 5, 0, 0, "5 ---;5 ---"},
        {"no thumb style: inert and unclamped", 2, "0 70 20;7 0 0;1 70 20", 20, 0, 0, 10, 0, 0, "20 ---;20 ---;20 ---"},
        {"vertical, its thumb measured from its style", 1, "0 20 70;3 20 94;1 20 94", 5, 0, 0, 10, 0, 0, "5 -ua;7 cua;7 -u-"},
        {"vertical jump", 1, "0 20 30", 5, 0, 0, 10, 0, 0, "1.167 cua"},
    });
}

// A reversed slider (start above end) still shows its start at the left or top: dragging right
// moves toward the end.
TEST_F(GUIContainers, AReversedSliderShowsItsStartFirst)
{
    ExpectSlides({
        {"the start's thumb at the left", 0, "0 15 20;3 39 20;1 39 20", 10, 0, 10, 0, 0, 0, "10 -ua;8 cua;8 -u-"},
        {"a jump near the right end", 0, "0 130 20", 10, 0, 10, 0, 0, 0, "0.5 cua"},
        {"vertical", 1, "0 20 15;3 20 39", 10, 0, 10, 0, 0, 0, "10 -ua;8 cua"},
        // Mended: a reversed horizontal thumb took the track's full height; it takes the height
        // inside the padding, as a forward one does, so a press below it is no press on it.
        {"reversed, below the thumb in the padding", 0, "0 15 28", 10, 0, 10, 0, 3, 3, "10 cua"},
        {"forward, below the thumb in the padding", 0, "0 15 28", 0, 0, 0, 10, 3, 3, "0 cua"},
        {"reversed, on the thumb inside the padding", 0, "0 15 26", 10, 0, 10, 0, 3, 3, "10 -ua"},
    });
}

// A thumb with a size pages: a press on the track beside it moves the value by 0.9 of the size
// toward the press, without the changed flag (the scroll view reads the result) and without a drag.
TEST_F(GUIContainers, APressBesideAScrollbarsThumbPagesTowardIt)
{
    // Value 2, size 4 on 0 to 10: the thumb spans 34 to 94.
    ExpectSlides({
        {"right of the thumb", 0, "0 100 20;3 120 20;1 120 20", 2, 4, 0, 10, 0, 0, "5.6 -ua;5.6 --a;5.6 -u-"},
        {"left of the thumb, clamped at the start", 0, "0 20 20;1 20 20", 2, 4, 0, 10, 0, 0, "0 -ua;0 -u-"},
        {"clamped at the end less the size", 0, "0 135 20", 5, 4, 0, 10, 0, 0, "6 -ua"},
        {"reversed: right of the thumb pages toward the end", 0, "0 100 20", 5, 4, 10, 0, 0, 0, "1.4 -ua"},
        {"on the thumb: a drag", 0, "0 40 20;3 52 20", 2, 4, 0, 10, 0, 0, "2 -ua;3 cua"},
    });
}

// A held arrow moves the value 10 a repaint and once more on the release inside it; the arrows'
// widths come from their styles.
TEST_F(GUIContainers, AHeldScrollbarArrowStepsTenEachRepaint)
{
    ExpectSlides({
        {"right arrow held", 3, "0 160 15;7 160 15;7 160 15;1 160 15", 0, 2, 0, 100, 0, 0, "0 -ua;10 c-a;20 c-a;30 cu-"},
        {"held outside: no step", 3, "0 160 15;7 200 15;1 200 15", 0, 2, 0, 100, 0, 0, "0 -ua;0 --a;0 -u-"},
        {"left arrow", 3, "0 12 15;1 12 15", 50, 2, 0, 100, 0, 0, "50 -ua;40 cu-"},
        {"reversed: the right arrow goes toward the end", 3, "0 160 15;1 160 15", 50, 2, 100, 0, 0, 0, "50 -ua;40 cu-"},
        {"clamped at the end less the size", 3, "0 160 15;1 160 15", 95, 10, 0, 100, 0, 0, "90 -ua;90 cu-"},
        {"vertical: the down arrow", 5, "0 15 160;7 15 160;1 15 160", 0, 2, 0, 100, 0, 0, "0 -ua;10 c-a;20 cu-"},
    });
}

// The scrollbar given only its track finds the thumb and the arrows in the skin by the track's name
// and fixed endings; a part the skin lacks is reported each time and drawn with the error style.
TEST_F(GUIContainers, AScrollbarGivenItsTrackFindsItsPartsByName)
{
    {
        LogCapture log;
        // "MyBar"'s arrows are 20 wide: 170 is on the right one.
        EXPECT_EQ(Slide(4, "0 170 15;1 170 15", 0, 2, 0, 100), "0 -ua;10 cu-");
        EXPECT_EQ(log.CountContaining("Unable to find style"), 0);
    }
    LogCapture log;
    // Without parts the track is all slider: 160 pages.
    EXPECT_EQ(Slide(6, "0 160 15;1 160 15", 0, 2, 0, 100), "1.8 -ua;1.8 -u-");
    for (const char* part : {"'NoSuchBarthumb'", "'NoSuchBarleftbutton'", "'NoSuchBarrightbutton'"})
        EXPECT_EQ(log.CountContaining(std::string("Unable to find style ") + part), 2) << part;
}

TEST_F(GUIContainers, TheNewControlsOutsideAPassRaiseTheArgumentException)
{
    for (int which = 0; which < 6; ++which)
        EXPECT_EQ(Text("GUISliderScripts:OutsideAPass", {&which}), "System.ArgumentException") << which;
}

// A 100 x 100 view: content taller than it shows the vertical scrollbar, which narrows the clip by
// its width, and that may make the content too wide, bringing in the horizontal one.
TEST_F(GUIContainers, AScrollViewShowsTheScrollbarsItsContentNeedsAndClipsInsideThem)
{
    const struct
    {
        Rectf view;
        bool always;
        Rectf clip;
    } cases[] = {
        {Rectf(0, 0, 80, 300), false, Rectf(10, 10, 88, 100)},   // vertical only
        {Rectf(0, 0, 100, 300), false, Rectf(10, 10, 88, 88)},   // the vertical bar's room brings in the other
        {Rectf(0, 0, 300, 80), false, Rectf(10, 10, 100, 88)},   // horizontal only
        {Rectf(0, 0, 300, 95), false, Rectf(10, 10, 88, 88)},    // the horizontal bar's room brings in the other
        {Rectf(0, 0, 50, 50), false, Rectf(10, 10, 100, 100)},   // neither
        {Rectf(0, 0, 50, 50), true, Rectf(10, 10, 88, 88)},      // both, asked for
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        int owner = 6500;
        CallManaged("GUIContainerScripts:BeginPass", nullptr, {Event(InputEvent::kRepaint), &owner});
        Rectf position(10, 10, 100, 100), view = c.view;
        Vector2f scroll(0, 0);
        bool always = c.always;
        const ManagedResult result = CallManaged("GUIScrollViewScripts:ScrollView", nullptr, {&position, &scroll, &view, &always, &always});
        EXPECT_EQ(result.exception, "");
        ASSERT_EQ(GUIClip::GetStack().size(), 2u);
        const Rectf clip = GUIClip::GetStack().back().screenRect;
        EXPECT_EQ(clip, c.clip) << c.view.width << " x " << c.view.height << " gives " << clip.x << ", " << clip.y << ", " << clip.width << ", "
                                << clip.height;
        CallManaged("GUIScrollViewScripts:EndScrollView", nullptr, {});
        CallManaged("GUIContainerScripts:EndPass", nullptr, {});
        EXPECT_EQ(GUIClip::GetStack().size(), 0u);
        EXPECT_FALSE(log.Contains("GUIClip")) << c.view.width;
    }
}

// The content moves by the scroll position in whole pixels, even for fractional positions.
TEST_F(GUIContainers, AScrollViewsClipOffsetIsAWholeNumberOfPixels)
{
    const struct
    {
        float scroll, viewTop, offset;
    } cases[] = {{10.4f, 0, -10}, {10.6f, 0, -11}, {10.4f, 0.3f, -11}, {0.2f, 0, 0}, {199.9f, 0, -200}};
    for (const auto& c : cases)
    {
        LogCapture log;
        int owner = 6510;
        CallManaged("GUIContainerScripts:BeginPass", nullptr, {Event(InputEvent::kRepaint), &owner});
        Rectf position(10, 10, 100, 100), view(0, c.viewTop, 80, 300);
        Vector2f scroll(0, c.scroll);
        bool always = false;
        const Vector2f returned = CallManaged("GUIScrollViewScripts:ScrollView", nullptr, {&position, &scroll, &view, &always, &always}).As<Vector2f>();
        EXPECT_EQ(returned.y, c.scroll);
        ASSERT_EQ(GUIClip::GetStack().size(), 2u);
        EXPECT_EQ(GUIClip::GetStack().back().scrollOffset, Vector2f(0, c.offset)) << c.scroll << " " << c.viewTop;
        CallManaged("GUIScrollViewScripts:EndScrollView", nullptr, {});
        CallManaged("GUIContainerScripts:EndPass", nullptr, {});
    }
}

// Hidden scrollbars take their identifiers all the same, so a control after the view keeps its ID
// in the layout, the repaint and the input events.
TEST_F(GUIContainers, HiddenScrollbarsTakeTheSameControlIDsInEveryEvent)
{
    LogCapture log;
    for (bool always : {false, true})
        for (Rectf view : {Rectf(0, 0, 50, 50), Rectf(0, 0, 300, 300)})
            EXPECT_EQ(Text("GUIScrollViewScripts:IDsAcross", {&view, &always}), "8|8|8|8") << always << " " << view.width;
}

// A wheel turn inside the view scrolls it 20 a step on the next pass and is used; outside it is not.
TEST_F(GUIContainers, AWheelTurnInsideTheViewScrollsItOnTheNextPass)
{
    LogCapture log;
    const struct
    {
        const char* step;
        Vector2f scroll;
        const char* expected;
    } cases[] = {
        {"6 50 50 0 1", Vector2f(0, 0), "used|0,20"},
        {"6 50 50 0 -2", Vector2f(0, 100), "used|0,60"},
        {"6 200 200 0 1", Vector2f(0, 0), "-|0,0"},
        {"7 50 50", Vector2f(0, 30), "-|0,30"},
    };
    for (const auto& c : cases)
    {
        Vector2f scroll = c.scroll;
        EXPECT_EQ(Text("GUIScrollViewScripts:StepThenRepaint", {ManagedString(c.step), &scroll}), c.expected) << c.step;
    }
}

// Rectangles asked to be shown collect into their union; the next pass scrolls just far enough to
// show it.
TEST_F(GUIContainers, ScrollToRevealsTheUnionOfWhatWasAskedOnTheNextPass)
{
    LogCapture log;
    const struct
    {
        const char* rects;
        const char* union_;
    } unions[] = {
        {"50 0 50 10", "50,0,50,10"},
        // Mended: the second rectangle moved the first one to its left edge instead of growing it.
        {"50 0 50 10;0 0 10 10", "0,0,100,10"},
        {"0 0 10 10;50 0 50 10", "0,0,100,10"},
        {"10 10 10 10;30 40 5 5", "10,10,25,35"},
        {"30 40 5 5;10 10 10 10", "10,10,25,35"},
    };
    for (const auto& c : unions)
        EXPECT_EQ(Text("GUIScrollViewScripts:Reveal", {ManagedString(c.rects)}), c.union_) << c.rects;

    // The view shows 88 of its 300 (the horizontal bar's room is kept whether it shows or not).
    const struct
    {
        Rectf request;
        float scroll;
        const char* expected;
    } reveals[] = {
        {Rectf(0, 250, 10, 10), 0, "0,172"},
        {Rectf(0, 20, 10, 10), 100, "0,20"},
        {Rectf(0, 120, 10, 10), 100, "0,100"},
    };
    for (const auto& c : reveals)
    {
        Rectf request = c.request;
        Vector2f scroll(0, c.scroll);
        EXPECT_EQ(Text("GUIScrollViewScripts:RevealNextPass", {&request, &scroll}), c.expected) << c.request.y;
    }
}

// A group that shows nothing draws nothing and leaves the mouse to others; one with a background
// draws it and takes the mouse over it.
TEST_F(GUIContainers, AGroupThatShowsNothingDrawsNothingAndLeavesTheMouseToOthers)
{
    LogCapture log;
    Texture2D* background = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    background->Reset();
    ASSERT_TRUE(background->InitTexture(4, 4, kTexFormatRGBA32, false, 1));
    background->UpdateImageData();
    const struct
    {
        bool mouse;
        bool draws;
    } expected[] = {{false, false}, {true, true}, {true, false}};
    for (int which = 0; which < 3; ++which)
    {
        m_GL.Clear();
        EXPECT_EQ(CallManaged("GUIScrollViewScripts:GroupTakesTheMouse", nullptr, {&which, ObjectToMonoObjectImpl(background)}).As<bool>(),
            expected[which].mouse)
            << which;
        EXPECT_EQ(m_GL.CountOf("glDrawElements") + m_GL.CountOf("glDrawArrays") > 0, expected[which].draws) << which;
    }
    DestroyObject(background);
}

// The pushes of a rectangle alone and of a rectangle with a scroll offset, for the current event.
TEST_F(GUIContainers, TheShortPushesPlaceTheMouseInTheRectangle)
{
    EXPECT_EQ(Text("GUIScrollViewScripts:ShortPushes"), "20,30|15,35");
}

// Ends without a beginning: the scroll-view stack's invalid-operation error, or the clip stack's report.
TEST_F(GUIContainers, EndingWhatWasNotBegunFailsOnItsStack)
{
    const char* expected[] = {"System.InvalidOperationException", "System.InvalidOperationException", "nothing",
        "System.InvalidOperationException"};
    for (int which = 0; which < 4; ++which)
    {
        LogCapture log;
        EXPECT_EQ(Text("GUIScrollViewScripts:Unopened", {&which}), expected[which]) << which;
        EXPECT_EQ(log.CountContaining("Invalid GUIClip stack popping"), which == 2 ? 1 : 0) << which;
        EXPECT_EQ(GUIClip::GetStack().size(), 0u);
    }
}

// Sizes a script may pass (none, negative, huge, not finite) never fail, loop or leave the clip
// stack unbalanced, in any event.
TEST_F(GUIContainers, OddSizesNeitherFailNorUnbalanceTheClipStack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float position, size, value;
    } sizes[] = {{0, 0, 0}, {10, -50, 5}, {-1e30f, 1e30f, 1e30f}, {nan, nan, nan}, {0, inf, inf}, {inf, 12, -inf}, {5, 12, nan}};
    for (int type : {int(InputEvent::kLayout), int(InputEvent::kRepaint), int(InputEvent::kMouseDown), int(InputEvent::kMouseDrag), 6,
             int(InputEvent::kUsed)})
        for (const auto& s : sizes)
        {
            LogCapture log;
            float position = s.position, size = s.size, value = s.value;
            EXPECT_EQ(Text("GUIScrollViewScripts:OddSizes", {&type, &position, &size, &value}), "nothing")
                << type << " " << s.position << " " << s.size << " " << s.value;
            EXPECT_FALSE(log.Contains("GUIClip")) << type << " " << s.position << " " << s.size;
            EXPECT_EQ(GUIClip::GetStack().size(), 0u);
        }
}

// Stored styles may give the scrollbars and thumbs any fixed size and margin: nothing fails or
// unbalances the clip stack.
TEST_F(GUIContainers, OddStoredSizesNeitherFailNorUnbalanceTheClipStack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int type : {int(InputEvent::kLayout), int(InputEvent::kRepaint), int(InputEvent::kMouseDown), 6})
        for (float size : {0.0f, -40.0f, 500.0f, 1e30f, nan, inf})
        {
            LogCapture log;
            EXPECT_EQ(Text("GUIScrollViewScripts:OddStyles", {&type, &size}), "nothing") << type << " " << size;
            EXPECT_FALSE(log.Contains("GUIClip")) << type << " " << size;
            EXPECT_EQ(GUIClip::GetStack().size(), 0u);
        }
}

// The overloads that take their styles from the skin draw with the error style where there is
// no skin at all (the test runtime has no built-in one) or where the skin lacks the style.
TEST_F(GUIContainers, SkinStyledControlsDrawWithoutASkinOrWithASkinLackingTheirStyles)
{
    MonoBehaviour* lacking = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    lacking->Reset();
    lacking->SetScript(PPtr<MonoScript>(m_SkinScript), nullptr);
    ASSERT_NE(lacking->GetInstance(), nullptr);
    for (int type : {int(InputEvent::kLayout), int(InputEvent::kRepaint), int(InputEvent::kMouseDown), 6})
        for (MonoObject* skin : {static_cast<MonoObject*>(nullptr), lacking->GetInstance()})
        {
            // Drawing without the bundle's font reports it; that is not what this test looks at.
            LogCapture log;
            EXPECT_EQ(Text("GUIScrollViewScripts:SkinStyledControls", {&type, skin}), "nothing") << type << " " << (skin != nullptr);
            EXPECT_FALSE(log.Contains("GUIClip")) << type;
            EXPECT_EQ(GUIClip::GetStack().size(), 0u);
        }
    DestroyObject(lacking);
}

// Options of each kind by the table of kinds; a maximum below the minimum ends at the minimum.
TEST_F(GUIContainers, LayoutOptionsSetTheLimitsTheirKindsName)
{
    const struct
    {
        const char* options; // "kind value"; a dot makes a float
        const char* expected;
    } cases[] = {
        {"0 50.0", "50-50 0-0 s01 spacing 0 set w-"},
        {"1 30.0", "0-0 30-30 s10 spacing 0 set -h"},
        {"2 40.0", "40-40 0-0 s11 spacing 0 set w-"},
        {"3 60.0", "0-60 0-0 s01 spacing 0 set w-"},
        {"2 50.0;3 30.0", "30-30 0-0 s01 spacing 0 set w-"},
        {"4 20.0;5 70.0", "0-0 20-70 s10 spacing 0 set -h"},
        {"2 80.0;5 10.0", "80-80 0-10 s10 spacing 0 set wh"},
        {"6 0;7 0", "0-0 0-0 s00 spacing 0 set --"},
        {"13 6.5", "0-0 0-0 s11 spacing 6.5 set --"},
        {"8 1;9 1;10 1;11 1;12 1", "0-0 0-0 s11 spacing 0 set --"},
        {"0 50", "System.InvalidCastException"},
        {"6 1.0", "System.InvalidCastException"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text("GUILayoutScripts:Options", {ManagedString(c.options)}), c.expected) << c.options;
}

TEST_F(GUIContainers, AnEntryStretchesAsItsStyleSaysUnlessItsSizeIsFixed)
{
    const struct
    {
        float fixedWidth;
        bool stretchWidth;
        float fixedHeight;
        bool stretchHeight;
        const char* expected;
    } cases[] = {
        {0, true, 0, false, "s10 margin 1,2,3,4 plain"},
        {40, true, 0, true, "s01 margin 1,2,3,4 plain"},
        {0, false, 30, true, "s00 margin 1,2,3,4 plain"},
    };
    for (const auto& c : cases)
    {
        float fw = c.fixedWidth, fh = c.fixedHeight;
        bool sw = c.stretchWidth, sh = c.stretchHeight;
        EXPECT_EQ(Text("GUILayoutScripts:Adopt", {&fw, &sw, &fh, &sh}), c.expected) << c.fixedWidth << " " << c.fixedHeight;
    }
}

// Columns and rows: the children add up along the group with the spacing and the larger of two
// neighbouring margins between them, and the widest counts across it; the room is shared out
// between the limits and then to the stretching ones.
TEST_F(GUIContainers, GroupsMeasureAndPlaceTheirEntries)
{
    const struct
    {
        const char* what;
        bool vertical;
        const char* padding;
        float spacing;
        const char* fixedSize;
        const char* entries;
        Rectf place;
        const char* expected; // limits and stretch | margin | entries' rectangles
    } cases[] = {
        {"plain column", true, "", 0, "", "item 10 20 5 5;item 30 40 8 8", Rectf(0, 0, 100, 100),
            "30-40 13-13 s10 | 0,0,0,0 | 0,0,20,5 0,5,40,8"},
        {"plain row with margins, a space, spacing and a stretching entry", false, "", 4, "",
            "item 10 20 5 5 m=2,3,1,1;space 6;item 30 30 8 12 sw m=5,1,2,0", Rectf(0, 0, 200, 50),
            "55-65 9-13 s20 | 2,1,1,0 | 2,0,20,5 26,-1,6,6 41,1,154,12"},
        {"padded column with spacing", true, "4 6 3 2", 5, "", "item 10 20 5 5 sw;item 30 40 8 8 m=1,8,2,2", Rectf(10, 20, 100, 60),
            "49-59 25-25 s10 | 0,0,0,0 | 14,23,90,5 14,35,40,8"},
        {"fixed size", false, "", 0, "70 30", "item 10 20 5 5", Rectf(0, 0, 200, 200), "70-70 30-30 s00 | 0,0,0,0 | 0,0,20,5"},
        {"a row short of room shares it between the limits", false, "", 0, "", "item 10 30 5 5;item 20 40 5 5", Rectf(0, 0, 46, 10),
            "30-70 5-5 s10 | 0,0,0,0 | 0,0,18,5 18,0,28,5"},
        {"empty and plain", true, "", 0, "", "", Rectf(3, 4, 50, 60), "0-0 0-0 s00 | 0,0,0,0 |"},
        {"empty and padded", true, "4 6 3 2", 0, "", "", Rectf(3, 4, 50, 60), "10-10 5-5 s00 | 0,0,0,0 |"},
    };
    for (const auto& c : cases)
    {
        bool vertical = c.vertical;
        float spacing = c.spacing;
        Rectf place = c.place;
        EXPECT_EQ(Text("GUILayoutScripts:Arrange", {&vertical, ManagedString(c.padding), &spacing, ManagedString(c.fixedSize),
                           ManagedString(c.entries), &place}),
            c.expected)
            << c.what;
    }
}

TEST_F(GUIContainers, LayoutCachesBelongToTheirOwnersAndAWindowsTopLevelLaysOutTheWindow)
{
    int owner = 6600;
    EXPECT_EQ(Text("GUILayoutScripts:EmptyTopLevel", {&owner}), "0,0,0,0 | 0-0 0-0 s00");
    int id = 6601;
    EXPECT_EQ(Text("GUILayoutScripts:CachesApart", {&id}), "True True True");
    bool forced = true;
    EXPECT_EQ(Text("GUILayoutScripts:WindowTopLevel", {&id, &forced}), "6601 True True 150-150 80-80 s00 True");
    forced = false;
    ++id;
    EXPECT_EQ(Text("GUILayoutScripts:WindowTopLevel", {&id, &forced}), "6602 True True 0-0 0-0 s10 True");
    // The layout event starts a fresh top level, the repaint after it reuses it.
    MonoObject* layout = Event(InputEvent::kLayout);
    MonoObject* repaint = Event(InputEvent::kRepaint);
    ++owner;
    EXPECT_EQ(Text("GUIPassScripts:LayoutCaches", {layout, repaint, &owner}), "True True");
}

TEST_F(GUIContainers, TheLayoutsDebugTextListsEachEntryIndentedUnderItsGroup)
{
    EXPECT_EQ(Text("GUILayoutScripts:DebugText"),
        "(no style) GUILayoutGroup (0, 0, 0, 0) width 0-0 height 0-0\n"
        "    box GUILayoutItem (1, 11, 2, 7) width 10-20 height 5-5 stretch-width\n"
        "    (no style) GUILayoutGroup (0, 0, 0, 0) width 0-0 height 0-0");
}
