// A camera's render on the recording backend: the steps in order, which cameras render at all,
// clearing by mode, the values published for shaders, standalone renders that put everything
// back, and cube-map renders refused for bad arguments.
#include "External/varnix/Library/globalproperties.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

using namespace CameraTest;

namespace
{
// One list shared by the message callback, the layers and the renderable, which have no access to
// the fixture. Entries pile up across renders, so a test clears it before the frame it wants to
// look at.
std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

// Anything that is not kPreRender is noted as OnPostRender, so this handler may only be registered
// for those two messages. A third one would show up under the wrong name.
void NoteRenderMessage(void*, int messageID, MessageData&)
{
    Steps().push_back(messageID == kPreRender.messageID ? "OnPreRender" : "OnPostRender");
}

void RegisterRenderMessageHandlers()
{
    Halvo::GameObject::RegisterMessageHandler(ClassID(Camera), kPreRender, &NoteRenderMessage, nullptr);
    Halvo::GameObject::RegisterMessageHandler(ClassID(Camera), kPostRender, &NoteRenderMessage, nullptr);
}

// Writes its own name in front of each step, so that the order of several layers on one camera can
// be read from the shared list.
class NotingLayer : public CameraRenderable
{
public:
    explicit NotingLayer(const std::string& name) : m_Name(name) {}
    void PreRender(Shader*, const std::string&) override { Steps().push_back(m_Name + " pre"); }
    void PostRender(Shader*, const std::string&) override { Steps().push_back(m_Name + " post"); }
    std::string m_Name;
};

// Notes the queue it is called with, so the list shows that the number given at registration comes
// back at render time.
class NotingRenderable : public Renderable
{
public:
    void RenderRenderable(int queue, Shader*, const std::string&) override { Steps().push_back("renderable " + std::to_string(queue)); }
};

class CameraRenderTest : public RenderFixture
{
protected:
    // The render's steps: messages, layers, clears and draws.
    std::vector<std::string> RenderFrame()
    {
        // Both logs start empty, so what is found afterwards belongs to this one frame. The GL
        // calls stay in m_GL, where the tests read clears and viewports.
        Steps().clear();
        m_GL.Clear();
        m_Render->RenderCameras();
        return Steps();
    }

    // Reads the shared sheet as the last render left it, so a frame has to be rendered before the
    // value means anything.
    Vector4f Global(const char* name)
    {
        return Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared)->GetVector(Varnix::FastPropertyName(name));
    }
};
}

TEST_F(CameraRenderTest, AFrameRunsTheCameraStepsInOrder)
{
    ScopedTestMessageHandlers handlers(&RegisterRenderMessageHandlers);
    NewRenderer("box", Vector3f(0, 0, 5), {NewMaterial("Box", NewShader("Lit", {Pass(kLightModeAlways)}))});
    NotingLayer first("first"), second("second");
    m_Camera->AddRenderable(&first);
    m_Camera->AddRenderable(&second);
    NotingRenderable renderable;
    m_Render->AddCameraRenderable(&renderable, 3000);
    Steps().clear();
    m_GL.Clear();
    m_Render->RenderCameras();
    // Clears and the draw seen through the device.
    std::vector<std::string> steps = Steps();
    // The layers nest around the camera's own steps: pre runs from the last added to the first,
    // post from the first added to the last. The renderable falls between the two messages.
    EXPECT_EQ(steps, (std::vector<std::string>{"second pre", "first pre", "OnPreRender", "renderable 3000", "OnPostRender", "first post",
                         "second post"}));
    EXPECT_EQ(DrawnRenderers(), (std::vector<std::string>{"box 0"}));
    const std::vector<std::string> calls = m_GL.Calls();
    // calls.size() stands for "not found yet", and the comparison with it below keeps the first
    // match of each call.
    size_t viewport = calls.size(), clear = calls.size(), draw = calls.size();
    for (size_t i = 0; i < calls.size(); ++i)
    {
        if (calls[i].compare(0, 10, "glViewport") == 0 && viewport == calls.size())
            viewport = i;
        // The bracket is part of the prefix, so that glClearColor and other calls starting with
        // the same letters do not count as the clear.
        if (calls[i].compare(0, 8, "glClear(") == 0 && clear == calls.size())
            clear = i;
        if (calls[i].compare(0, 14, "glDrawElements") == 0 && draw == calls.size())
            draw = i;
    }
    // A viewport or clear that never came still has the index calls.size(), which is below no
    // other index, so its comparison fails too.
    EXPECT_LT(viewport, clear);
    EXPECT_LT(clear, draw);
    EXPECT_EQ(m_Render->GetCurrentCamera(), m_Camera);
    // The renderable and both layers live on this test's stack and were handed over by address, so
    // they are taken out before they go out of scope.
    m_Render->RemoveCameraRenderable(&renderable);
    m_Camera->RemoveRenderable(&first);
    m_Camera->RemoveRenderable(&second);
}

TEST_F(CameraRenderTest, OnlyCamerasWithAViewportAndUsableClipPlanesRender)
{
    // Near 0 is fine for an orthographic depth range, which is linear, but collapses a perspective
    // one. In the last case the width is 0.5, so a height of zero is enough by itself to stop the
    // render.
    const struct
    {
        const char* name;
        bool orthographic;
        float nearClip;
        Rectf viewport;
        bool renders;
    } cases[] = {
        {"perspective", false, 0.3f, Rectf(0, 0, 1, 1), true},
        {"orthographic at near 0", true, 0.0f, Rectf(0, 0, 1, 1), true},
        {"perspective at near 0", false, 0.0f, Rectf(0, 0, 1, 1), false},
        {"no viewport height", false, 0.3f, Rectf(0, 0, 0.5f, 0), false},
    };
    for (const auto& c : cases)
    {
        // Every case sets all three properties, so nothing carries over from the case before.
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetNear(c.nearClip);
        m_Camera->SetNormalizedViewportRect(c.viewport);
        RenderFrame();
        EXPECT_EQ(m_GL.CountOf("glClear"), c.renders ? 1 : 0) << c.name;
    }
}

TEST_F(CameraRenderTest, ClearModesClearByTheirKindWithTheBackgroundColour)
{
    m_Camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    const struct
    {
        UInt32 mode;
        const char* clear;
    } cases[] = {
        // Without a skybox material anywhere the skybox mode clears as a solid colour.
        {Camera::kSkybox, "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"},
        {Camera::kSolidColor, "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"},
        {Camera::kDepthOnly, "glClear(GL_DEPTH_BUFFER_BIT)"},
        {Camera::kDontClear, nullptr},
    };
    for (const auto& c : cases)
    {
        m_Camera->SetClearFlags(c.mode);
        RenderFrame();
        // The whole list is compared, so a second clear in the frame fails as well as one with the
        // wrong bits.
        const std::vector<std::string> clears = m_GL.CallsOf({"glClear"});
        if (c.clear == nullptr)
            EXPECT_TRUE(clears.empty()) << c.mode;
        else
            EXPECT_EQ(clears, (std::vector<std::string>{c.clear})) << c.mode;
        if (c.mode == Camera::kSolidColor)
        {
            EXPECT_EQ(m_GL.CallsOf({"glClearColor"}), (std::vector<std::string>{"glClearColor(0.25, 0.5, 0.75, 1)"}));
        }
    }
}

TEST_F(CameraRenderTest, ShadersSeeTheCamerasClipPlanesTimeAndProjection)
{
    m_Camera->SetNear(0.3f);
    m_Camera->SetFar(1000.0f);
    RenderFrame();
    // Far over near, about 3333.33, which makes x about -3332.33 and y 3333.33. With them 1 / (x *
    // depth + y) gives 0.0003, near over far, at depth 0 and 1 at depth 1. Z and w are the same
    // pair divided by far, giving the distances 0.3 and 1000.
    const float q = 1000.0f / 0.3f;
    const Vector4f z = Global("_ZBufferParams");
    EXPECT_NEAR(z.x, 1.0f - q, 1e-2f);
    EXPECT_NEAR(z.y, q, 1e-2f);
    EXPECT_NEAR(z.z, (1.0f - q) / 1000.0f, 1e-5f);
    EXPECT_NEAR(z.w, q / 1000.0f, 1e-5f);
    EXPECT_NEAR(q, 3333.33f, 1e-2f);
    EXPECT_EQ(Global("_ProjectionParams"), Vector4f(1.0f, 0.3f, 1000.0f, 1.0f / 1000.0f));
    const Vector4f time = Global("_Time");
    // The clock's value is not known here, so t is taken from the vector and only the ratios are
    // checked: t = 2 would need (0.1, 2, 4, 6).
    const float t = time.y;
    EXPECT_EQ(time, Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t));
}

TEST_F(CameraRenderTest, AStandaloneRenderPutsBackTheCameraViewportTargetAndMatrices)
{
    RecordingCamera* other = NewCamera("Other", Vector3f(0, 5, 0));
    other->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    Halvo::Material* material = NewMaterial("Box", NewShader("Lit", {Pass(kLightModeAlways)}));
    NewRenderer("box", Vector3f(0, 5, 5), {material});

    GfxDevice& device = GetGfxDevice();
    m_Render->SetCurrentCamera(m_Camera);
    // Arbitrary numbers set straight on the device, so finding them again after the render shows
    // that the viewport was put back.
    device.SetViewport(1, 2, 30, 40);
    // Makes a material current before the render, so that there is one to find again afterwards.
    ASSERT_TRUE(material->SetPassWithShader(0, material->GetShader(), 0));

    DrawnRenderers().clear();
    m_GL.Clear();
    other->StandaloneRender(0, nullptr, std::string());
    EXPECT_EQ(DrawnRenderers(), (std::vector<std::string>{"box 0"}));
    EXPECT_EQ(m_Render->GetCurrentCamera(), m_Camera);
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{1, 2, 30, 40}));
    // Both matrices were pushed before and popped after.
    EXPECT_EQ(m_GL.CountOf("glPushMatrix"), 2);
    EXPECT_EQ(m_GL.CountOf("glPopMatrix"), 2);
    const std::vector<std::string> calls = m_GL.Calls();
    // Unlike a search for the first match, these keep being overwritten and end at the last load
    // and the last pop. A load after the last pop would replace the matrix just restored.
    size_t lastLoad = 0, lastPop = 0;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        if (calls[i].compare(0, 13, "glLoadMatrixf") == 0)
            lastLoad = i;
        if (calls[i].compare(0, 11, "glPopMatrix") == 0)
            lastPop = i;
    }
    EXPECT_GT(lastPop, lastLoad) << "nothing loads a matrix after they are put back";
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    Halvo::Material* currentMaterial = nullptr;
    Shader* shader = nullptr;
    int subShader, pass;
    Halvo::Material::GetCurrentState(currentMaterial, shader, subShader, pass);
    EXPECT_EQ(currentMaterial, material);

    // Flags 1 leave the rendered camera current.
    other->StandaloneRender(1, nullptr, std::string());
    EXPECT_EQ(m_Render->GetCurrentCamera(), other);
}

TEST_F(CameraRenderTest, CubeMapRendersRefuseBadArgumentsAndAnswerFalseSilentlyOnThisDevice)
{
    RenderTexture* flat = Keep(static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture))));
    Cubemap* wrongFormat = Keep(static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap))));
    wrongFormat->Reset();
    ASSERT_TRUE(wrongFormat->InitTexture(4, 4, kTexFormatRGBA32, false, 6));
    Cubemap* good = Keep(static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap))));
    good->Reset();
    ASSERT_TRUE(good->InitTexture(4, 4, kTexFormatARGB32, false, 6));
    const struct
    {
        const char* name;
        // Held as a function so that the call runs inside the loop, under that case's own log
        // capture. The casts on nullptr choose between the render texture and cube map overloads.
        std::function<bool()> render;
        const char* error;
    } cases[] = {
        {"null render texture", [&] { return m_Camera->StandaloneRenderToCubemap((RenderTexture*)nullptr, 63); },
            "Render texture must be a cubemap"},
        {"flat render texture", [&] { return m_Camera->StandaloneRenderToCubemap(flat, 63); }, "Render texture must be a cubemap"},
        {"null cube map", [&] { return m_Camera->StandaloneRenderToCubemap((Cubemap*)nullptr, 63); }, "Cubemap is null"},
        {"RGBA32 cube map", [&] { return m_Camera->StandaloneRenderToCubemap(wrongFormat, 63); },
            "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {"ARGB32 cube map", [&] { return m_Camera->StandaloneRenderToCubemap(good, 63); }, nullptr},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        // All cases answer false, even the ARGB32 one, so the log alone tells them apart: a bad
        // argument leaves exactly its one message, the accepted cube map none.
        EXPECT_FALSE(c.render()) << c.name;
        if (c.error == nullptr)
            EXPECT_EQ(log.Count(), 0u) << c.name;
        else
            EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.error})) << c.name;
    }
}
