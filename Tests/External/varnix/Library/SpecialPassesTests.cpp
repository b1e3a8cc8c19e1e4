// Special passes: use passes taken from other shaders (their separation message, names of any
// length, upper-case pass names, references that apply the pass they stand for), the temporary
// textures of grab and off-screen passes with their sizes, one grab per frame and camera, the
// clean-up an off-screen pass leaves, both skipped where the device makes no render targets, and
// script passes through a stand-in script host.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/specialpasses.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace Varnix;

namespace specialpasstests
{
// Shaders found by name, parsed from the texts a test gives.
std::map<std::string, std::string>& ShaderTexts()
{
    // A function-local static is built on first use, so the map is there whenever a test or the
    // lookup asks for it.
    static std::map<std::string, std::string> texts;
    return texts;
}

// Owns the shaders that lookups have parsed. Clearing it destroys them, so raw pointers from
// FindTestShader end there.
std::map<std::string, std::unique_ptr<IntShader>>& ParsedShaders()
{
    static std::map<std::string, std::unique_ptr<IntShader>> shaders;
    return shaders;
}

// Looks among the parsed shaders first and parses a text on the first request only. Repeated
// lookups of a name therefore give the same pointer until ParsedShaders is cleared, which lets a
// test compare pass addresses. A name without a text gives null.
IntShader* FindTestShader(const std::string& name)
{
    std::map<std::string, std::unique_ptr<IntShader>>::iterator parsed = ParsedShaders().find(name);
    if (parsed != ParsedShaders().end())
        return parsed->second.get();
    std::map<std::string, std::string>::const_iterator text = ShaderTexts().find(name);
    if (text == ShaderTexts().end())
        return nullptr;
    IntShader* shader = ParseShader(text->second.c_str());
    // The result is stored even if parsing gave null; a later lookup then finds that null entry
    // and does not parse again.
    ParsedShaders()[name].reset(shader);
    return shader;
}

// BASE carries the light mode, lighting, material and texture that the reference test looks for;
// OTHER gives the shader a second pass that must not be picked.
const char* const kLitText = "Shader \"Lit\" { SubShader {"
                             " Pass { Name \"BASE\" Tags { \"LightMode\" = \"Vertex\" } Lighting On Material { Diffuse (1,0,0,1) }"
                             " SetTexture [_MainTex] { combine texture * primary } }"
                             " Pass { Name \"OTHER\" } } }";

// Lets UsePass find shaders by name in ShaderTexts for the length of one test. The lookup hooks
// and both maps outlive the fixture, so TearDown has to put the hooks back and empty the maps, or
// the next test would find this one's shaders.
class UsePasses : public GlobalRecordingDeviceTest
{
protected:
    void SetUp() override
    {
        GlobalRecordingDeviceTest::SetUp();
        InitVarnix();
        // Taken before the test's own hooks go in; afterwards the installed ones could no longer
        // be read back.
        m_InstalledLookup = &GetShaderLookupHooks();
        // Static, so the table's address stays good after SetUp returns.
        static const ShaderLookupHooks kFindTestShader = {&FindTestShader};
        SetShaderLookupHooks(&kFindTestShader);
        ShaderTexts()["Lit"] = kLitText;
    }
    void TearDown() override
    {
        SetShaderLookupHooks(m_InstalledLookup);
        ParsedShaders().clear();
        ShaderTexts().clear();
        GlobalRecordingDeviceTest::TearDown();
    }

    const ShaderLookupHooks* m_InstalledLookup = nullptr;
};

// The camera a test pretends to draw with: a slot is being drawn, with these matrices.
struct TestContext
{
    bool m_Drawing = true;
    // Tests change this number to act as another camera, since a grab is made once per frame and
    // camera.
    int m_Camera = 10;
    Matrix4x4f m_Projection;
    Matrix4x4f m_WorldToCamera;
    Matrix4x4f m_ObjectToWorld;
    // Counts calls of the last hook in kTestContext, which stands in for loading an orthographic
    // projection.
    int m_OrthoLoads = 0;
};

// The hooks are plain functions without captures, so they reach the test's state through this one
// shared object.
TestContext& TheTestContext()
{
    static TestContext context;
    return context;
}

// Hands out the matrices through its reference parameters and returns the number that tells
// cameras apart.
int TestCamera(Matrix4x4f& projection, Matrix4x4f& worldToCamera, bool& orthographic)
{
    projection = TheTestContext().m_Projection;
    worldToCamera = TheTestContext().m_WorldToCamera;
    orthographic = false;
    return TheTestContext().m_Camera;
}

const SpecialPassHooks kTestContext = {
    [] { return TheTestContext().m_Drawing; },
    &TestCamera,
    [] { return TheTestContext().m_ObjectToWorld; },
    [] { ++TheTestContext().m_OrthoLoads; },
};

// Runs grab and off-screen passes on a recording device with a 320 x 480 screen and a pretended
// camera. ParsedPass builds the pass and makes its shader current; the test then applies it and
// reads the recorded calls. Much of what a pass touches is global, such as the active texture, the
// pending clean-up and the hooks, so TearDown resets each of these before the device goes.
class RenderToTexturePasses : public GlobalRecordingDeviceTest
{
protected:
    void SetUp() override
    {
        // Comes before the base SetUp so that the choice is in place when the recording device is
        // made.
        GfxDevice::SetRenderTargetsEnabled(m_Targets);
        GlobalRecordingDeviceTest::SetUp();
        InitVarnix();
        GetScreenManager().SetResolution(320, 480, true, 0);
        // m_Context is a reference, so this assignment resets the shared context itself and wipes
        // what an earlier test changed, such as m_Drawing or the load count.
        m_Context = TestContext();
        m_Context.m_Projection.SetPerspective(60.0f, 320.0f / 480.0f, 0.3f, 100.0f);
        // The view and object matrices differ from identity so that leaving either out of the
        // texture matrix would change the result.
        m_Context.m_WorldToCamera.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
        m_Context.m_ObjectToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        SetSpecialPassHooks(&kTestContext);
    }
    void TearDown() override
    {
        // Cleared before the shaders are destroyed, as it may point at the last one parsed.
        currentShader = nullptr;
        m_Shaders.clear();
        SetSpecialPassHooks(nullptr);
        g_CleanupFunction = nullptr;
        // No texture may still be active when the buffer manager gives its textures up in the next
        // step.
        RenderTexture::SetActive(nullptr);
        RenderBufferManager::Cleanup();
        R2TPass::DidClearAllTempRenderTextures();
        GlobalRecordingDeviceTest::TearDown();
        GfxDevice::SetRenderTargetsEnabled(false);
        gGraphicsCaps.InitGLES();
    }

    // The first pass of the only subshader of a parsed text, kept to the end of the test.
    template <class T>
    T* ParsedPass(const std::string& text)
    {
        // The vector owns the shader, and with it the returned pass stays valid until TearDown. A
        // failed parse leaves a null entry, which the check below catches.
        m_Shaders.emplace_back(ParseShaderWithoutLink(text.c_str()));
        IntShader* shader = m_Shaders.back().get();
        if (shader == nullptr || shader->GetSubShaderCount() == 0 || shader->GetSubShader(0).GetPassCount() == 0)
            return nullptr;
        // Each call moves currentShader to the newest shader; a pass from an earlier call stays
        // alive but its shader is no longer current.
        currentShader = shader;
        // A first pass of another kind gives null here, so callers assert on the pointer.
        return dynamic_cast<T*>(shader->GetSubShader(0).GetPass(0));
    }

    int Clears(const Calls& calls, const std::string& color)
    {
        // Compares the whole recorded text, so the colour must be written just as the device notes
        // it, such as "0, 1, 0, 0".
        return int(std::count(calls.begin(), calls.end(), "glClearColor(" + color + ")"));
    }

    bool m_Targets = true;
    TestContext& m_Context = TheTestContext();
    std::vector<std::unique_ptr<IntShader>> m_Shaders;
    ScopedManager<TimeManager> m_Time{ManagerContext::kTimeManager};
};

class RenderToTexturePassesWithoutTargets : public RenderToTexturePasses
{
protected:
    // The constructor runs before SetUp, which is what lets SetUp read the changed m_Targets.
    RenderToTexturePassesWithoutTargets() { m_Targets = false; }
};
}

using namespace specialpasstests;

TEST_F(UsePasses, ANameWithoutAShaderPartIsReportedAndItsSubShaderDropped)
{
    // NoSlash has no separator, and /BASE has one but nothing before it; both get the same
    // message.
    for (const char* name : {"NoSlash", "/BASE"})
    {
        SCOPED_TRACE(name);
        LogCapture log;
        std::unique_ptr<IntShader> shader(ParseShader(
            (std::string("Shader \"User\" { SubShader { UsePass \"") + name + "\" } SubShader { Pass { Name \"PLAIN\" } } }").c_str()));
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{std::string("Varnix error: UsePass: unable to separate shader/passname part in '") + name + "'"});
        // Two subshaders were written and one is left, so PLAIN has moved up to index 0.
        ASSERT_EQ(shader->GetSubShaderCount(), 1);
        EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->m_Name, "PLAIN");
    }
}

TEST_F(UsePasses, PassNamesAreUpperCaseAndUnknownShadersFindNothing)
{
    // Three ways to miss: Lit exists but its pass is BASE and not Base, Lit has no pass MISSING,
    // and no text is registered for Missing.
    for (const char* name : {"Lit/Base", "Lit/MISSING", "Missing/BASE"})
    {
        SCOPED_TRACE(name);
        LogCapture log;
        std::unique_ptr<IntShader> shader(ParseShader(
            (std::string("Shader \"User\" { SubShader { UsePass \"") + name + "\" } SubShader { Pass { Name \"PLAIN\" } } }").c_str()));
        ASSERT_NE(shader, nullptr);
        // Unlike a name that cannot be split, a pass that is not found drops its subshader without
        // a message.
        EXPECT_EQ(log.Count(), 0u);
        ASSERT_EQ(shader->GetSubShaderCount(), 1);
        EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->m_Name, "PLAIN");
    }
}

TEST_F(UsePasses, AReferenceAppliesThePassItStandsFor)
{
    std::unique_ptr<IntShader> user(ParseShader("Shader \"User\" { SubShader { UsePass \"Lit/BASE\" Pass { Name \"TINT\" Blend DstColor Zero } } }"));
    ASSERT_NE(user, nullptr);
    // This gives the same shader object that UsePass resolved to, because FindTestShader keeps
    // what it parsed; the address comparison below rests on that.
    IntShader* lit = FindTestShader("Lit");
    ASSERT_NE(lit, nullptr);
    Pass* base = lit->GetSubShader(0).GetPass(0);
    ASSERT_EQ(user->GetSubShaderCount(), 1);
    const SubShader& subShader = user->GetSubShader(0);
    ASSERT_EQ(subShader.GetPassCount(), 2);
    const UsePass::PassReference* reference = dynamic_cast<const UsePass::PassReference*>(subShader.GetPass(0));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(&reference->GetReferencedPass(), base);
    EXPECT_EQ(reference->m_Name, "BASE");
    // One reference is held by Lit and one by the PassReference.
    EXPECT_EQ(base->GetRefCount(), 2);
    user->PostLoad();
    EXPECT_EQ(subShader.GetPass(0)->GetLightMode(), kPassLightVertex);
    EXPECT_EQ(subShader.GetPass(1)->m_Name, "TINT");

    // The same calls as the pass itself.
    currentShader = user.get();
    TakeCalls();
    ASSERT_TRUE(subShader.GetPass(0)->ApplyPass());
    const Calls throughReference = TakeCalls();
    // The device forgets the state set through the reference, and the calls noted so far are
    // thrown away. Otherwise base would start from state already in place and its calls could not
    // be compared fairly.
    Device().InvalidateState();
    TakeCalls();
    ASSERT_TRUE(base->ApplyPass());
    EXPECT_EQ(TakeCalls(), throughReference);
    // Two empty lists would also be equal, so this makes sure that the pass's Lighting On really
    // reached the device.
    EXPECT_NE(std::find(throughReference.begin(), throughReference.end(), "glEnable(GL_LIGHTING)"), throughReference.end());
    currentShader = nullptr;

    // A copy references the same pass; the reference keeps it alive past its shader.
    Pass* copy = subShader.GetPass(0)->Clone();
    EXPECT_EQ(&dynamic_cast<UsePass::PassReference&>(*copy).GetReferencedPass(), base);
    EXPECT_EQ(base->GetRefCount(), 3);
    // Destroying Lit takes away one of the three references; those of user's pass and of the copy
    // remain.
    ParsedShaders().clear();
    EXPECT_EQ(base->GetRefCount(), 2);
    copy->Release();
    user.reset();
}

TEST_F(UsePasses, AShaderNameOfAnyLengthResolves)
{
    // With 300 characters before the slash, a lookup that cut the name short would not find the
    // registered text.
    const std::string longName(300, 'L');
    ShaderTexts()[longName] = "Shader \"" + longName + "\" { SubShader { Pass { Name \"BASE\" Lighting On } } }";
    std::unique_ptr<IntShader> user(ParseShader(("Shader \"User\" { SubShader { UsePass \"" + longName + "/BASE\" } }").c_str()));
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->GetSubShader(0).GetPassCount(), 1);
    EXPECT_NE(dynamic_cast<UsePass::PassReference*>(user->GetSubShader(0).GetPass(0)), nullptr);
}

TEST_F(RenderToTexturePasses, GrabTexturesAreSizedByTheTargetOrTheirOwnSize)
{
    // With no options the texture is half the target's size on each side: 320 x 480 gives 160 x
    // 240.
    GrabPass* scaled = ParsedPass<GrabPass>("Shader \"S\" { SubShader { GrabPass { } } }");
    ASSERT_NE(scaled, nullptr);
    RenderTexture* screenHalf = scaled->GetSizedTexture();
    ASSERT_NE(screenHalf, nullptr);
    EXPECT_EQ(screenHalf->GetDataWidth(), 160);
    EXPECT_EQ(screenHalf->GetDataHeight(), 240);
    // The slot keeps its texture while the size holds.
    EXPECT_EQ(scaled->GetSizedTexture(), screenHalf);

    RenderTexture* target = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    target->SetWidth(100);
    target->SetHeight(50);
    // The active texture now replaces the screen as the measure, so 100 x 50 gives 50 x 25.
    RenderTexture::SetActive(target);
    RenderTexture* targetHalf = scaled->GetSizedTexture();
    EXPECT_EQ(targetHalf->GetDataWidth(), 50);
    EXPECT_EQ(targetHalf->GetDataHeight(), 25);
    // The change of size gave the 160 x 240 texture back, and it waits among the free ones.
    EXPECT_EQ(RenderBufferManager::GetFreeTextures().size(), 1u);
    RenderTexture::SetActive(nullptr);
    DestroyObject(target);

    GrabPass* square = ParsedPass<GrabPass>("Shader \"S\" { SubShader { GrabPass { TextureSize 64 } } }");
    ASSERT_NE(square, nullptr);
    RenderTexture* sized = square->GetSizedTexture();
    EXPECT_EQ(sized->GetDataWidth(), 64);
    EXPECT_EQ(sized->GetDataHeight(), 64);

    // Scales no texture can take are no size at all.
    for (const char* scale : {"-2", "100000"})
    {
        GrabPass* odd = ParsedPass<GrabPass>(std::string("Shader \"S\" { SubShader { GrabPass { TextureScale ") + scale + " } } }");
        ASSERT_NE(odd, nullptr) << scale;
        // A side of 0 asks for the camera's viewport, and there is no camera here.
        const RenderTexture* texture = odd->GetSizedTexture();
        // Either outcome is accepted: no texture, or one whose width stays within 16384.
        EXPECT_TRUE(texture == nullptr || texture->GetDataWidth() <= 16384) << scale;
    }
}

TEST_F(RenderToTexturePasses, AGrabCopiesTheTargetOncePerFrameAndCamera)
{
    GrabPass* grab = ParsedPass<GrabPass>("Shader \"S\" { SubShader { GrabPass { BorderScale 2 } } }");
    ASSERT_NE(grab, nullptr);
    RenderTexture* scene = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    scene->SetWidth(320);
    scene->SetHeight(480);
    RenderTexture::SetActive(scene);
    TakeCalls();

    // The result is false even though the copy is made, so it cannot tell a grab from a skipped
    // one. The test counts clears to 0, 1, 0, 0 instead, one for each copy.
    EXPECT_FALSE(grab->ApplyPass());
    const Calls first = TakeCalls();
    EXPECT_EQ(Clears(first, "0, 1, 0, 0"), 1);
    EXPECT_NE(std::find(first.begin(), first.end(), "glDrawArrays(GL_TRIANGLES, 0, 6)"), first.end());
    EXPECT_EQ(m_Context.m_OrthoLoads, 1);
    // The target is the scene's texture again.
    EXPECT_EQ(RenderTexture::GetActive(), scene);

    // Published for the later passes, read where the object lies on the screen.
    GlobalPropertySheet* shared = GetGlobalProperties(kGlobalSheetShared);
    TexEnv* grabbed = shared->GetTexEnv(FastPropertyName("_GrabTexture"));
    ASSERT_NE(grabbed, nullptr);
    RenderTexture* texture = grab->GetSizedTexture();
    EXPECT_EQ(grabbed->GetTextureName(), texture->GetGLTextureName());
    EXPECT_EQ(grabbed->GetTexGen(), kTexGenObject);
    Matrix4x4f bias;
    bias.SetIdentity();
    // Maps clip space to texture space: -1 becomes -1 * 0.5 + 0.5 = 0, and 1 becomes 0.5 + 0.5 =
    // 1.
    bias.Get(0, 0) = bias.Get(1, 1) = bias.Get(2, 2) = bias.Get(0, 3) = bias.Get(1, 3) = bias.Get(2, 3) = 0.5f;
    const Matrix4x4f expected = bias * m_Context.m_Projection * m_Context.m_WorldToCamera * m_Context.m_ObjectToWorld;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(grabbed->GetMatrix().m_Data[i], expected.m_Data[i]) << i;
    // BorderScale 2, the grabbed width of 160 and the factor 0.1 give 32.
    EXPECT_FLOAT_EQ(*shared->FindFloat(FastPropertyName("_BorderSize")), 2.0f * 160.0f * 0.1f);

    // Again in the same frame and camera: no copy.
    EXPECT_FALSE(grab->ApplyPass());
    EXPECT_EQ(Clears(TakeCalls(), "0, 1, 0, 0"), 0);
    m_Context.m_Camera = 11;
    grab->ApplyPass();
    EXPECT_EQ(Clears(TakeCalls(), "0, 1, 0, 0"), 1);
    // The camera stays at 11, so the new frame is the only reason for this copy.
    m_Time->Update();
    grab->ApplyPass();
    EXPECT_EQ(Clears(TakeCalls(), "0, 1, 0, 0"), 1);

    // Outside a renderer's drawing nothing happens.
    m_Context.m_Drawing = false;
    // The frame moves on as well; otherwise the grab would be skipped as already made and the test
    // would say nothing about m_Drawing.
    m_Time->Update();
    grab->ApplyPass();
    EXPECT_EQ(Clears(TakeCalls(), "0, 1, 0, 0"), 0);
    RenderTexture::SetActive(nullptr);
    DestroyObject(scene);
}

TEST_F(RenderToTexturePasses, AnOffScreenPassDrawsIntoItsTextureUntilTheNextPass)
{
    OffScreenPass* plain = ParsedPass<OffScreenPass>("Shader \"S\" { SubShader { OffScreenPass { TextureSize 32 Lighting On } } }");
    ASSERT_NE(plain, nullptr);
    TakeCalls();
    // True here, unlike a grab: the object is still to be drawn, now into the texture.
    EXPECT_TRUE(plain->ApplyPass());
    Calls calls = TakeCalls();
    // The texture's own clear, and none of the pass's without clear options.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find("glClear(") == 0; }), 1);
    EXPECT_EQ(Clears(calls, "1, 1, 0, 0"), 1);
    RenderTexture* texture = plain->GetSizedTexture();
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    ASSERT_NE(g_CleanupFunction, nullptr);
    // The clean-up gives back the target that was active before the pass, here none. Until it
    // runs, later drawing would still land in the off-screen texture.
    RunPendingCleanupFunction();
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    TexEnv* published = GetGlobalProperties(kGlobalSheetShared)->GetTexEnv(FastPropertyName("_OffScreenTexture"));
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->GetTextureName(), texture->GetGLTextureName());

    OffScreenPass* clearing =
        ParsedPass<OffScreenPass>("Shader \"S\" { SubShader { OffScreenPass { TextureSize 32 ClearColor (0.25, 0.5, 0.75, 1) ClearDepth } } }");
    ASSERT_NE(clearing, nullptr);
    TakeCalls();
    clearing->ApplyPass();
    calls = TakeCalls();
    EXPECT_EQ(Clears(calls, "0.25, 0.5, 0.75, 1"), 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"), calls.end());
    RunPendingCleanupFunction();
}

TEST_F(RenderToTexturePassesWithoutTargets, PassesWhoseTexturesCannotBeMadeAreSkippedWithOneLinePerShader)
{
    GrabPass* grab = ParsedPass<GrabPass>("Shader \"Glass\" { SubShader { GrabPass { } } }");
    ASSERT_NE(grab, nullptr);
    // Support does not depend on whether a texture can be made; that failure shows when the pass
    // is applied.
    EXPECT_TRUE(grab->IsPassSupported());
    LogCapture log;
    TakeCalls();
    // Three frames give the message three chances to appear, while the log must end up with one
    // line.
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_FALSE(grab->ApplyPass());
        m_Time->Update();
    }
    EXPECT_EQ(m_GL.CountOf("glClear"), 0);
    // A second shader object with the same name and another kind of pass; the single log line
    // below therefore covers both.
    OffScreenPass* offScreen = ParsedPass<OffScreenPass>("Shader \"Glass\" { SubShader { OffScreenPass { } } }");
    ASSERT_NE(offScreen, nullptr);
    EXPECT_FALSE(offScreen->ApplyPass());
    // A skipped pass must not leave a clean-up behind, as it never changed the target.
    EXPECT_EQ(g_CleanupFunction, nullptr);
    EXPECT_EQ(m_GL.CountOf("glClear"), 0);
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"Shader 'Glass': grab and off-screen passes are skipped: their render textures cannot be made on this device"});
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    // Switched off, they cannot run at all and their subshaders drop out.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(grab->IsPassSupported());
    EXPECT_FALSE(offScreen->IsPassSupported());
    // The switch is static, so leaving it off would reach into later tests.
    RenderTexture::SetEnabled(true);
}

namespace specialpasstests
{
// Script objects as plain engine objects, their calls noted.
std::vector<std::string>& ScriptCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Notes the request before judging it, so failed creations show up in the list too. Only the class
// Known gives an object, and its hide flags of 13 serve as a mark that CallTestScript prints.
Object* CreateTestScriptObject(const std::string& className)
{
    ScriptCalls().push_back("create " + className);
    if (className != "Known")
        return nullptr;
    Object* object = Object::Produce(ClassID(RenderTexture));
    object->SetHideFlags(13);
    return object;
}

// Adds a line such as "OnApply with renderer on 13", which shows the method, whether a renderer
// was promised and which object was called. OnApply succeeds whatever default is passed; other
// methods answer with the caller's default.
bool CallTestScript(Object& script, const char* method, bool defaultResult, bool withRenderer)
{
    ScriptCalls().push_back(std::string(method) + (withRenderer ? " with renderer" : "") + " on " + std::to_string(script.GetHideFlags()));
    return defaultResult || std::string(method) == "OnApply";
}

const ScriptPassHooks kTestScriptHost = {&CreateTestScriptObject, &CallTestScript};

class ScriptPasses : public testing::Test
{
protected:
    void SetUp() override
    {
        InitVarnix();
        ScriptCalls().clear();
        SetScriptPassHooks(&kTestScriptHost);
    }
    void TearDown() override
    {
        g_CleanupFunction = nullptr;
        SetScriptPassHooks(nullptr);
    }
    std::vector<std::string>& m_Calls = ScriptCalls();
};
}

TEST_F(ScriptPasses, TheScriptDecidesSupportApplicationAndCleanUp)
{
    std::unique_ptr<IntShader> shader(ParseShaderWithoutLink("Shader \"S\" { SubShader { ScriptPass { ScriptName \"Known\" } } }"));
    ASSERT_NE(shader, nullptr);
    ScriptPass* pass = dynamic_cast<ScriptPass*>(shader->GetSubShader(0).GetPass(0));
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(pass->WantsVisibilityEvents());
    EXPECT_TRUE(pass->IsPassSupported());
    EXPECT_TRUE(pass->ApplyPass());
    ASSERT_NE(g_CleanupFunction, nullptr);
    RunPendingCleanupFunction();
    pass->BecameVisible();
    // The order matters as much as the content: one creation comes first and serves all four
    // calls, each of which reports the same mark of 13.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"create Known", "OnIsSupported on 13", "OnApply with renderer on 13",
                                   "OnCleanup with renderer on 13", "OnBecameVisible with renderer on 13"}));

    // A class that cannot be made is not supported; a copy has no class at all.
    std::unique_ptr<IntShader> unknown(ParseShaderWithoutLink("Shader \"S\" { SubShader { ScriptPass { ScriptName \"Unknown\" } } }"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->GetSubShader(0).GetPass(0)->IsPassSupported());
    Pass* copy = pass->Clone();
    EXPECT_FALSE(copy->IsPassSupported());
    // The copy asks the host to create a script of its own and does not share the object its
    // original already has.
    EXPECT_EQ(m_Calls.back(), "create ");
    copy->Release();
}
