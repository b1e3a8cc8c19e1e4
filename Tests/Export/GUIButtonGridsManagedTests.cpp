// Toggles, toolbars and selection grids of the managed GUI, driven through passes the test scripts
// run, on the recording device.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The skin of the containers' tests, with a toolbar look "Tab" whose first, middle and last
// buttons have styles of their own, a look "Half" with only a first-button style and a look
// "Onlymid" with only a middle one; every style added has 4-pixel margins.
class GUIButtonGrids : public CameraTest::RecordingDeviceCameraFixture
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
        ASSERT_EQ(CallManaged("GUIButtonGridScripts:AddToolbarStyles", nullptr, {}).exception, "");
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
        // Drawing without the bundle's font reports it; that is not what these tests look at.
        LogCapture log;
        const ManagedResult result = CallManaged(description.c_str(), nullptr, arguments);
        EXPECT_TRUE(result.found) << description;
        EXPECT_EQ(result.exception, "") << description;
        return result.Text();
    }

    MonoScript* m_SkinScript = nullptr;
    MonoBehaviour* m_Skin = nullptr;
};
} // namespace

// A toggle in (10, 10, 100, 40): per step the value, c (changed), u (used), a (holds the pointer).
TEST_F(GUIButtonGrids, AToggleFlipsOnAReleaseInsideThePressItTook)
{
    const struct
    {
        const char* what;
        const char* steps;
        bool value;
        const char* expected;
    } cases[] = {
        {"pressed and released inside", "0 20 20;1 30 30", false, "F-ua;Tcu-"},
        {"and back", "0 20 20;1 30 30", true, "T-ua;Fcu-"},
        {"released outside", "0 20 20;1 200 30", false, "F-ua;F-u-"},
        {"a drag is not used", "0 20 20;3 40 20;1 40 20", false, "F-ua;F--a;Tcu-"},
        {"pressed outside", "0 200 20;1 20 20", true, "T---;T---"},
        {"a release without its press", "1 20 20", false, "F---"},
        {"drawn on and off", "7 20 20", true, "T---"},
    };
    for (const auto& c : cases)
    {
        bool value = c.value;
        EXPECT_EQ(Text("GUIButtonGridScripts:Toggle", {ManagedString(c.steps), &value}), c.expected) << c.what;
    }
}

// Seven buttons in three columns over (10, 10, 300, 90) with 4-pixel margins: 97.33 x 27.33 each,
// three rows, the last holding one; left edges and widths whole, neighbours 4 pixels apart.
TEST_F(GUIButtonGrids, GridButtonsFillRowsOfTheColumnCountInWholePixels)
{
    int count = 7, xCount = 3;
    EXPECT_EQ(Text("GUIButtonGridScripts:Rects", {&count, &xCount}),
        "10,10,97,27.333;111,10,98,27.333;212,10,98,27.333;"
        "10,41.333,97,27.333;111,41.333,98,27.333;212,41.333,98,27.333;"
        "10,72.667,97,27.333");
    count = 2, xCount = 2;
    EXPECT_EQ(Text("GUIButtonGridScripts:Rects", {&count, &xCount}), "10,10,148,90;162,10,148,90");
}

namespace
{
struct GridCase
{
    const char* what;
    int kind; // 0 selection grid of "Cell", 1 toolbar of "Tab", 2 toolbar of the skin's button
    int count, xCount;
    const char* steps; // "type x y;..."
    int selected;
    const char* expected; // per step: the index, c (changed), u (used), a (holds the pointer)
};
} // namespace

// Rows of the seven-button grid start at y 10, 41.33 and 72.67; its columns at x 10, 111 and 212.
TEST_F(GUIButtonGrids, AGridSelectsTheButtonNearestItsRelease)
{
    const GridCase cases[] = {
        {"a click on the fifth", 0, 7, 3, "0 150 50;1 150 50", 0, "0-ua;4cu-"},
        {"a click on the selected one still changes", 0, 7, 3, "0 20 20;1 20 20", 0, "0-ua;0cu-"},
        {"a press in the gap takes the grid", 0, 7, 3, "0 109 20;1 110 20", 0, "0-ua;1cu-"},
        {"a release outside takes the nearest", 0, 7, 3, "0 20 20;1 500 20", 5, "5-ua;2cu-"},
        {"below the short last row", 0, 7, 3, "0 20 20;1 20 120", 0, "0-ua;6cu-"},
        {"beside the short last row, the row above is nearer", 0, 7, 3, "0 20 20;1 300 99", 0, "0-ua;5cu-"},
        {"a press outside the grid", 0, 7, 3, "0 20 200;1 20 20", 3, "3---;3---"},
        {"a release without its press", 0, 7, 3, "1 20 20", 3, "3---"},
        {"a drag is not used", 0, 7, 3, "0 20 20;3 150 20;1 150 20", 0, "0-ua;0--a;1cu-"},
        // Columns below 1 are one column: seven rows of 6.86 + 4 pixels.
        {"no columns", 0, 7, 0, "0 20 28;1 20 28", 0, "0-ua;1cu-"},
        {"columns below zero", 0, 7, -3, "0 20 95;1 20 95", 0, "0-ua;6cu-"},
        {"no buttons", 0, 0, 3, "0 20 20;1 20 20", 2, "2---;2---"},
        // A toolbar of three "Tab" buttons: 97.33 wide at x 10, 111 and 212.
        {"a toolbar", 1, 3, 0, "0 250 20;1 250 20", 0, "0-ua;2cu-"},
        {"a toolbar of the skin's button", 2, 3, 0, "0 150 20;1 150 20", 0, "0-ua;1cu-"},
    };
    for (const GridCase& c : cases)
    {
        int kind = c.kind, count = c.count, xCount = c.xCount, selected = c.selected;
        EXPECT_EQ(Text("GUIButtonGridScripts:Grid", {&kind, &count, &xCount, ManagedString(c.steps), &selected}), c.expected) << c.what;
    }
}

// A toolbar finds its end and middle looks by its base style's name; what the skin lacks falls back
// to the middle look, and the middle look to the base style.
TEST_F(GUIButtonGrids, AToolbarFindsItsEdgeStylesByTheBaseStylesName)
{
    const struct
    {
        const char* base;
        const char* expected; // base, first, middle, last
    } cases[] = {
        {"Tab", "Tab Tableft Tabmid Tabright"},
        {"tab", "tab Tableft Tabmid Tabright"},    // looked up without regard to case
        {"Plain", "Plain Plain Plain Plain"},
        {"Onlymid", "Onlymid Onlymidmid Onlymidmid Onlymidmid"},
        {"Half", "Half Halfleft Half Half"},
        {"", "button button button button"},       // null: the skin's button style
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text("GUIButtonGridScripts:EdgeStyles", {ManagedString(c.base)}), c.expected) << c.base;
}

// Three 100 x 40 cells 4 pixels apart from (0, 0): the selected button is drawn last and on; the
// pointer hovers by containment, or by nearness while the grid holds it.
TEST_F(GUIButtonGrids, TheSelectedButtonIsDrawnLastAndHoverFollowsThePointer)
{
    const struct
    {
        const char* what;
        int count, selected;
        float x, y;
        int holder; // 0 nobody, 1 the grid, 2 another control
        bool enabled;
        const char* expected; // index, style, h (hover) a (active) o (on)
    } cases[] = {
        {"over the last", 3, 1, 250, 20, 0, true, "0 Tableft ---;2 Tabright h--;1 Tabmid --o"},
        {"over the selected", 3, 1, 150, 20, 0, true, "0 Tableft ---;2 Tabright ---;1 Tabmid --o"},
        {"in a gap", 3, 1, 102, 20, 0, true, "0 Tableft ---;2 Tabright ---;1 Tabmid --o"},
        {"in a gap, the grid held", 3, 0, 102, 20, 1, true, "1 Tabmid -a-;2 Tabright -a-;0 Tableft hao"},
        {"far off, the grid held", 3, 0, 900, 20, 1, true, "1 Tabmid -a-;2 Tabright ha-;0 Tableft -ao"},
        {"the grid held, disabled", 3, 2, 50, 20, 1, false, "0 Tableft h--;1 Tabmid ---;2 Tabright -ao"},
        {"another control holds the pointer", 3, 1, 250, 20, 2, true, "0 Tableft ---;2 Tabright ---;1 Tabmid --o"},
        {"nothing selected", 3, 3, 50, 20, 0, true, "0 Tableft h--;1 Tabmid ---;2 Tabright ---"},
        {"a selection below zero", 3, -1, 900, 20, 0, true, "0 Tableft ---;1 Tabmid ---;2 Tabright ---"},
        {"two buttons: first and last", 2, 0, 900, 20, 0, true, "1 Tabright ---;0 Tableft --o"},
        {"one button: the base style", 1, 0, 50, 20, 0, true, "0 Tab --o"},
    };
    for (const auto& c : cases)
    {
        int count = c.count, selected = c.selected, holder = c.holder;
        float x = c.x, y = c.y;
        bool enabled = c.enabled;
        EXPECT_EQ(Text("GUIButtonGridScripts:Looks", {&count, &selected, &x, &y, &holder, &enabled}), c.expected) << c.what;
    }
}

// The repaint draws inside a clip of its own, which it takes away again, and counts the pointer
// over the grid as over GUI.
TEST_F(GUIButtonGrids, TheRepaintLeavesTheClipStackAndTellsWhetherThePointerIsOverIt)
{
    const struct
    {
        float x, y;
        bool over;
    } cases[] = {{150, 20, true}, {109, 20, true}, {150, 100, false}, {5, 5, false}};
    for (const auto& c : cases)
    {
        float x = c.x, y = c.y;
        LogCapture log;
        const ManagedResult result = CallManaged("GUIButtonGridScripts:RepaintToolbar", nullptr, {&x, &y});
        EXPECT_EQ(result.exception, "") << x << "," << y;
        EXPECT_EQ(result.As<bool>(), c.over) << x << "," << y;
        EXPECT_EQ(GUIClip::GetStack().size(), 0u) << x << "," << y;
    }
}

TEST_F(GUIButtonGrids, TogglesAndGridsOutsideAPassRaiseTheArgumentException)
{
    for (int which = 0; which < 3; ++which)
        EXPECT_EQ(Text("GUIButtonGridScripts:OutsideAPass", {&which}), "System.ArgumentException") << which;
}
