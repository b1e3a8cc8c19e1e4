// The GUI-wide state scripts set through the GUI class, the process's copy buffer and the gizmos
// a player accepts and ignores.
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

namespace
{
// Fixture for calls that change GUI state belonging to the whole process, not to an object. It
// needs the managed runtime and nothing else. The tests write through a script call and read the
// native side, often the script's getter as well, and they put back much of what they set because
// the state outlives them.
class GUIBindings : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    // Reads the buffer the way a script would, through the managed getter, so it complements the
    // direct look at GetGUICopyBuffer.
    static std::string CopyBuffer()
    {
        return MonoStringToCpp(reinterpret_cast<MonoString*>(CallManaged("HalvoEngine.GUIUtility:get_systemCopyBuffer()", nullptr, {}).value));
    }
};

// Exact equality is right here because the colours are passed along without any arithmetic.
bool SameColour(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(GUIBindings, ColoursEnabledFlagAndDepthReachTheGUICore)
{
    // The twelve channel values are all different, so swapped colours or swapped channels can't go
    // unnoticed.
    ColorRGBAf tint(0.1f, 0.2f, 0.3f, 0.4f), background(0.5f, 0.6f, 0.7f, 0.8f), content(0.9f, 1.0f, 0.0f, 0.25f);
    const ManagedResult colours = CallManaged("GUIBindingCalls:UpdateColors", nullptr, {&tint, &background, &content});
    ASSERT_TRUE(colours.found);
    EXPECT_EQ(colours.exception, "");
    EXPECT_TRUE(SameColour(GUIStyle::GetColor(), tint));
    EXPECT_TRUE(SameColour(GUIStyle::GetBackgroundColor(), background));
    EXPECT_TRUE(SameColour(GUIStyle::GetContentColor(), content));

    // Any non-zero byte a script's boolean arrives as counts as true.
    for (ScriptingBool value : {ScriptingBool(0), ScriptingBool(1), ScriptingBool(0), ScriptingBool(0x80)})
    {
        CallManaged("HalvoEngine.GUI:INTERNAL_CALL_Internal_SetEnabled", nullptr, {&value});
        // 0x80 has its lowest bit clear, so code that compared with 1 or looked at that bit would
        // take it for false. A zero comes before each non-zero value, so that every true is a real
        // change.
        EXPECT_EQ(GUIStyle::GetEnabled(), value != 0) << int(value);
    }

    for (int depth : {3, -2, 0})
    {
        CallManaged("HalvoEngine.GUI:set_depth(int)", nullptr, {&depth});
        EXPECT_EQ(GUIManager::GetCurrentDepth(), depth);
        EXPECT_EQ(CallManaged("HalvoEngine.GUI:get_depth()", nullptr, {}).As<int>(), depth);
    }
    // The style colours are static and would tint whatever runs next in this process, so they go
    // back to white.
    GUIStyle::SetColor(ColorRGBAf(1, 1, 1, 1));
    GUIStyle::SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
    GUIStyle::SetContentColor(ColorRGBAf(1, 1, 1, 1));
}

TEST_F(GUIBindings, TheCopyBufferRoundTripsAnyTextAndNullEmptiesIt)
{
    // This needs a buffer no earlier test has filled. The test itself leaves it empty at the end.
    EXPECT_EQ(CopyBuffer(), "");
    // The long text is 5000 letters plus a two-byte and a three-byte UTF-8 sequence, 5005 bytes in
    // all. The text with a zero inside is built with its length of 3, since otherwise the string
    // would stop after "a".
    const std::string texts[] = {"copied", std::string(5000, 'x') + "\xC3\xA9\xE2\x82\xAC", std::string("a\0b", 3), ""};
    for (const std::string& text : texts)
    {
        CallManaged("HalvoEngine.GUIUtility:set_systemCopyBuffer(string)", nullptr, {ManagedString(text)});
        EXPECT_EQ(GetGUICopyBuffer(), text);
        EXPECT_EQ(CopyBuffer(), text);
    }
    // The loop ended with an empty text, so without something in the buffer first, a null that was
    // simply ignored would pass too.
    CallManaged("HalvoEngine.GUIUtility:set_systemCopyBuffer(string)", nullptr, {ManagedString("kept until null")});
    CallManaged("HalvoEngine.GUIUtility:set_systemCopyBuffer(string)", nullptr, {nullptr});
    EXPECT_EQ(CopyBuffer(), "");
}

TEST_F(GUIBindings, GizmosAreAcceptedAndReportWhiteAndTheIdentity)
{
    // The capture starts before the gizmo calls, so the zero at the end means that none of them
    // reported anything.
    LogCapture log;
    const ManagedResult colour = CallManaged("GUIBindingCalls:GizmoColourAfterEveryCall", nullptr, {nullptr, nullptr});
    ASSERT_TRUE(colour.found);
    EXPECT_EQ(colour.exception, "");
    EXPECT_TRUE(SameColour(colour.As<ColorRGBAf>(), ColorRGBAf(1, 1, 1, 1)));
    const Matrix4x4f matrix = CallManaged("GUIBindingCalls:GizmoMatrix", nullptr, {}).As<Matrix4x4f>();
    // The matrix is flat, with its diagonal at 0, 5, 10 and 15, the indices divisible by 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.m_Data[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(log.Count(), 0u);
}
TEST_F(GUIBindings, TheGUIUtilityFlagsReachTheManager)
{
    // The values alternate, so a setter that did nothing would fail at the next step. The last one
    // is false, which leaves both flags off.
    for (ScriptingBool value : {ScriptingBool(1), ScriptingBool(0), ScriptingBool(0x80), ScriptingBool(0)})
    {
        CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_SetDidGUIWindowsEatLastEvent", nullptr, {&value});
        EXPECT_EQ(GUIManager::GetDidGUIWindowsEatLastEvent(), value != 0);
        CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_SetMouseUsed", nullptr, {&value});
        EXPECT_EQ(GUIManager::GetMouseUsed(), value != 0);
        EXPECT_EQ(CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_GetMouseUsed", nullptr, {}).As<bool>(), value != 0);
    }
    // Both signs are tried, and 0 comes last so no direction is left behind.
    for (int direction : {1, -1, 0})
    {
        CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_SetKeyboardDirection", nullptr, {&direction});
        EXPECT_EQ(GUIManager::GetKeyboardDirection(), direction);
        EXPECT_EQ(CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_GetKeyboardDirection", nullptr, {}).As<int>(), direction);
    }
    int script = 1234;
    CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_SetKeyboardScriptInstanceID", nullptr, {&script});
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), script);
    // The ID is put back to 0, as the manager keeps it beyond this test.
    script = 0;
    CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_SetKeyboardScriptInstanceID", nullptr, {&script});
    EXPECT_EQ(CallManaged("HalvoEngine.GUISettings:INTERNAL_CALL_Internal_GetCursorFlashSpeed", nullptr, {}).As<float>(), kGUICursorFlashSpeed);
}

TEST_F(GUIBindings, APlayerHasOnlyTheGameSkinAndSaysSoForAnyOther)
{
    // The log is captured anew for each skin, so exactly one report has to come from each request.
    // It is an ordinary log entry: the call returns null and raises nothing.
    for (int skin : {1, 2, -1})
    {
        LogCapture log;
        const ManagedResult result = CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_Internal_LoadSkin", nullptr, {&skin});
        EXPECT_EQ(result.exception, "");
        EXPECT_EQ(result.value, nullptr) << skin;
        ASSERT_EQ(log.Count(), 1u) << skin;
        EXPECT_EQ(log.Reports()[0].message, "Asked for builtin editor skin in a player - This should NEVER happen");
        EXPECT_EQ(log.Reports()[0].mode, kLogLog);
    }
    // The test runtime's built-in resources hold no skin.
    int game = 0;
    // The result is null here as well, so it can't tell this skin from the refused ones. The
    // report checked above is what sets those apart.
    EXPECT_EQ(CallManaged("HalvoEngine.GUIUtility:INTERNAL_CALL_Internal_LoadSkin", nullptr, {&game}).value, nullptr);
}

// Conversions a script asks for inside a pushed group match the native stack's own.
TEST_F(GUIBindings, ClipMembersForwardToTheNativeStack)
{
    InputEvent event;
    event.type = InputEvent::kLayout;
    event.mousePosition = Vector2f(40.0f, 30.0f);
    // Begin starts the stack and Push opens a group with an offset and a scroll, so that clipping
    // has something to change. The checks below compare a script's answer with the native one for
    // the same input while this group is open.
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(10.0f, 20.0f, 100.0f, 50.0f), Vector2f(3.0f, 4.0f), Vector2f(0.0f, 0.0f), false);

    Vector2f point(5.0f, -6.0f);
    const Vector2f clipped = CallManaged("GUIBindingCalls:Clip", nullptr, {&point}).As<Vector2f>();
    EXPECT_EQ(clipped.x, GUIClip::Clip(point).x);
    EXPECT_EQ(clipped.y, GUIClip::Clip(point).y);
    const Vector2f unclipped = CallManaged("GUIBindingCalls:Unclip", nullptr, {&point}).As<Vector2f>();
    EXPECT_EQ(unclipped.x, GUIClip::Unclip(point).x);
    EXPECT_EQ(unclipped.y, GUIClip::Unclip(point).y);
    // Guards the comparisons above: if the group left points unchanged, a script call that merely
    // returned its argument would pass as well.
    EXPECT_NE(clipped.x, point.x);

    Rectf rect(1.0f, 2.0f, 30.0f, 40.0f);
    const Rectf clippedRect = CallManaged("GUIBindingCalls:ClipRect", nullptr, {&rect}).As<Rectf>();
    EXPECT_EQ(clippedRect.x, GUIClip::Clip(rect).x);
    EXPECT_EQ(clippedRect.height, GUIClip::Clip(rect).height);
    const Rectf unclippedRect = CallManaged("GUIBindingCalls:UnclipRect", nullptr, {&rect}).As<Rectf>();
    EXPECT_EQ(unclippedRect.y, GUIClip::Unclip(rect).y);
    EXPECT_EQ(unclippedRect.width, GUIClip::Unclip(rect).width);
    const Rectf visible = CallManaged("GUIBindingCalls:VisibleRect", nullptr, {}).As<Rectf>();
    EXPECT_EQ(visible.x, GUIClip::GetVisibleRect().x);
    EXPECT_EQ(visible.width, GUIClip::GetVisibleRect().width);

    const Matrix4x4f matrix = CallManaged("GUIBindingCalls:ClipMatrix", nullptr, {}).As<Matrix4x4f>();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.m_Data[i], GUIClip::GetMatrix().m_Data[i]) << i;

    Vector2f mouse(7.0f, 9.0f);
    CallManaged("GUIBindingCalls:SetAbsoluteMousePosition", nullptr, {&mouse});
    const Vector2f readMouse = CallManaged("GUIBindingCalls:AbsoluteMousePosition", nullptr, {}).As<Vector2f>();
    EXPECT_EQ(readMouse.x, GUIClip::GetAbsoluteMousePosition().x);
    // Compared with the literal 9 and not the native getter, so this also proves that the script's
    // write took effect.
    EXPECT_EQ(readMouse.y, 9.0f);

    Rectf clipRect(2.0f, 3.0f, 4.0f, 5.0f);
    CallManaged("GUIBindingCalls:SetGUIClipRect", nullptr, {&clipRect});
    EXPECT_EQ(GUIStyle::GetGUIClipRect().width, 4.0f);
    EXPECT_EQ(GUIStyle::GetGUIClipRect().y, 3.0f);

    Vector2f scroll(6.0f, 8.0f);
    // The new scroll is set before the stack is ended and begun again, as the check below looks at
    // the restarted stack.
    CallManaged("GUIBindingCalls:SetAbsoluteGUIScroll", nullptr, {&scroll});
    GUIClip::EndThroughException();
    GUIClip::Begin(event, event.type);
    // The scroll of 6 is now the stack's origin in x, so a point at 6 clips to 6 - 6 = 0.
    EXPECT_EQ(GUIClip::Clip(Vector2f(6.0f, 8.0f)).x, 0.0f);

    // The order matters: true comes last, so clipping isn't left disabled.
    for (ScriptingBool value : {ScriptingBool(0), ScriptingBool(1)})
    {
        CallManaged("HalvoEngine.GUIClip:set_enabled(bool)", nullptr, {&value});
        EXPECT_EQ(GUIClip::GetEnabled(), value != 0);
        EXPECT_EQ(CallManaged("HalvoEngine.GUIClip:get_enabled()", nullptr, {}).As<bool>(), value != 0);
    }
    // The stack and its scroll are static, so the test ends the one and zeroes the other. A scroll
    // left at (6, 8) would shift the next stack begun in this process.
    GUIClip::EndThroughException();
    GUIClip::SetAbsoluteGUIScroll(Vector2f(0.0f, 0.0f));
}
} // namespace
