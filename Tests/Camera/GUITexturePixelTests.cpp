// Screen textures drawn on Mesa from the chunks the screen texture drawing fills, read back and
// compared with goldens made by our own runs (tolerance: 2 of 255 per channel, no pixel over).
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/properties.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const int kWidth = 128;
const int kHeight = 64;
const int kTextureSize = 16;
const int kBorder = 4;

GfxDevice* CreateTestDevice()
{
    return new GfxDevice();
}
GfxDevice* CreateNoDevice()
{
    return nullptr;
}

const UInt8 kCorner[4] = {255, 255, 0, 255};
const UInt8 kSide[4] = {255, 0, 0, 255};
const UInt8 kCap[4] = {0, 255, 0, 255};
const UInt8 kMiddle[4] = {255, 255, 255, 255};
const UInt8 kMark[4] = {0, 0, 255, 255};

// A 16 x 16 frame: yellow corners of 4 pixels, red left and right sides, green bottom and top,
// white inside; the inside's lower left pixel is blue, so which way up it lies shows.
const UInt8* FrameTexel(int x, int y)
{
    const bool side = x < kBorder || x >= kTextureSize - kBorder;
    const bool cap = y < kBorder || y >= kTextureSize - kBorder;
    if (side && cap)
        return kCorner;
    if (side)
        return kSide;
    if (cap)
        return kCap;
    return x == kBorder && y == kBorder ? kMark : kMiddle;
}

const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, int x, int yUp)
{
    // Rows come back top row first.
    return &pixels[size_t((kHeight - 1 - yUp) * kWidth + x) * 4];
}

void ExpectColor(const std::vector<uint8_t>& pixels, int x, int yUp, const UInt8* color, const char* what)
{
    const uint8_t* pixel = PixelAt(pixels, x, yUp);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 3), std::vector<int>(color, color + 3)) << what << " at " << x << ", " << yUp;
}
}

class GUITexturePixels : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kWidth, kHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateTestDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        GetGfxDevice().SetViewport(0, 0, kWidth, kHeight);
    }
    void TearDown() override
    {
        // The shared GUI shaders go with the device they were made for.
        GUITexture::CleanupClass();
        TestSeams::SetGfxDeviceFactory(&CreateNoDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        m_Surface.reset();
    }

    std::unique_ptr<GLTestSurface> m_Surface;
};

TEST_F(GUITexturePixels, BordersKeepTheirPixelSizeWhileTheMiddleStretches)
{
    GLTestSurface& surface = *m_Surface;
    GfxDevice& device = GetGfxDevice();

    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(kTextureSize, kTextureSize, kTexFormatRGBA32, false, 1));
    for (int y = 0; y < kTextureSize; ++y)
    {
        for (int x = 0; x < kTextureSize; ++x)
            std::copy(FrameTexel(x, y), FrameTexel(x, y) + 4, texture->GetRawImageData() + (y * kTextureSize + x) * 4);
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    texture->UpdateImageData();

    const float black[4] = {0, 0, 0, 1};
    device.Clear(true, true, black, 1.0f);
    device.SetLighting(false);
    device.SetCulling(kCullOff);
    device.SetDepthParams(kDepthWriteOff, kFuncAlways);
    // Pixels, y up, origin at the lower left, as GUI textures are drawn.
    Matrix4x4f projection;
    projection.SetOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
    device.SetProjectionMatrix(projection.GetPtr());
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetMatrix(identity.GetPtr());
    device.SetTexture(0, texture->GetGLTextureName(), kTexDim2D);

    // Fractional corners snap to (8, 8) and (120, 56): a 112 x 48 rectangle.
    ASSERT_TRUE(FillGuiTextureVBOChunk(Rectf(7.6f, 8.2f, 112.3f, 47.9f), texture, Rectf(0, 0, 1, 1), kBorder, kBorder, kBorder, kBorder,
        ColorRGBA32(255, 255, 255, 255)));
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    device.GetDynamicVBO().DrawChunk(channels);

    const std::vector<uint8_t> pixels = surface.ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight * 4));
    const struct
    {
        const char* what;
        int x, y;
        const UInt8* color;
    } probes[] = {
        {"lower left corner", 8, 8, kCorner},
        {"lower left corner's last pixel", 11, 11, kCorner},
        {"left side past the corner", 8, 12, kSide},
        {"bottom past the corner", 12, 8, kCap},
        {"upper right corner", 119, 55, kCorner},
        {"upper right corner's first pixel", 116, 52, kCorner},
        {"right side below the corner", 119, 51, kSide},
        {"middle", 64, 32, kMiddle},
    };
    for (const auto& probe : probes)
        ExpectColor(pixels, probe.x, probe.y, probe.color, probe.what);
    const UInt8 clear[4] = {0, 0, 0, 255};
    ExpectColor(pixels, 7, 30, clear, "left of the rectangle");
    ExpectColor(pixels, 64, 56, clear, "above the rectangle");
    // The inside's lower left texel, stretched 13.0 by 5.0 times, starts where the inside starts.
    ExpectColor(pixels, 12, 12, kMark, "the inside's first texel");
    ExpectColor(pixels, 24, 15, kMark, "the inside's first texel, stretched");
    EXPECT_TRUE(MatchesGolden("Camera/Goldens/BorderedGUITexture.png", pixels, kWidth, kHeight));

    DestroyObject(texture);
    TestSeams::SetGfxDeviceFactory(&CreateNoDevice);
    InitializeGfxDevice();
    TestSeams::SetGfxDeviceFactory(nullptr);
}

namespace
{
const int kOddWidth = 12;
const int kOddHeight = 6;
const UInt8 kRed[4] = {255, 0, 0, 255};
const UInt8 kGreen[4] = {0, 255, 0, 255};
const UInt8 kBlue[4] = {0, 0, 255, 255};
const UInt8 kHalfWhite[4] = {255, 255, 255, 128};

// 12 x 6: the left half red, the right half green, the last column blue; the top row white at
// half alpha.
const UInt8* OddTexel(int x, int y)
{
    if (y == kOddHeight - 1)
        return kHalfWhite;
    if (x == kOddWidth - 1)
        return kBlue;
    return x < kOddWidth / 2 ? kRed : kGreen;
}

void ExpectNear(const std::vector<uint8_t>& pixels, int x, int yDown, const int (&color)[3], const char* what)
{
    const uint8_t* pixel = &pixels[size_t(yDown * kWidth + x) * 4];
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(pixel[channel]), color[channel], 2) << what << " at " << x << ", " << yDown << ", channel " << channel;
}
}

// The built-in GUI shader's own pass, parsed from its text, over chunks in GUI pixels (y down) as
// the free drawing makes them: the sheet's padding correction must show a texture of no
// power-of-two size texel for texel from its padded device form, the doubled vertex colour must
// give 0.5 grey as the texture's own colours, and alpha must blend.
TEST_F(GUITexturePixels, TheGuiShaderShowsATextureOfNoPowerOfTwoSizeTexelForTexelAndBlendsItsAlpha)
{
    Varnix::InitVarnix();
    std::unique_ptr<Varnix::IntShader> base(Varnix::ParseShader(gBaseString));
    ASSERT_NE(nullptr, base);
    Varnix::SetBaseState(&base->GetSubShader(0));
    std::unique_ptr<Varnix::IntShader> shader(Varnix::ParseShader(kGuiTextureShader));
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(1, shader->GetSubShader(0).GetPassCount());
    Varnix::Pass& pass = *shader->GetSubShader(0).GetPass(0);

    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(kOddWidth, kOddHeight, kTexFormatRGBA32, false, 1));
    for (int y = 0; y < kOddHeight; ++y)
    {
        for (int x = 0; x < kOddWidth; ++x)
            std::copy(OddTexel(x, y), OddTexel(x, y) + 4, texture->GetRawImageData() + (y * kOddWidth + x) * 4);
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    texture->UpdateImageData();
    ASSERT_EQ(16, texture->GetGLWidth());
    ASSERT_EQ(8, texture->GetGLHeight());

    std::unique_ptr<Varnix::PropertySheet> sheet(shader->MakeProperties());
    HandleTexture(*sheet, *texture);
    shader->SetInEffectSheet(sheet.get());

    GfxDevice& device = GetGfxDevice();
    const float background[4] = {0.0f, 0.0f, 0.25f, 1.0f};
    device.Clear(true, true, background, 1.0f);
    Matrix4x4f projection;
    projection.SetOrtho(0, float(kWidth), float(kHeight), 0, -1, 1);
    device.SetProjectionMatrix(projection.GetPtr());
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetMatrix(identity.GetPtr());

    const struct
    {
        Rectf rect;
        ColorRGBA32 color;
    } draws[] = {
        // Twice the texture's size, untinted.
        {Rectf(8, 8, 2 * kOddWidth, 2 * kOddHeight), ColorRGBA32(128, 128, 128, 128)},
        // Its own size, green halved.
        {Rectf(48, 8, kOddWidth, kOddHeight), ColorRGBA32(128, 64, 128, 128)},
    };
    for (const auto& draw : draws)
    {
        ASSERT_TRUE(FillGuiTextureVBOChunkInverted(draw.rect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, draw.color));
        Varnix::currentShader = shader.get();
        ASSERT_TRUE(pass.ApplyPass());
        device.GetDynamicVBO().DrawChunk(pass.GetChannels());
    }

    const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight * 4));
    // Texel row 0 lies at the rectangle's lower edge on screen: rows 18 and 19 of the first draw,
    // row 13 of the second. The top row's half-transparent white falls half on the blue-grey
    // background.
    const int red[3] = {255, 0, 0}, green[3] = {0, 255, 0}, blue[3] = {0, 0, 255}, halfGreen[3] = {0, 128, 0};
    const int halfWhite[3] = {128, 128, 160}, clear[3] = {0, 0, 64};
    const struct
    {
        const char* what;
        int x, y;
        const int (&color)[3];
    } probes[] = {
        {"first texel", 8, 19, red},
        {"last red column", 19, 18, red},
        {"first green column", 20, 19, green},
        {"last green column", 29, 17, green},
        {"last column", 30, 19, blue},
        {"last column's last pixel", 31, 10, blue},
        {"top row", 8, 8, halfWhite},
        {"top row's end", 31, 9, halfWhite},
        {"left of the rectangle", 7, 12, clear},
        {"right of the rectangle", 32, 12, clear},
        {"above the rectangle", 20, 7, clear},
        {"below the rectangle", 20, 20, clear},
        {"tinted first texel", 48, 13, red},
        {"tinted green", 54, 13, halfGreen},
        {"tinted last column", 59, 13, blue},
    };
    for (const auto& probe : probes)
        ExpectNear(pixels, probe.x, probe.y, probe.color, probe.what);
    EXPECT_TRUE(MatchesGolden("Camera/Goldens/GuiShaderOddSizedTexture.png", pixels, kWidth, kHeight));

    Varnix::currentShader = nullptr;
    shader->SetInEffectSheet(nullptr);
    sheet.reset();
    shader.reset();
    Varnix::SetBaseState(nullptr);
    base.reset();
    DestroyObject(texture);
}

namespace
{
// The camera's viewport: a 128 x 96 corner of the fixture's portrait window.
const int kViewWidth = 128;
const int kViewHeight = 96;

class GUITextureCameraPixels : public CameraTest::CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kViewWidth, kViewHeight));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateTestDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        GetGfxDevice().SetViewport(0, 0, kViewWidth, kViewHeight);
    }
    void TearDown() override
    {
        // The shared GUI shaders go with the device they were made for.
        GUITexture::CleanupClass();
        TestSeams::SetGfxDeviceFactory(&CreateNoDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        m_Surface.reset();
        CameraFixture::TearDown();
    }

    Texture2D* NewFrameTexture()
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(kTextureSize, kTextureSize, kTexFormatRGBA32, false, 1));
        for (int y = 0; y < kTextureSize; ++y)
        {
            for (int x = 0; x < kTextureSize; ++x)
                std::copy(FrameTexel(x, y), FrameTexel(x, y) + 4, texture->GetRawImageData() + (y * kTextureSize + x) * 4);
        }
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->UpdateImageData();
        return texture;
    }

    GUITexture& NewElement(const Vector3f& position, const Rectf& inset, Texture* texture)
    {
        Halvo::GameObject& gameObject = NewGameObject("Picture", "GUITexture");
        Transform* transform = gameObject.QueryComponent<Transform>();
        transform->SetLocalPosition(position);
        transform->SetLocalScale(Vector3f(0, 0, 1));
        GUITexture& element = *gameObject.QueryComponent<GUITexture>();
        element.SetPixelInset(inset);
        element.SetTexture(texture);
        return element;
    }

    std::unique_ptr<GLTestSurface> m_Surface;
};

void ExpectViewColor(const std::vector<uint8_t>& pixels, int x, int yUp, const UInt8* color, const char* what)
{
    const uint8_t* pixel = &pixels[size_t((kViewHeight - 1 - yUp) * kViewWidth + x) * 4];
    EXPECT_EQ(std::vector<int>(pixel, pixel + 3), std::vector<int>(color, color + 3)) << what << " at " << x << ", " << yUp;
}
}

// What the GUI layer and the immediate-mode GUI will do: elements drawn into the current camera
// through their shared GUI shader, and the free drawing in GUI pixels through the shared GUI
// material.
TEST_F(GUITextureCameraPixels, ElementsAndTheFreeDrawingShowTheirTexturesThroughTheGuiShader)
{
    CameraTest::RecordingCamera* camera = NewCamera("Main");
    const Rectf window = m_Render->GetWindowRect();
    camera->SetNormalizedViewportRect(Rectf(0, 0, kViewWidth / window.width, kViewHeight / window.height));
    m_Render->SetCurrentCamera(camera);
    ASSERT_EQ(camera->GetScreenViewportRect(), Rectf(0, 0, kViewWidth, kViewHeight));

    GfxDevice& device = GetGfxDevice();
    const float background[4] = {0.0f, 0.0f, 0.25f, 1.0f};
    device.Clear(true, true, background, 1.0f);

    Texture2D* frame = NewFrameTexture();
    // At its pixel size in the middle of the viewport, 0.5 grey giving its own colours.
    GUITexture& centred = NewElement(Vector3f(0.5f, 0.5f, 0), Rectf(-8, -8, 16, 16), frame);
    centred.RenderGUIElement(nullptr, "");
    // Stretched to 40 x 24 from the lower left corner, borders of 4 kept, red halved.
    GUITexture& stretched = NewElement(Vector3f(0, 0, 0), Rectf(4, 4, 40, 24), frame);
    stretched.SetLeftBorder(4);
    stretched.SetRightBorder(4);
    stretched.SetTopBorder(4);
    stretched.SetBottomBorder(4);
    stretched.SetColor(ColorRGBAf(0.25f, 0.5f, 0.5f, 0.5f));
    stretched.RenderGUIElement(nullptr, "");

    // The free drawing in GUI pixels, y down from the top left.
    Matrix4x4f projection;
    projection.SetOrtho(0, float(kViewWidth), float(kViewHeight), 0, -1, 1);
    device.SetProjectionMatrix(projection.GetPtr());
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetMatrix(identity.GetPtr());
    DrawGUITexture(Rectf(100, 4, 16, 16), frame, ColorRGBA32(128, 128, 128, 128), nullptr);

    const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(kViewWidth * kViewHeight * 4));
    const UInt8 clear[4] = {0, 0, 64, 255};
    const UInt8 halfRedCorner[4] = {128, 255, 0, 255};
    const UInt8 halfRedSide[4] = {128, 0, 0, 255};
    const UInt8 halfRedMiddle[4] = {128, 255, 255, 255};
    const struct
    {
        const char* what;
        int x, y;
        const UInt8* color;
    } probes[] = {
        {"centred: lower left corner", 56, 40, kCorner},
        {"centred: the inside's first texel", 60, 44, kMark},
        {"centred: middle", 64, 48, kMiddle},
        {"centred: right side", 71, 48, kSide},
        {"centred: upper right corner", 71, 55, kCorner},
        {"right of the centred one", 72, 48, clear},
        {"stretched: lower left corner", 4, 4, halfRedCorner},
        {"stretched: left side", 4, 16, halfRedSide},
        {"stretched: middle", 24, 16, halfRedMiddle},
        {"stretched: upper right corner", 43, 27, halfRedCorner},
        {"above the stretched one", 24, 28, clear},
        // The free drawing's rows run from y 4 down to 19, y up 91 to 76: its lower left texel
        // at the bottom.
        {"free: lower left corner", 100, 76, kCorner},
        {"free: the inside's first texel", 104, 80, kMark},
        {"free: upper right corner", 115, 91, kCorner},
        {"below the free drawing", 108, 75, clear},
    };
    for (const auto& probe : probes)
        ExpectViewColor(pixels, probe.x, probe.y, probe.color, probe.what);
    EXPECT_TRUE(MatchesGolden("Camera/Goldens/GuiTexturesThroughTheGuiShader.png", pixels, kViewWidth, kViewHeight));
}
