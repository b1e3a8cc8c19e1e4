// Skyboxes on the recording backend: which material a camera takes, the cube's size and place,
// a six-pass sky drawn a face a pass with the depth state the clearing asks for and the passes'
// own state put back, and an oblique projection swapped for the camera's own while the sky draws.
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace CameraTest;

namespace skyboxtests
{
// Six passes told apart by their constant colour; each declares depth settings of its own that
// the sky must leave as it found them.
const char* const kSixPassSky = "Shader \"Test/SixSided\" { SubShader { Tags { \"Queue\"=\"Background\" } Lighting Off Cull Off "
                                "ZTest Greater ZWrite On\n"
                                " Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } Pass { Color (0,0,1,1) }\n"
                                " Pass { Color (1,1,0,1) } Pass { Color (0,1,1,1) } Pass { Color (1,0,1,1) } } }";

class SkyboxTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_Camera->SetClearFlags(Camera::kSkybox);
    }
    void TearDown() override
    {
        for (Halvo::Material* material : m_Materials)
        {
            Shader* shader = material->GetShader();
            DestroyObject(material);
            DestroyObject(shader);
        }
        gGraphicsCaps.InitGLES();
        RenderFixture::TearDown();
    }

    Halvo::Material* NewSky(const char* source = kSixPassSky)
    {
        Halvo::Material* material = Halvo::Material::CreateMaterial(source, 0);
        m_Materials.push_back(material);
        return material;
    }

    // The colours and draws of one render, in order.
    std::vector<std::string> RenderSky()
    {
        m_GL.Clear();
        m_Render->RenderCameras();
        return m_GL.CallsOf({"glColor4f", "glDrawElements", "glDrawArrays"});
    }

    std::vector<Halvo::Material*> m_Materials;
};
}

using namespace skyboxtests;

TEST_F(SkyboxTest, TheCameraTakesAnEnabledComponentsMaterialBeforeTheScenes)
{
    Halvo::Material* scene = NewSky();
    Halvo::Material* own = NewSky();
    Settings().SetSkyboxMaterial(scene);
    EXPECT_EQ(m_Camera->GetSkyboxMaterial(), scene) << "no component";
    Skybox* skybox = static_cast<Skybox*>(AddComponent(m_Camera->GetGameObject(), "Skybox", nullptr));
    ASSERT_NE(skybox, nullptr);
    EXPECT_EQ(m_Camera->GetSkyboxMaterial(), scene) << "a component without material";
    skybox->SetMaterial(own);
    EXPECT_EQ(m_Camera->GetSkyboxMaterial(), own) << "an enabled component";
    skybox->SetEnabled(false);
    EXPECT_EQ(m_Camera->GetSkyboxMaterial(), scene) << "a disabled component";
    skybox->SetEnabled(true);
    skybox->SetMaterial(nullptr);
    EXPECT_EQ(skybox->GetMaterial(), nullptr);
    EXPECT_EQ(m_Camera->GetSkyboxMaterial(), scene) << "the material cleared";
    // The component never joins the camera's layers: the camera only reads it.
    EXPECT_TRUE(m_Camera->GetRenderLayers().empty());
}

TEST_F(SkyboxTest, TheCubeIsScaledToTheFarPlaneAndCentredOnTheCamera)
{
    Settings().SetSkyboxMaterial(NewSky());
    m_Camera->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    m_Camera->SetFar(1000.0f);
    RenderSky();
    const float model[16] = {576, 0, 0, 0, 0, 576, 0, 0, 0, 0, 576, 0, 1, 2, 3, 1};
    const std::vector<std::string> mults = m_GL.CallsOf({"glMultMatrixf"});
    ASSERT_FALSE(mults.empty());
    EXPECT_EQ(mults.front(), "glMultMatrixf(" + GLESRecorder::FormatFloats(model, 16) + ")");
}

TEST_F(SkyboxTest, ASixPassSkyDrawsFaceIWithPassIInTheDepthStateOfTheClear)
{
    Halvo::Material* sky = NewSky();
    Settings().SetSkyboxMaterial(sky);
    Varnix::SubShader& sub = sky->GetShader()->GetRuntimeShader()->GetSubShader(0);
    ASSERT_EQ(sub.GetPassCount(), 6);
    const struct
    {
        const char* what;
        bool clearBeforeSkybox;
        const char* depthFunc;
        const char* depthMask;
    } cases[] = {
        // The sky stands in for the depth clear: it must fill the depth buffer wherever it draws.
        {"in place of the depth clear", false, "glDepthFunc(GL_ALWAYS)", "glDepthMask(GL_TRUE)"},
        {"after a depth clear", true, "glDepthFunc(GL_LEQUAL)", "glDepthMask(GL_FALSE)"},
    };
    for (const auto& c : cases)
    {
        gGraphicsCaps.clearBeforeSkybox = c.clearBeforeSkybox;
        gGraphicsCaps.clearColorFlag = false;
        GetGfxDevice().InvalidateState();
        const std::vector<std::string> calls = RenderSky();
        const std::vector<std::string> colors = {"glColor4f(1, 0, 0, 1)", "glColor4f(0, 1, 0, 1)", "glColor4f(0, 0, 1, 1)",
            "glColor4f(1, 1, 0, 1)", "glColor4f(0, 1, 1, 1)", "glColor4f(1, 0, 1, 1)"};
        std::vector<std::string> expected;
        for (const std::string& color : colors)
        {
            expected.push_back(color);
            expected.push_back(calls.size() > 1 ? calls[1] : "a draw");
        }
        EXPECT_EQ(calls, expected) << c.what;
        const std::vector<std::string> depth = m_GL.CallsOf({"glDepthFunc", "glDepthMask"});
        EXPECT_NE(std::find(depth.begin(), depth.end(), c.depthFunc), depth.end()) << c.what;
        EXPECT_NE(std::find(depth.begin(), depth.end(), c.depthMask), depth.end()) << c.what;
        EXPECT_EQ(std::find(depth.begin(), depth.end(), "glDepthFunc(GL_GREATER)"), depth.end()) << c.what;
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(sub.GetPass(i)->m_ZTest, int(kFuncGreater)) << c.what << " pass " << i;
            EXPECT_EQ(sub.GetPass(i)->m_ZWrite, int(kDepthWriteOn)) << c.what << " pass " << i;
        }
    }
}

TEST_F(SkyboxTest, ACubeMapSkyDrawsNothingOnThisDevice)
{
    Settings().SetSkyboxMaterial(NewSky("Shader \"Test/Cube\" { SubShader { Pass { Color (1,1,1,1) } } }"));
    RenderSky();
    EXPECT_EQ(m_GL.CountOf("glDrawElements") + m_GL.CountOf("glDrawArrays"), 0);
}

TEST_F(SkyboxTest, AnObliqueProjectionIsSwappedForTheCamerasOwnWhileTheSkyDraws)
{
    Settings().SetSkyboxMaterial(NewSky());
    Matrix4x4f implicit;
    m_Camera->GetImplicitProjectionMatrix(implicit);
    const std::string implicitLoad = "glLoadMatrixf(" + GLESRecorder::FormatFloats(implicit.GetPtr(), 16) + ")";

    // A plain explicit projection is drawn with as it is.
    m_Camera->SetProjectionMatrix(implicit);
    RenderSky();
    const std::vector<std::string> plain = m_GL.CallsOf({"glLoadMatrixf"});
    EXPECT_EQ(std::count(plain.begin(), plain.end(), implicitLoad), 1) << "only the camera's own set-up loads it";

    // Tilting the far plane (the third row mixes in x) makes it oblique.
    Matrix4x4f oblique = implicit;
    oblique.Get(2, 0) = 0.3f;
    m_Camera->SetProjectionMatrix(oblique);
    RenderSky();
    const std::vector<std::string> calls = m_GL.CallsOf({"glLoadMatrixf", "glPushMatrix", "glPopMatrix", "glDrawElements", "glDrawArrays"});
    const std::vector<std::string>::const_iterator load = std::find(calls.begin(), calls.end(), implicitLoad);
    ASSERT_NE(load, calls.end());
    // Both matrices were pushed before, and are popped right after the six faces.
    ASSERT_GE(load - calls.begin(), 2);
    EXPECT_EQ(*(load - 1), "glPushMatrix()");
    std::vector<std::string> after(load + 1, calls.end());
    ASSERT_GE(after.size(), 8u);
    after.resize(8);
    EXPECT_EQ(std::count(after.begin(), after.begin() + 6, after[0]), 6) << testing::PrintToString(after);
    EXPECT_EQ(after[6], "glPopMatrix()");
    EXPECT_EQ(after[7], "glPopMatrix()");
}
