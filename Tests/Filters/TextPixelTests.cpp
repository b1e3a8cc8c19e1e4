// GUI texts, GUI textures and text meshes drawn by a camera on Mesa, compared with goldens made by
// our own runs (2/255 per channel, no pixel off: llvmpipe renders identically run to run): the
// screen elements over a rendered scene, and a text mesh standing turned in the scene.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Filters/Support/FontTestSupport.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Glyph coverage from the texture's alpha in the material's colour, as the built-in font draws.
static const char* const kTestFontShader =
    "Shader \"Test Font\" {\n"
    " Properties { _MainTex (\"Glyphs\", 2D) = \"white\" {} _Color (\"Text Colour\", Color) = (1,1,1,1) }\n"
    " SubShader {\n"
    "  Tags { \"Queue\"=\"Transparent\" \"RenderType\"=\"Transparent\" }\n"
    "  Lighting Off Cull Off ZWrite Off Fog { Mode Off }\n"
    "  Blend SrcAlpha OneMinusSrcAlpha\n"
    "  Pass { Color [_Color] SetTexture [_MainTex] { combine primary, primary * texture } }\n"
    " }\n"
    "}\n";

// Unlit and opaque in the material's colour.
static const char* const kTestFlatShader =
    "Shader \"Test Flat\" {\n"
    " Properties { _Color (\"Colour\", Color) = (1,1,1,1) }\n"
    " SubShader { Pass { Lighting Off Color [_Color] } }\n"
    "}\n";

class TextPixelTest : public CameraTest::SceneRenderFixture
{
protected:
    // The player's portrait screen, which the cameras' viewports follow.
    static const int kWidth = 320;
    static const int kHeight = 480;

    void SetUp() override
    {
        m_Surface.reset(new GLTestSurface(kWidth, kHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        SceneRenderFixture::SetUp();
        GUILayer::GetGUIElements().apply_delayed();
        m_Camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.15f, 0.3f, 1.0f));
        m_Camera->SetClearFlags(Camera::kSolidColor);
        m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
        m_Font = Keep(FontTest::NewBlockLetterFont("Blocks"));
        Keep(m_Font->GetTexture());
        m_FontMaterial = NewShaderMaterial("Blocks Material", kTestFontShader, ColorRGBAf(1.0f, 0.85f, 0.2f, 1.0f));
        m_FontMaterial->SetTexture(Varnix::FastPropertyName("_MainTex"), m_Font->GetTexture());
        m_Font->SetMaterial(m_FontMaterial);
    }
    void TearDown() override
    {
        SceneRenderFixture::TearDown();
        GUITexture::CleanupClass();
        m_Surface.reset();
    }

    Halvo::Material* NewShaderMaterial(const std::string& name, const char* text, const ColorRGBAf& color)
    {
        Halvo::Material* material = Keep(Halvo::Material::CreateMaterial(text, 0));
        Keep(material->GetShader());
        material->SetName(name);
        material->SetColor(Varnix::FastPropertyName("_Color"), color);
        return material;
    }

    // A cube of the colour at the position, seen by the camera at the origin looking along +z.
    void AddCube(const Vector3f& position, const ColorRGBAf& color, float turn)
    {
        Halvo::GameObject& cube = NewGameObject("Cube", "MeshRenderer");
        Transform* transform = cube.QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(AxisAngleToQuaternion(Normalize(Vector3f(0.3f, 1.0f, 0.0f)), turn));
        MeshRenderer& renderer = *cube.QueryComponent<MeshRenderer>();
        renderer.SetSharedMesh(m_Cube);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(NewShaderMaterial("Flat", kTestFlatShader, color), 0);
    }

    void AddGUILayer()
    {
        std::string error;
        ASSERT_NE(AddComponent(m_Camera->GetGameObject(), ClassID(GUILayer), nullptr, &error), nullptr) << error;
    }

    testing::AssertionResult Matches(const std::string& golden, GoldenTolerance tolerance = GoldenTolerance())
    {
        // The player files renderers in the scene once a frame, before the cameras draw.
        Renderer::UpdateAllRenderers();
        m_Render->RenderCameras();
        return MatchesGolden("Filters/Goldens/" + golden + ".png", m_Surface->ReadPixels(), kWidth, kHeight, tolerance);
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    Font* m_Font = nullptr;
    Halvo::Material* m_FontMaterial = nullptr;
};

TEST_F(TextPixelTest, GUITextsAndATextureDrawOverTheSceneBackToFront)
{
    AddCube(Vector3f(0, 0, 4), ColorRGBAf(0.2f, 0.7f, 0.3f, 1), 0.6f);
    AddGUILayer();

    // A 16 x 16 frame picture: white borders of 4 pixels round a blue middle, stretched into a
    // 48 x 32 box in the lower right; its borders keep their 4 pixels.
    Texture2D* picture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    picture->Reset();
    ASSERT_TRUE(picture->InitTexture(16, 16, kTexFormatRGBA32, false, 1));
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            const bool border = x < 4 || x >= 12 || y < 4 || y >= 12;
            const UInt8 texel[4] = {UInt8(border ? 255 : 40), UInt8(border ? 255 : 90), UInt8(border ? 255 : 220), 255};
            std::memcpy(picture->GetRawImageData() + (y * 16 + x) * 4, texel, 4);
        }
    }
    picture->SetFilterMode(kTexFilterNearest);
    picture->SetWrapMode(kTexWrapClamp);
    picture->UpdateImageData();
    Halvo::GameObject& badge = NewGameObject("Badge", "GUITexture");
    badge.QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 0, 1));
    badge.QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
    GUITexture& texture = *badge.QueryComponent<GUITexture>();
    texture.SetTexture(picture);
    texture.SetPixelInset(Rectf(-56, 8, 48, 32));
    texture.SetLeftBorder(4);
    texture.SetRightBorder(4);
    texture.SetTopBorder(4);
    texture.SetBottomBorder(4);

    // A pixel-correct caption at the top left in the font's 8-pixel cells, and a second one,
    // scaled with its transform, half over the picture and drawn after it by its larger depth.
    Halvo::GameObject& caption = NewGameObject("Caption", "GUIText");
    caption.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 1, 0));
    GUIText& title = *caption.QueryComponent<GUIText>();
    title.SetFont(m_Font);
    title.SetText("HALVO\nGUI TEXT");
    title.SetPixelOffset(Vector2f(4, -4));
    Halvo::GameObject& overlay = NewGameObject("Overlay", "GUIText");
    overlay.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.8f, 0.08f, 2));
    overlay.QueryComponent<Transform>()->SetLocalScale(Vector3f(1.5f, 2, 1));
    GUIText& over = *overlay.QueryComponent<GUIText>();
    over.SetFont(m_Font);
    over.SetText("TAG");
    over.SetPixelCorrect(false);
    over.SetAnchor(4);
    over.SetMaterial(NewShaderMaterial("Red Text", kTestFontShader, ColorRGBAf(1, 0.2f, 0.2f, 1)));
    over.GetMaterial()->SetTexture(Varnix::FastPropertyName("_MainTex"), m_Font->GetTexture());

    LogCapture log;
    EXPECT_TRUE(Matches("GUIElementsOverAScene"));
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    // The hit test agrees with what was drawn: the caption's top left, the picture's middle.
    GUILayer* layer = m_Camera->QueryComponent<GUILayer>();
    EXPECT_EQ(layer->HitTest(Vector2f(6, 474)), &title);
    EXPECT_EQ(layer->HitTest(Vector2f(300, 12)), &texture);
    EXPECT_EQ(layer->HitTest(Vector2f(270, 30)), &over) << "the later text lies over the picture";
    EXPECT_EQ(layer->HitTest(Vector2f(160, 240)), nullptr);
}

TEST_F(TextPixelTest, ATextMeshStandsInTheSceneAsItsFontsGlyphs)
{
    AddCube(Vector3f(0.5f, -0.4f, 6), ColorRGBAf(0.6f, 0.3f, 0.2f, 1), 0.3f);
    Halvo::GameObject& sign = NewGameObject("Sign", "MeshRenderer", "TextMesh");
    Transform* transform = sign.QueryComponent<Transform>();
    transform->SetPosition(Vector3f(0, 0.3f, 4));
    transform->SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.5f));
    MeshRenderer& renderer = *sign.QueryComponent<MeshRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(m_FontMaterial, 0);
    TextMesh& textMesh = *sign.QueryComponent<TextMesh>();
    textMesh.SetFont(m_Font);
    textMesh.SetAnchor(4);
    textMesh.SetAlignment(1);
    textMesh.SetCharacterSize(0.3f);
    textMesh.SetText("HALVO\nTEXT");

    LogCapture log;
    EXPECT_TRUE(Matches("TextMeshInTheScene"));
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}
