// The managed GUI's contents, settings, styles, skins and controls, driven from test scripts.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Calls static script methods by name, hands them native values and managed objects, and compares
// the texts or numbers they return with expected ones. This fixture serves checks that need only
// the managed runtime: contents, settings, texture placement and shader texts. A second fixture
// adds a recording graphics device for controls that draw, and its helper feeds a control a string
// of events and gets back one coded group per event. Expected strings are matched whole in nearly
// every check, so a change of format in the script classes breaks them as surely as a change of
// behaviour.
class GUIControls : public testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test calls into a runtime that
    // did not start.
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }

    // The name carries its parameter list, as in "ControlHint(string)". Arguments follow the Mono
    // invoke convention: value types by address, references as the object pointer itself, so
    // nullptr is a null reference. The checks do not stop the test, and the result comes back even
    // after a failure.
    ManagedResult Call(const char* method, std::vector<void*> arguments = {})
    {
        // The joined name is a temporary that lives until the end of this statement, long enough
        // for the call that reads its characters.
        const ManagedResult result = CallManaged((std::string("GUIControlsApi:") + method).c_str(), nullptr, arguments);
        EXPECT_TRUE(result.found) << method;
        EXPECT_EQ(result.exception, "") << method;
        return result;
    }
    std::string Text(const char* method, std::vector<void*> arguments = {}) { return Call(method, arguments).Text(); }
};
} // namespace

TEST_F(GUIControls, TemporaryContentsAreSharedAndKeepWhatTheCallDidNotWrite)
{
    EXPECT_EQ(Text("TempTwice(string,string)", {ManagedString("first"), ManagedString("second")}), "True|second|kept|True");

    // The script receives a managed object made from this texture, so the texture has to outlive
    // the call and is destroyed only afterwards.
    Texture2D* image = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    image->Reset();
    EXPECT_EQ(Text("TemporariesAreSeparate(HalvoEngine.Texture)", {ObjectToMonoObjectImpl(image)}), "True|words|True|True|both|True");
    DestroyObject(image);

    EXPECT_EQ(Text("Arrays()"), "2|ab|True") << "array temporaries are new contents";
    EXPECT_EQ(Text("NewContents()"), "||True|w||");
}

TEST_F(GUIControls, AContentsHintIsThirtySevenTimesItsTextsHashAndZeroWithoutText)
{
    EXPECT_EQ(Call("ControlHint(string)", {nullptr}).As<int>(), 0);
    EXPECT_EQ(Call("ControlHint(string)", {ManagedString("")}).As<int>(), 0);
    // The expected value is computed by a script too, so the test does not depend on which hash
    // the runtime gives a string.
    for (const char* text : {"Play", "Help", "a"})
        EXPECT_EQ(Call("ControlHint(string)", {ManagedString(text)}).As<int>(),
            Call("HashTimes37(string)", {ManagedString(text)}).As<int>())
            << text;
}

TEST_F(GUIControls, SettingsStartAsAFreshSkinsAndABlinkPeriodBelowZeroIsThePlatforms)
{
    EXPECT_EQ(Text("NewSettings()"), "True|True|RGBA(1.000, 1.000, 1.000, 1.000)|RGBA(0.500, 0.500, 1.000, 1.000)");
    // The limit is strict: -0.5 yields the platform's speed, while 0 is a valid stored period and
    // comes back as 0. Values pass through unchanged, which is why exact float comparison holds.
    const struct
    {
        float stored, expected;
    } cases[] = {{-1.0f, kGUICursorFlashSpeed}, {-0.5f, kGUICursorFlashSpeed}, {0.0f, 0.0f}, {0.25f, 0.25f}, {2.0f, 2.0f}};
    for (const auto& c : cases)
    {
        // The argument list holds non-const pointers, so the const table entry is copied to a
        // local whose address can be passed.
        float stored = c.stored;
        EXPECT_EQ(Call("BlinkPeriod(single)", {&stored}).As<float>(), c.expected) << c.stored;
    }
}

TEST_F(GUIControls, ScaleModesPlaceTheTextureAndChooseItsVisiblePart)
{
    // Mode 1 shrinks the source, mode 2 the screen rectangle, and both centre the rest. With
    // aspect 2 in a square of 100, mode 1 shows 1 / 2 = 0.5 of the width from (1 - 0.5) / 2 =
    // 0.25. Mode 2 draws 100 / 2 = 50 high from 20 + (100 - 50) / 2 = 45.
    const struct
    {
        float left, top, width, height;
        int mode;
        float aspect;
        const char* expected; // "screen|source"
    } cases[] = {
        // A 200 x 100 texture into 100 x 100: cropped across, fitted with bands above and below.
        {10, 20, 100, 100, 1, 2.0f, "10,20,100,100|0.25,0,0.5,1"},
        {10, 20, 100, 100, 2, 2.0f, "10,45,100,50|0,0,1,1"},
        // A 100 x 200 texture the other way round.
        {10, 20, 100, 100, 1, 0.5f, "10,20,100,100|0,0.25,1,0.5"},
        {10, 20, 100, 100, 2, 0.5f, "35,20,50,100|0,0,1,1"},
        // Equal aspects show the whole texture in the whole rectangle.
        {0, 0, 200, 100, 1, 2.0f, "0,0,200,100|0,0,1,1"},
        {0, 0, 200, 100, 2, 2.0f, "0,0,200,100|0,0,1,1"},
        // Stretching ignores the aspect.
        {5, 6, 30, 40, 0, 7.0f, "5,6,30,40|0,0,1,1"},
        // Other modes draw nothing.
        {0, 0, 100, 100, 3, 1.0f, "none"},
        {0, 0, 100, 100, -1, 1.0f, "none"},
    };
    for (const auto& c : cases)
    {
        float left = c.left, top = c.top, width = c.width, height = c.height, aspect = c.aspect;
        int mode = c.mode;
        const ManagedResult result = CallManaged("GUITextureDrawingApi:ScaledRects(single,single,single,single,int,single)", nullptr,
            {&left, &top, &width, &height, &mode, &aspect});
        EXPECT_EQ(result.Text(), c.expected) << c.mode << " " << c.aspect;
    }
    // A texture of no height has an infinite aspect: nothing visible, and no failure.
    for (int mode : {1, 2})
    {
        float left = 0, top = 0, width = 100, height = 100, aspect = INFINITY;
        const ManagedResult result = CallManaged("GUITextureDrawingApi:ScaledRects(single,single,single,single,int,single)", nullptr,
            {&left, &top, &width, &height, &mode, &aspect});
        EXPECT_EQ(result.exception, "");
        // Dividing by infinity gives zero. Mode 1 is left with a source of width 0 at 0.5, mode 2
        // with a screen height of 0 at 50. The bar in the searched text fixes which half of the
        // answer must match.
        EXPECT_NE(result.Text().find(mode == 1 ? "|0.5,0,0,1" : "0,50,100,0|"), std::string::npos) << result.Text();
    }
}

TEST_F(GUIControls, TheTwoTextureDrawingShadersParse)
{
    gGraphicsCaps.InitGLES();
    Shader::GetDefault();
    for (bool blend : {true, false})
    {
        const std::string text = CallManaged("GUITextureDrawingApi:ShaderText(bool)", nullptr, {&blend}).Text();
        // Capturing starts after the text was fetched, so the count below covers parsing alone.
        LogCapture log;
        std::unique_ptr<Varnix::IntShader> shader(Varnix::ParseShaderWithoutLink(text.c_str()));
        ASSERT_NE(shader, nullptr) << (log.Count() ? log.Messages()[0] : "");
        EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Messages()[0] : "");
        ASSERT_EQ(shader->GetSubShaderCount(), 1);
        EXPECT_EQ(shader->GetSubShader(0).GetPassCount(), 1);
    }
}

namespace
{
// Controls that draw need a device: the recording one.
class GUIControlPasses : public CameraTest::RecordingDeviceCameraFixture
{
protected:
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        // The runtime is checked after the base fixture's own set-up, and the tear-down runs the
        // other way round, with the base last.
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
    }
    void TearDown() override
    {
        // Drawn texts stay cached for the frames to come: this test's frame is over.
        TextMeshGenerator2::Flush();
        RecordingDeviceCameraFixture::TearDown();
    }
    // Kind 0 is the button and 1 the repeat button. Events are "type x y" joined by semicolons,
    // and the answer has one group for each, in the same order.
    std::string Drive(int kind, const char* events, bool enabled)
    {
        // Text drawn without the bundle's font reports it; that is not what these tests look at.
        LogCapture log;
        return CallManaged("GUIControlScripts:Drive(int,string,bool)", nullptr, {&kind, ManagedString(events), &enabled}).Text();
    }
};
} // namespace

TEST_F(GUIControlPasses, AButtonClicksOnAReleaseInsideThePressItSaw)
{
    // Types are 0 press, 1 release, 3 drag and 7 repaint. In "Fua;Tu-" the press returns false, is
    // used and takes the active control; the release returns true, is used and lets go of it.
    const struct
    {
        const char* events; // "type x y;..."
        bool enabled;
        const char* expected; // per event: result, used, active control held
    } cases[] = {
        {"0 20 20;1 20 20", true, "Fua;Tu-"},
        {"0 20 20;1 200 20", true, "Fua;Fu-"},  // released outside: no click, the release still used
        {"1 20 20", true, "F--"},                // a release it saw no press of
        {"0 200 20;1 20 20", true, "F--;F--"},   // pressed outside
        {"0 20 20;3 30 20;1 30 20", true, "Fua;Fua;Tu-"},
        {"0 20 20;1 20 20", false, "F--;F--"},   // disabled: deaf
        {"7 20 20", false, "F--"},               // but drawn
    };
    for (const auto& c : cases)
        EXPECT_EQ(Drive(0, c.events, c.enabled), c.expected) << c.events << " enabled " << c.enabled;
}

TEST_F(GUIControlPasses, ARepeatButtonIsTrueOnEachRepaintWhileHeldInsideAndOnTheRelease)
{
    // A repaint can return true without being used: "T-a" is true, unused, control still held.
    // Holding is required, so a lone repaint over the button gives "F--".
    const struct
    {
        const char* events;
        const char* expected;
    } cases[] = {
        {"0 20 20;7 20 20;7 20 20;1 20 20", "Fua;T-a;T-a;Tu-"},
        {"0 20 20;7 200 20;1 200 20", "Fua;F-a;Fu-"}, // held outside: owns the pointer, no repeat
        {"0 20 20;3 30 20", "Fua;F-a"},                // drags are not used
        {"7 20 20", "F--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Drive(1, c.events, true), c.expected) << c.events;
}

TEST_F(GUIControlPasses, LabelsTakeNoControlIDAndBoxesDo)
{
    EXPECT_EQ(CallManaged("GUIControlMoreScripts:IDsAroundLabelsAndBoxes()", nullptr, {}).Text(), "1,2");
}

TEST_F(GUIControlPasses, ControlsOutsideAPassRaiseTheArgumentException)
{
    for (int which = 0; which < 5; ++which)
        EXPECT_EQ(CallManaged("GUIControlScripts:OutsideAPass(int)", nullptr, {&which}).Text(), "System.ArgumentException") << which;
    EXPECT_EQ(CallManaged("GUIControlScripts:TooltipAfterReset()", nullptr, {}).Text(), "[]");
}

TEST_F(GUIControlPasses, TheGUIMatrixTurnsTheMouseAsItTurnsTheDrawing)
{
    // (20, 20) of the turned GUI is (300, 460) of the screen.
    float x = 300, y = 460;
    EXPECT_EQ(CallManaged("GUIControlMoreScripts:TurnedButton(single,single)", nullptr, {&x, &y}).Text(), "FuTu");
    // The same numbers as the GUI point, now taken as a screen point. Were the mouse left
    // unturned, this press would click and the one above would miss.
    x = 20, y = 20;
    EXPECT_EQ(CallManaged("GUIControlMoreScripts:TurnedButton(single,single)", nullptr, {&x, &y}).Text(), "F-F-");
}

TEST_F(GUIControlPasses, SettingOneColourPushesAllThree)
{
    for (int which = 0; which < 3; ++which)
    {
        // Gives 0.125, 0.25 and 0.375: different in each round, and exact in binary, so the
        // colours can be compared with ==.
        float red = 0.125f * float(which + 1);
        CallManaged("GUIControlMoreScripts:SetOneColour(int,single)", nullptr, {&which, &red});
        const ColorRGBAf set(red, 0.5f, 0.25f, 1.0f), white(1, 1, 1, 1);
        // The colour set in the previous round must be white again here, which shows that the two
        // colours a round does not set are written as well.
        EXPECT_EQ(GUIStyle::GetColor(), which == 0 ? set : white) << which;
        EXPECT_EQ(GUIStyle::GetBackgroundColor(), which == 1 ? set : white) << which;
        EXPECT_EQ(GUIStyle::GetContentColor(), which == 2 ? set : white) << which;
    }
}

TEST_F(GUIControlPasses, ASkinMissingStylesTexturesAndItsFontStillDrawsEveryBasicControl)
{
    MonoScript* script = NewScriptAsset("GUISkin", kEngineAssemblyIdentifier);
    MonoBehaviour* skin = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    skin->Reset();
    skin->SetScript(PPtr<MonoScript>(script), nullptr);
    // Setting the script is what gives the behaviour its managed skin object, and the call below
    // passes that object.
    ASSERT_NE(skin->GetInstance(), nullptr);
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    // The managed objects are fetched while the native ones exist and then outlive them. The skin
    // is thus tested with references to destroyed objects, not with plain nulls.
    MonoObject* goneTexture = ObjectToMonoObjectImpl(texture);
    MonoObject* goneFont = ObjectToMonoObjectImpl(font);
    DestroyObject(texture);
    DestroyObject(font);
    {
        // The missing pieces are reported; that is not what this test looks at.
        LogCapture log;
        const ManagedResult result = CallManaged("GUIControlScripts:DrawWithBrokenSkin(HalvoEngine.GUISkin,HalvoEngine.Texture2D,HalvoEngine.Font)",
            nullptr, {skin->GetInstance(), goneTexture, goneFont});
        EXPECT_EQ(result.exception, "");
        EXPECT_EQ(result.Text(), "drawn");
    }
    // The skin refers to the script asset, so it goes first.
    DestroyObject(skin);
    DestroyObject(script);
}
