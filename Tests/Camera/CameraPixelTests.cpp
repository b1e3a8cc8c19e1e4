// Whole camera renders on Mesa at the player's 320x480, compared with goldens made by our own
// runs (2/255 per channel, no pixel off: llvmpipe renders identically run to run): opaque
// objects hiding each other in portrait and landscape, transparent ones blended back to front,
// lit meshes, a lit textured mesh through the sample's diffuse shader, a second pixel light adding
// to the first, fog, the model ambient of a material without a colour, and mesh renderers drawing
// meshes that lack channels their passes read.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"
#include "Tools/DataBuilder/SampleShaders.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace CameraTest;

namespace
{
const int kWidth = 320;
const int kHeight = 480;

// Unlit, the material's colour blended by its alpha over what is drawn.
bool ApplyTransparentPass(Halvo::Material* material)
{
    GfxDevice& device = GetGfxDevice();
    const ColorRGBAf c = material->GetColor(Varnix::FastPropertyName("_Color"));
    const float color[4] = {c.r, c.g, c.b, c.a};
    device.SetLighting(false);
    device.SetColorMaterial(kColorMatDisabled);
    device.SetColor(color);
    device.SetBlending(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    device.SetDepthParams(kDepthWriteOff, kFuncLEqual);
    device.SetCulling(kCullBack);
    device.DisableFog();
    return true;
}

// The default lit pass with the scene's fog.
bool ApplyFoggedPass(Halvo::Material* material)
{
    ApplyLitColorPass(material);
    const RenderSettings* settings = GetRenderSettings();
    const ColorRGBAf c = settings->GetFogColor();
    const float color[4] = {c.r, c.g, c.b, c.a};
    GetGfxDevice().EnableFog(FogMode(settings->GetFogMode()), 0.0f, 1000.0f, settings->GetFogDensity(), color);
    return true;
}

class CameraPixelTest : public SceneRenderFixture
{
protected:
    void SetUp() override
    {
        m_Surface.reset(new GLTestSurface(kWidth, kHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        SceneRenderFixture::SetUp();
        GetScreenManager().SetResolution(kWidth, kHeight, true, 0);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.15f, 0.3f, 1.0f));
        m_Camera->SetClearFlags(Camera::kSolidColor);
        m_Sphere = Keep(NewPrimitiveMesh(kSphereShape, "Sphere"));
    }
    void TearDown() override
    {
        GetScreenManager().SetResolution(kWidth, kHeight, true, 0);
        SceneRenderFixture::TearDown();
        m_Surface.reset();
    }

    DrawingRenderer* NewSphere(const std::string& name, const Vector3f& position, Halvo::Material* material, float size = 1.0f)
    {
        DrawingRenderer* renderer = NewRenderer(name, position, {material});
        renderer->m_Mesh = m_Sphere;
        renderer->m_Bounds.m_Extent = Vector3f(0.5f, 0.5f, 0.5f) * size;
        return renderer;
    }

    Halvo::Material* Colored(const std::string& name, Shader* shader, const ColorRGBAf& color, int queue = -1)
    {
        Halvo::Material* material = NewMaterial(name, shader, queue);
        material->SetColor(Varnix::FastPropertyName("_Color"), color);
        return material;
    }

    testing::AssertionResult Matches(const std::string& golden)
    {
        m_Render->RenderCameras();
        m_Pixels = m_Surface->ReadPixels();
        return MatchesGolden("Camera/Goldens/" + golden + ".png", m_Pixels, kWidth, kHeight);
    }

    // Red, green, blue of the last frame's pixel, x from the left and y from the top.
    std::vector<int> PixelAt(int x, int yDown) const
    {
        const uint8_t* pixel = &m_Pixels[size_t(yDown * kWidth + x) * 4];
        return {pixel[0], pixel[1], pixel[2]};
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    Mesh* m_Sphere = nullptr;
    std::vector<uint8_t> m_Pixels;
};

// The sample's "Diffuse" shader, parsed from the text the data builder writes.
Shader* NewSampleDiffuseShader()
{
    for (const SampleShader& entry : kSampleShaders)
    {
        if (std::strcmp(entry.shaderName, "Diffuse") != 0)
            continue;
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
        shader->Reset();
        shader->SetName(entry.resourceName);
        if (shader->SetScript(entry.text))
            return shader;
        DestroyObject(shader);
    }
    return nullptr;
}
}

TEST_F(CameraPixelTest, OpaqueObjectsHideWhatIsBehindThemInPortraitAndLandscape)
{
    Shader* lit = NewShader("Lit", {Pass(kLightModeAlways)});
    NewLight("Sun", Light::kLightDirectional, AxisAngleToQuaternion(Vector3f::yAxis, 0.4f) * AxisAngleToQuaternion(Vector3f::xAxis, 0.5f));
    // The near red cube is drawn after the far green one and must cover it; the far one is
    // drawn first only through the material order.
    NewRenderer("far", Vector3f(0.4f, 0.3f, 6.0f), {Colored("Green", lit, ColorRGBAf(0.2f, 0.9f, 0.3f, 1.0f))});
    NewRenderer("near", Vector3f(-0.3f, -0.2f, 4.0f), {Colored("Red", lit, ColorRGBAf(0.9f, 0.2f, 0.2f, 1.0f))});
    EXPECT_TRUE(Matches("OpaquePortrait"));

    GetScreenManager().SetResolution(kHeight, kWidth, true, 0);
    m_Camera->WindowSizeHasChanged();
    EXPECT_TRUE(Matches("OpaqueLandscape"));
}

TEST_F(CameraPixelTest, TransparentObjectsBlendBackToFront)
{
    Shader* glass = NewShader("Glass", {Pass(kLightModeAlways, 0, &ApplyTransparentPass)}, {}, 3000);
    // Made near first, so that material order alone would draw it first.
    NewRenderer("near", Vector3f(-0.3f, 0.0f, 4.0f), {Colored("Blue", glass, ColorRGBAf(0.1f, 0.3f, 1.0f, 0.5f))});
    NewRenderer("far", Vector3f(0.3f, 0.2f, 6.0f), {Colored("Yellow", glass, ColorRGBAf(1.0f, 0.9f, 0.1f, 0.5f))});
    EXPECT_TRUE(Matches("TransparentBackToFront"));
}

TEST_F(CameraPixelTest, ASecondPixelLightAddsToTheFirst)
{
    GetQualitySettings()->SetPixelLightCount(2);
    Shader* pixel = NewShader("PixelLit", {Pass(kLightModePixel)});
    NewSphere("ball", Vector3f(0.0f, 0.0f, 4.0f), Colored("White", pixel, ColorRGBAf(1, 1, 1, 1)), 2.0f);
    Light* left = NewLight("Left", Light::kLightDirectional, AxisAngleToQuaternion(Vector3f::yAxis, 1.0f));
    left->SetColor(ColorRGBAf(1.0f, 0.2f, 0.1f, 1.0f));
    Light* right = NewLight("Right", Light::kLightDirectional, AxisAngleToQuaternion(Vector3f::yAxis, -1.0f));
    right->SetColor(ColorRGBAf(0.1f, 0.3f, 1.0f, 1.0f));
    EXPECT_TRUE(Matches("TwoPixelLights"));
}

TEST_F(CameraPixelTest, FogHidesFarObjectsInTheFogColour)
{
    Shader* fogged = NewShader("Fogged", {Pass(kLightModeAlways, 0, &ApplyFoggedPass)});
    Settings().SetUseFog(true);
    Settings().SetFogDensity(0.08f);
    Settings().SetFogColor(ColorRGBAf(0.8f, 0.8f, 0.85f, 1.0f));
    NewLight("Sun", Light::kLightDirectional, AxisAngleToQuaternion(Vector3f::xAxis, 0.6f));
    Halvo::Material* white = Colored("White", fogged, ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f));
    NewSphere("near", Vector3f(-1.0f, -0.5f, 4.0f), white);
    NewSphere("middle", Vector3f(0.5f, 0.0f, 10.0f), white, 2.0f);
    NewSphere("far", Vector3f(3.0f, 2.0f, 20.0f), white, 4.0f);
    EXPECT_TRUE(Matches("Fog"));
}

TEST_F(CameraPixelTest, ALitTexturedCubeShowsItsTexelsShadedByTheLight)
{
    Shader* diffuse = NewSampleDiffuseShader();
    ASSERT_NE(nullptr, diffuse);
    Keep(diffuse);
    ASSERT_TRUE(diffuse->IsSupported());
    // A parsed pass takes its fog from the shared sheet, which still holds an earlier scene's fog
    // until render settings publish theirs.
    Settings().SetUseFog(false);
    // Red and yellow texels share their red channel, so red shows the light and green the texel.
    Texture2D* texture = NewTexture(4);
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    UInt8* texel = texture->GetRawImageData();
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x, texel += 4)
        {
            const UInt8 red[4] = {230, 40, 40, 255}, yellow[4] = {230, 210, 40, 255};
            std::memcpy(texel, (x + y) % 2 == 0 ? red : yellow, 4);
        }
    }
    texture->UpdateImageData();
    Halvo::Material* material = Keep(NewLitMaterial("Checker", *diffuse, texture));
    // Up and to the left, so that the camera also sees the cube's right and bottom faces; the
    // light comes nearly head on, so the right face only catches it at a grazing angle.
    NewRenderer("cube", Vector3f(-1.1f, 0.8f, 5.0f), {material});
    NewLight("Sun", Light::kLightDirectional, AxisAngleToQuaternion(Vector3f::yAxis, -0.3f));
    EXPECT_TRUE(Matches("LitTexturedCube"));
    // Red tells the light, green the texel: a red and a yellow texel of the front face, which
    // faces the light, then a red texel of the right face, which the light grazes, and one of the
    // bottom face, which only the ambient reaches.
    const std::vector<int> yellowFront = PixelAt(20, 130), redFront = PixelAt(45, 130);
    const std::vector<int> redGrazed = PixelAt(108, 130), redUnlit = PixelAt(20, 212);
    EXPECT_NEAR(yellowFront[0], redFront[0], 2);
    EXPECT_GT(yellowFront[1], redFront[1] + 150);
    EXPECT_GT(redFront[0], redGrazed[0] + 100);
    EXPECT_GT(redGrazed[0], redUnlit[0] + 40);
    EXPECT_LT(redGrazed[1], 30);
}

TEST_F(CameraPixelTest, AMaterialWithoutAColourLightsItsRecordsAsAWhiteOne)
{
    // The pass shows the model ambient itself: the scene's ambient times the material's colour,
    // which a material without "_Color" must give as white.
    const struct
    {
        const char* name;
        const char* properties;
    } cases[] = {
        {"declared white", "Properties { _Color (\"Main Color\", Color) = (1,1,1,1) }\n"},
        {"undeclared", ""},
    };
    Settings().SetUseFog(false);
    Settings().SetAmbientLight(ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Shader* shader = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(std::string("Shader \"AmbientOnly\" {\n") + c.properties +
            "SubShader { Pass { Color [_ModelAmbient] } }\n}\n"));
        ASSERT_TRUE(shader->IsSupported());
        Halvo::Material* material = NewMaterial(c.name, shader);
        NewRenderer("cube", Vector3f(0.0f, 0.0f, 4.0f), {material});
        m_Render->RenderCameras();
        m_Pixels = m_Surface->ReadPixels();
        EXPECT_EQ(PixelAt(160, 240), (std::vector<int>{102, 102, 102}));
        DestroyRenderers();
    }
}

TEST_F(CameraPixelTest, MeshRenderersDrawMeshesThatLackChannelsTheirPassesRead)
{
    Shader* diffuse = NewSampleDiffuseShader();
    ASSERT_NE(nullptr, diffuse);
    Keep(diffuse);
    Settings().SetUseFog(false);
    // A white texture looks the same wherever a missing texture coordinate samples it.
    Texture2D* texture = NewTexture(4);
    UInt8* texel = texture->GetRawImageData();
    std::memset(texel, 255, 4 * 4 * 4);
    texture->UpdateImageData();
    Halvo::Material* textured = Keep(NewLitMaterial("WhiteTextured", *diffuse, texture));
    Halvo::Material* fallback = Keep(NewMaterial("Fallback", Shader::GetDefault()));
    NewLight("Sun", Light::kLightDirectional, AxisAngleToQuaternion(Vector3f::xAxis, 0.3f), 0.6f);

    Mesh* whole = Keep(NewPrimitiveMesh(kCubeShape, "Whole"));
    const std::vector<ColorRGBAf> white(whole->GetVertexCount(), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(whole->SetColors(white.data(), int(white.size())));
    ASSERT_TRUE(whole->SetUV1(whole->GetUV().data(), int(whole->GetVertexCount())));

    enum Strip
    {
        kNothing = 0,
        kNormals = 1,
        kUV = 2,
        kUV1 = 4,
        kColors = 8,
    };
    // The centre pixel of each mesh alone on the screen; without normals only the drawing is
    // checked, since the fixed-function lighting then takes whatever normal the device holds.
    const struct
    {
        const char* name;
        int strip;
        Halvo::Material* material;
        bool likeWhole;
    } cases[] = {
        {"whole, textured", kNothing, textured, true},
        {"without normals, textured", kNormals, textured, false},
        {"without normals, the fallback", kNormals, fallback, false},
        {"without uv, textured", kUV, textured, true},
        {"without colours, textured", kColors, textured, true},
        {"without either uv set, textured", kUV | kUV1, textured, true},
    };
    std::vector<int> wholePixel;
    const std::vector<int> background = {26, 38, 76};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = Keep(static_cast<Mesh*>(Object::Produce(ClassID(Mesh))));
        Matrix4x4f identity;
        CopyMesh(*whole, identity.SetIdentity(), *mesh);
        if (c.strip & kNormals)
        {
            ASSERT_TRUE(mesh->SetNormals(nullptr, 0));
        }
        if (c.strip & kUV)
        {
            ASSERT_TRUE(mesh->SetUV(nullptr, 0));
        }
        if (c.strip & kUV1)
        {
            ASSERT_TRUE(mesh->SetUV1(nullptr, 0));
        }
        if (c.strip & kColors)
        {
            ASSERT_TRUE(mesh->SetColors(nullptr, 0));
        }

        Halvo::GameObject& drawn = NewGameObject(c.name, "MeshRenderer");
        drawn.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 4.0f));
        MeshRenderer& renderer = *drawn.QueryComponent<MeshRenderer>();
        renderer.SetSharedMesh(mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(c.material, 0);
        // The player files renderers in the scene once a frame, before the cameras draw.
        Renderer::UpdateAllRenderers();
        m_Render->RenderCameras();
        m_Pixels = m_Surface->ReadPixels();
        const std::vector<int> pixel = PixelAt(160, 240);
        EXPECT_NE(pixel, background);
        if (wholePixel.empty())
        {
            wholePixel = pixel;
            // Lit, not just the ambient.
            EXPECT_GT(pixel[0], 120);
        }
        else if (c.likeWhole)
        {
            EXPECT_EQ(pixel, wholePixel);
        }
        DestroyObject(&drawn);
    }
}
