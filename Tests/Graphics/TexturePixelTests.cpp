// Textures of every upload path drawn on Mesa, read back and compared with goldens made by our own
// runs. Each texture is made by the project's own code: converted from one picture, compressed by
// the asset writer's encoder, or laid out block by block.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/PVRTCDecompression.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tools/AssetWriter/DXTCompression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
const int kSize = 64;

GfxDevice* CreateDevice()
{
    return new GfxDevice();
}

// 16 x 16 texels: red rising to the right, green upwards, a blue checker of 4-texel squares, and
// alpha falling from the lower left corner.
std::vector<UInt8> Picture(int width = 16, int height = 16)
{
    std::vector<UInt8> rgba(size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            UInt8* p = &rgba[size_t(y * width + x) * 4];
            p[0] = UInt8(x * 255 / (width - 1));
            p[1] = UInt8(y * 255 / (height - 1));
            p[2] = ((x / 4 + y / 4) % 2) ? 255 : 40;
            p[3] = UInt8(255 - (x + y) * 255 / (width + height - 2) / 2);
        }
    }
    return rgba;
}

class TexturePixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kSize, kSize));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kSize, kSize);
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        device.Clear(true, true, grey, 1.0f);
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
        Texture::SetMasterTextureLimit(0);
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        m_Surface.reset();
    }

    Texture2D& NewTexture(int width, int height, TextureFormat format, bool mipMap = false)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        texture->GetSettings().m_FilterMode = kTexFilterNearest;
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMap, 1));
        m_Textures.push_back(texture);
        return *texture;
    }

    // The picture converted into an uncompressed format.
    Texture2D& Converted(TextureFormat format)
    {
        Texture2D& texture = NewTexture(16, 16, format);
        std::vector<UInt8> picture = Picture();
        ImageReference level;
        EXPECT_TRUE(texture.GetWriteImageReference(&level, 0, 0));
        level.BlitImage(ImageReference(16, 16, 64, kTexFormatRGBA32, picture.data()));
        texture.UpdateImageData();
        return texture;
    }

    // Draws the device texture `name` over the rectangle (clip space), texture coordinates from
    // (0, 0) to (u, v).
    void DrawQuad(unsigned name, float x0, float y0, float x1, float y1, float u = 1.0f, float v = 1.0f)
    {
        GfxDevice& device = GetGfxDevice();
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device.SetProjectionMatrix(identity);
        device.SetMatrix(identity);
        device.SetCulling(kCullOff);
        device.SetDepthParams(kDepthWriteOff, kFuncDisabled);
        device.SetBlending(kBlendOne, kBlendZero);
        device.SetLighting(false);
        const float white[4] = {1, 1, 1, 1};
        device.SetColor(white);
        device.SetTexture(0, name);
        device.SetTextureTransform(0, kTexDim2D, kTexGenNone, true, nullptr);

        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
        ASSERT_TRUE(vbo.GetChunk(channels, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
        const float quad[4][5] = {{x0, y0, 0, 0, 0}, {x1, y0, 0, u, 0}, {x1, y1, 0, u, v}, {x0, y1, 0, 0, v}};
        std::memcpy(vertices, quad, sizeof(quad));
        vbo.ReleaseChunk(4, 0);
        Varnix::ChannelAssigns assigns;
        assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
        assigns.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        vbo.DrawChunk(assigns);
    }

    void DrawFull(const Texture2D& texture) { DrawQuad(texture.GetGLTextureName(), -1, -1, 1, 1); }

    std::vector<UInt8> Pixels() const { return m_Surface->ReadPixels(); }
    // RGBA of the surface pixel (x, y), y counted from the bottom.
    std::vector<UInt8> At(int x, int y) const
    {
        const std::vector<UInt8> pixels = Pixels();
        const size_t i = size_t((kSize - 1 - y) * kSize + x) * 4;
        return std::vector<UInt8>(pixels.begin() + long(i), pixels.begin() + long(i) + 4);
    }

    testing::AssertionResult MatchesGolden(const char* name)
    {
        return ::MatchesGolden(std::string("Graphics/Goldens/") + name + ".png", Pixels(), kSize, kSize);
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::vector<Texture2D*> m_Textures;
};

// A PVRTC level of blocksX x blocksY blocks in twiddled order, each block's colours made from its
// coordinates and its modulation running across the block.
std::vector<UInt8> PVRTCLevel(int blocksX, int blocksY, bool twoBit)
{
    std::vector<UInt8> data(size_t(blocksX * blocksY * 8));
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const UInt32 modulation = twoBit ? 0x0F0F3C3Cu : 0xE4E41B1Bu;
            // A opaque 5:5:4 from the block position, B opaque 5:5:5 the other way round.
            const UInt32 a = 0x8000u | UInt32((bx * 31 / (blocksX - 1)) << 10) | UInt32((by * 31 / (blocksY - 1)) << 5) | (6u << 1);
            const UInt32 b = 0x8000u | UInt32(((blocksY - 1 - by) * 31 / (blocksY - 1)) << 10) | (20u << 5) | 31u;
            const UInt32 colors = (b << 16) | a;
            const size_t at = size_t(PVRTC::TwiddleUV(UInt32(blocksY), UInt32(blocksX), UInt32(by), UInt32(bx))) * 8;
            for (int i = 0; i < 4; ++i)
            {
                data[at + size_t(i)] = UInt8(modulation >> (8 * i));
                data[at + 4 + size_t(i)] = UInt8(colors >> (8 * i));
            }
        }
    }
    return data;
}
}

TEST_F(TexturePixelTest, UncompressedFormatsDrawTheirPicture)
{
    const struct
    {
        TextureFormat format;
        const char* golden;
    } cases[] = {
        {kTexFormatAlpha8, "TextureAlpha8"},
        {kTexFormatRGB24, "TextureRGB24"},
        {kTexFormatRGBA32, "TextureRGBA32"},
        {kTexFormatARGB32, "TextureARGB32"},
        {kTexFormatARGB4444, "TextureARGB4444"},
        {kTexFormatRGB565, "TextureRGB565"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        DrawFull(Converted(c.format));
        EXPECT_TRUE(MatchesGolden(c.golden));
    }
}

TEST_F(TexturePixelTest, ByteOrdersReachTheDeviceAsTheirChannels)
{
    // ARGB32 bytes 11 22 33 44 go to GL as 44 33 22 11 in BGRA: red 22, green 33, blue 44, alpha 11.
    Texture2D& argb = NewTexture(1, 1, kTexFormatARGB32);
    const UInt8 argbPixel[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(argb.GetRawImageData(), argbPixel, 4);
    argb.UpdateImageData();
    DrawFull(argb);
    EXPECT_EQ(At(10, 10), (std::vector<UInt8>{0x22, 0x33, 0x44, 0x11}));

    // ARGB4444 0xF00F (alpha 15, blue 15) widens to blue F0 and alpha F0.
    Texture2D& nibbles = NewTexture(1, 1, kTexFormatARGB4444);
    nibbles.GetRawImageData()[0] = 0x0F;
    nibbles.GetRawImageData()[1] = 0xF0;
    nibbles.UpdateImageData();
    DrawFull(nibbles);
    EXPECT_EQ(At(10, 10), (std::vector<UInt8>{0x00, 0x00, 0xF0, 0xF0}));

    // DXT3 and DXT5 decode straight to red, green, blue, alpha: red stays red.
    for (TextureFormat format : {TextureFormat(kTexFormatDXT3), TextureFormat(kTexFormatDXT5)})
    {
        Texture2D& dxt = NewTexture(4, 4, format);
        std::vector<UInt8> red(16 * 4);
        for (size_t i = 0; i < red.size(); i += 4)
        {
            red[i] = 255;
            red[i + 3] = 0x99;
        }
        CompressDXTLevel(format, red.data(), 4, 4, dxt.GetRawImageData());
        dxt.UpdateImageDataDontTouchMipmap();
        testing::internal::CaptureStdout();
        DrawFull(dxt);
        testing::internal::GetCapturedStdout();
        const std::vector<UInt8> pixel = At(10, 10);
        EXPECT_EQ(pixel[0], 255) << format;
        EXPECT_EQ(pixel[1], 0) << format;
        EXPECT_EQ(pixel[2], 0) << format;
        EXPECT_NEAR(pixel[3], 0x99, format == kTexFormatDXT3 ? 0 : 1) << format;
    }
}

TEST_F(TexturePixelTest, CompressedFormatsAreDecodedForTheDevice)
{
    const struct
    {
        TextureFormat format;
        const char* golden;
    } dxt[] = {
        {kTexFormatDXT1, "TextureDXT1"},
        {kTexFormatDXT3, "TextureDXT3"},
        {kTexFormatDXT5, "TextureDXT5"},
    };
    std::vector<UInt8> picture = Picture();
    testing::internal::CaptureStdout();
    for (const auto& c : dxt)
    {
        SCOPED_TRACE(c.golden);
        Texture2D& texture = NewTexture(16, 16, c.format);
        CompressDXTLevel(c.format, picture.data(), 16, 16, texture.GetRawImageData());
        texture.UpdateImageDataDontTouchMipmap();
        DrawFull(texture);
        EXPECT_TRUE(MatchesGolden(c.golden));
    }
    testing::internal::GetCapturedStdout();

    const struct
    {
        TextureFormat format;
        int blocksX;
        const char* golden;
    } pvrtc[] = {
        {kTexFormatPVRTC_RGB4, 8, "TexturePVRTC4"},
        {kTexFormatPVRTC_RGBA2, 4, "TexturePVRTC2"},
    };
    for (const auto& c : pvrtc)
    {
        SCOPED_TRACE(c.golden);
        const bool twoBit = c.format == kTexFormatPVRTC_RGBA2;
        Texture2D& texture = NewTexture(32, 32, c.format);
        const std::vector<UInt8> blocks = PVRTCLevel(c.blocksX, 8, twoBit);
        ASSERT_EQ(SInt64(blocks.size()), texture.GetCompleteImageSize());
        std::memcpy(texture.GetRawImageData(), blocks.data(), blocks.size());
        texture.UpdateImageDataDontTouchMipmap();
        DrawFull(texture);
        EXPECT_TRUE(MatchesGolden(c.golden));
    }
}

TEST_F(TexturePixelTest, NonPowerOfTwoTexturesDrawStretchedAndPadded)
{
    Texture2D& texture = NewTexture(100, 60, kTexFormatRGB24);
    std::vector<UInt8> picture = Picture(100, 60);
    ImageReference level;
    ASSERT_TRUE(texture.GetWriteImageReference(&level, 0, 0));
    level.BlitImage(ImageReference(100, 60, 400, kTexFormatRGBA32, picture.data()));
    texture.GetSettings().m_FilterMode = kTexFilterBilinear;
    texture.UpdateImageData();
    // Left: the stretched form fills its half. Right: the padded form, the picture in its lower
    // left 100 x 60 of 128 x 64 and the edges repeated beyond.
    DrawQuad(texture.GetGLTextureName(), -1, -1, 0, 1);
    DrawQuad(texture.GetUnscaledGLTextureName(), 0, -1, 1, 1);
    EXPECT_TRUE(MatchesGolden("TextureNonPowerOfTwo"));
}

TEST_F(TexturePixelTest, TheMasterLimitUploadsFromASmallerLevel)
{
    // Every level a checker of single texels in colours of its own.
    Texture2D& texture = NewTexture(64, 64, kTexFormatRGBA32, true);
    for (int mip = 0; mip < texture.CountDataMipmaps(); ++mip)
    {
        ImageReference level;
        ASSERT_TRUE(texture.GetWriteImageReference(&level, 0, mip));
        for (int y = 0; y < level.GetHeight(); ++y)
        {
            for (int x = 0; x < level.GetWidth(); ++x)
            {
                UInt8* p = level.GetRowPtr(y) + x * 4;
                const bool odd = (x + y) % 2 != 0;
                p[0] = UInt8(mip * 40);
                p[1] = odd ? 255 : 60;
                p[2] = UInt8(255 - mip * 40);
                p[3] = 255;
            }
        }
    }
    texture.UpdateImageDataDontTouchMipmap();
    Texture::SetMasterTextureLimit(2);
    DrawFull(texture);
    // Level 2 (16 x 16) is the device's level 0: 4 x 4 pixel cells in its colours.
    EXPECT_EQ(At(1, 1), (std::vector<UInt8>{80, 60, 175, 255}));
    EXPECT_EQ(At(5, 1), (std::vector<UInt8>{80, 255, 175, 255}));
    EXPECT_TRUE(MatchesGolden("TextureMasterLimit"));
}
