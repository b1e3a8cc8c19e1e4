// A bordered texture drawn on Mesa from the chunk the screen texture drawing fills, read back
// and compared with a golden made by our own run.
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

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

TEST(GUITexturePixels, BordersKeepTheirPixelSizeWhileTheMiddleStretches)
{
    EnsureMessageHandlersBuilt();
    gGraphicsCaps.InitGLES();
    GLTestSurface surface(kWidth, kHeight);
    ASSERT_TRUE(surface.IsValid());
    SetGfxDevicePlatform(&CreateTestDevice, nullptr);
    ASSERT_TRUE(InitializeGfxDevice());
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, kWidth, kHeight);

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
    SetGfxDevicePlatform(&CreateNoDevice, nullptr);
    InitializeGfxDevice();
    SetGfxDevicePlatform(nullptr, nullptr);
}
