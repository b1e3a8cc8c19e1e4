// The GUI's two texture-drawing shaders on Mesa: textures drawn through the screen texture drawing
// with materials made from the scripting interface's shader texts, read back and compared with a
// golden made by our own runs (tolerance 2 of 255 per channel, no pixel over) and probed.
#include "External/varnix/Library/Varnix.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
// Both fixtures compare goldens of this edge length. The one with a larger surface cuts its
// picture down first.
const int kDrawTextureSurfaceSize = 64;

// SetUp installs this as the device factory, so that InitializeGfxDevice builds a real GfxDevice
// drawing to the test surface.
GfxDevice* CreateDrawTexturePixelDevice()
{
    return new GfxDevice();
}

// Provides a GL surface with a device on it, cleared to grey and set up for drawing in pixels.
// Tests add the objects they make to m_Objects, draw, read the surface back and probe single
// pixels.
class GUITextureDrawingPixels : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        gGraphicsCaps.InitGLES();
        // The surface, the viewport and the projection all take their size from m_Width and
        // m_Height, so a derived fixture has to change those before calling this SetUp.
        m_Surface.reset(new GLTestSurface(m_Width, m_Height));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateDrawTexturePixelDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        Shader::GetDefault();
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, m_Width, m_Height);
        // A quarter of 255 is 63.75, which is stored as 64. The probes expect that value wherever
        // nothing was drawn.
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        device.Clear(true, true, grey, 1.0f);
        // GUI pixels: y down from the top left corner.
        const float sx = 2.0f / float(m_Width), sy = 2.0f / float(m_Height);
        // The matrix is stored by columns, with the translation in the last four numbers. On a 64
        // pixel surface sx is 1/32, so x = 0 lands on -1 and x = 64 on +1, while y = 0 lands on +1
        // and y = 64 on -1.
        const float projection[16] = {sx, 0, 0, 0, 0, -sy, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device.SetProjectionMatrix(projection);
        device.SetMatrix(identity);
    }
    void TearDown() override
    {
        // GL errors are collected first, while the context is still there and before the clean-up
        // makes calls of its own.
        CheckGLESErrors("the test's calls");
        // Going backwards removes a material before its shader, because the shader is always added
        // first.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        Varnix::currentShader = nullptr;
        TestSeams::SetGfxDeviceFactory(nullptr);
        // With the factory cleared, this replaces the test's device with the default one. The
        // surface is released only afterwards, so the test device does not outlive the context it
        // draws to.
        InitializeGfxDevice();
        m_Surface.reset();
    }

    Halvo::Material* TextureMaterial(bool blend)
    {
        const std::string text = CallManaged("GUITextureDrawingApi:ShaderText(bool)", nullptr, {&blend}).Text();
        // The capture covers only the making of the material, so any message logged while the
        // shader text is turned into a shader fails the test and is shown.
        LogCapture log;
        // The 13 is passed as the hide flags. The managed side's own materials are checked for the
        // same value in the last test.
        Halvo::Material* material = Halvo::Material::CreateMaterial(text.c_str(), 13);
        EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Messages()[0] : "");
        m_Objects.push_back(material->GetShader());
        m_Objects.push_back(material);
        return material;
    }

    // 4 x 4 texels, point filtered: the left half opaque red, the right half white at half alpha.
    Texture2D* HalfRedHalfVeiled()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, false, 1));
        UInt8* texels = texture->GetRawImageData();
        for (int i = 0; i < 16; ++i)
        {
            // Columns 0 and 1 of each row of four are the left half. A texel there is 255, 0, 0,
            // 255, and one on the right is 255, 255, 255, 128.
            const bool left = i % 4 < 2;
            const UInt8 texel[4] = {255, UInt8(left ? 0 : 255), UInt8(left ? 0 : 255), UInt8(left ? 255 : 128)};
            std::copy(texel, texel + 4, texels + i * 4);
        }
        // Drawn 32 pixels wide, each texel covers 8 pixels. Without point filtering the halves
        // would blend into each other around the middle, and clamping keeps the opposite edge from
        // bleeding in.
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        // The texels were written straight into the texture's memory, so this has to follow the
        // loop for the drawing to see them.
        texture->UpdateImageData();
        m_Objects.push_back(texture);
        return texture;
    }

    // Rows are counted from the top and are m_Width pixels long, so (40, 16) on a 64 pixel wide
    // surface starts at byte (16 * 64 + 40) * 4 = 4256. The result points into the vector and
    // lasts only as long as it does.
    const UInt8* Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * m_Width + x) * 4];
    }

    int m_Width = kDrawTextureSurfaceSize;
    int m_Height = kDrawTextureSurfaceSize;
    std::unique_ptr<GLTestSurface> m_Surface;
    std::vector<Object*> m_Objects;
};

// Each colour channel may differ by 2 to allow for rounding. Alpha is not compared.
void ExpectPixel(const UInt8* pixel, int r, int g, int b, const char* what)
{
    EXPECT_LE(std::abs(pixel[0] - r), 2) << what << " red " << int(pixel[0]);
    EXPECT_LE(std::abs(pixel[1] - g), 2) << what << " green " << int(pixel[1]);
    EXPECT_LE(std::abs(pixel[2] - b), 2) << what << " blue " << int(pixel[2]);
}
} // namespace

TEST_F(GUITextureDrawingPixels, TheBlendShaderVeilsByAlphaTheOpaqueOneCoversAndBothTakeTheColour)
{
    Texture2D* texture = HalfRedHalfVeiled();
    Halvo::Material* blend = TextureMaterial(true);
    Halvo::Material* opaque = TextureMaterial(false);
    const Rectf whole(0, 0, 1, 1);
    // The three draws fill three quarters of the surface. The bottom right one stays empty so that
    // a draw spilling out of its rectangle would show.
    DrawGUITexture(Rectf(0, 0, 32, 32), texture, whole, 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), blend);
    DrawGUITexture(Rectf(32, 0, 32, 32), texture, whole, 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), opaque);
    DrawGUITexture(Rectf(0, 32, 32, 32), texture, whole, 0, 0, 0, 0, ColorRGBA32(128, 255, 255, 255), blend);
    const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
    // The size is asserted before any probe, because Pixel does not check its index.
    ASSERT_EQ(pixels.size(), size_t(kDrawTextureSurfaceSize * kDrawTextureSurfaceSize * 4));
    ExpectPixel(Pixel(pixels, 8, 16), 255, 0, 0, "blended, opaque texel");
    // An alpha of 128 is about 0.502, so white over grey gives 255 * 0.502 + 64 * 0.498, which is
    // about 160.
    ExpectPixel(Pixel(pixels, 24, 16), 160, 160, 160, "blended, half-alpha white over grey");
    ExpectPixel(Pixel(pixels, 40, 16), 255, 0, 0, "opaque, red");
    ExpectPixel(Pixel(pixels, 56, 16), 255, 255, 255, "opaque, the veiled texel covers");
    // The tint scales the texel's red: 255 * 128 / 255 = 128. Green and blue are 0 in that texel
    // and stay so whatever the tint.
    ExpectPixel(Pixel(pixels, 8, 48), 128, 0, 0, "tinted");
    ExpectPixel(Pixel(pixels, 48, 48), 64, 64, 64, "nothing drawn there");
    EXPECT_TRUE(MatchesGolden("Export/Goldens/GUIDrawTexture.png", pixels, kDrawTextureSurfaceSize, kDrawTextureSurfaceSize));
}

namespace
{
// These are the event type numbers handed to the managed pass. The tests expect a draw under the
// first and none under the second.
const int kRepaint = 7;
const int kLayout = 8;
const int kScreenWidth = 320;
const int kScreenHeight = 480;

// The top left corner the tests draw in, as wide and high as the other tests' surface.
std::vector<uint8_t> TopLeftCorner(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> corner;
    for (int y = 0; y < kDrawTextureSurfaceSize; ++y)
    {
        // A source row is 320 pixels of 4 bytes, so row 2 starts at byte 2560. Only its first 64
        // pixels are copied.
        const auto row = pixels.begin() + long(y) * kScreenWidth * 4;
        corner.insert(corner.end(), row, row + kDrawTextureSurfaceSize * 4);
    }
    return corner;
}

// GUI.DrawTexture in passes of its own, on a surface the size of the screen.
class GUIDrawTexture : public GUITextureDrawingPixels
{
protected:
    void SetUp() override
    {
        // A pass draws in screen pixels: the surface is the upright screen.
        m_ScreenWidth = GetScreenManager().GetWidth();
        // The previous screen size is kept because the screen manager is shared by the whole
        // process, and TearDown has to put it back.
        m_ScreenHeight = GetScreenManager().GetHeight();
        GetScreenManager().SetResolution(kScreenWidth, kScreenHeight, true, 0);
        m_Width = kScreenWidth;
        m_Height = kScreenHeight;
        // The base builds its surface and projection from the size just set, so it must run after
        // those assignments.
        GUITextureDrawingPixels::SetUp();
        // The managed side caches its materials between draws. Clearing the cache lets the tests
        // assert that no material exists until a draw makes one.
        CallManaged("GUITextureDrawingApi:ForgetTextureMaterials()", nullptr, {});
    }
    void TearDown() override
    {
        // The materials and their shaders are the test's to remove; the next draw makes new ones.
        for (bool blend : {true, false})
            if (Halvo::Material* material = TextureMaterial(blend))
            {
                // Shader first, then material: the base destroys the list backwards, and the
                // material should go before the shader it uses.
                m_Objects.push_back(material->GetShader());
                m_Objects.push_back(material);
            }
        // The cached references are dropped before the base TearDown destroys the objects behind
        // them, so no later draw finds a dead material.
        CallManaged("GUITextureDrawingApi:ForgetTextureMaterials()", nullptr, {});
        GUITextureDrawingPixels::TearDown();
        GetScreenManager().SetResolution(m_ScreenWidth, m_ScreenHeight, true, 0);
    }

    // An exception raised by the draw is expected as the returned text, such as
    // "NullReferenceException", and an empty text means the draw went through. An exception that
    // escapes the helper itself fails the check below.
    std::string Draw(int eventType, Texture2D* texture, Rectf position, int mode, bool blend, float aspect,
        ColorRGBAf tint = ColorRGBAf(1, 1, 1, 1))
    {
        MonoObject* image = texture != nullptr ? ObjectToMonoObjectImpl(texture) : nullptr;
        const ManagedResult result = CallManaged(
            "GUITextureDrawingApi:DrawInPass(int,HalvoEngine.Texture,HalvoEngine.Rect,int,bool,single,HalvoEngine.Color)", nullptr,
            {&eventType, image, &position, &mode, &blend, &aspect, &tint});
        EXPECT_TRUE(result.found);
        EXPECT_EQ(result.exception, "");
        return result.Text();
    }
    // This hides the base's method of the same name and creates nothing. It looks up the material
    // the managed side has cached for this blend setting and gives null while there is none.
    Halvo::Material* TextureMaterial(bool blend)
    {
        MonoObject* material = CallManaged("GUITextureDrawingApi:TextureMaterial(bool)", nullptr, {&blend}).value;
        return static_cast<Halvo::Material*>(ResolveScriptObject(material, ClassID(Material)));
    }

    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
};


} // namespace

TEST_F(GUIDrawTexture, DrawsOnTheRepaintOnlyTintedAndPlacedByItsScaleModeAndAspect)
{
    Texture2D* texture = HalfRedHalfVeiled();
    // The layout pass has to come first, since any repaint would create the material whose absence
    // is checked next.
    EXPECT_EQ(Draw(kLayout, texture, Rectf(0, 0, 64, 64), 0, true, 0), "");
    EXPECT_EQ(TextureMaterial(true), nullptr) << "no material outside a repaint";
    // Stretched, blended, tinted half red.
    EXPECT_EQ(Draw(kRepaint, texture, Rectf(0, 0, 32, 32), 0, true, 0, ColorRGBAf(0.5f, 1, 1, 1)), "");
    // Fitted as if twice as wide as high: a band above and below; opaque.
    EXPECT_EQ(Draw(kRepaint, texture, Rectf(32, 0, 32, 32), 2, false, 2.0f), "");
    // Fitted with the texture's own square aspect: the whole rectangle.
    EXPECT_EQ(Draw(kRepaint, texture, Rectf(0, 32, 32, 32), 2, false, 0), "");
    // A mode that draws nothing.
    EXPECT_EQ(Draw(kRepaint, texture, Rectf(32, 32, 32, 32), 3, false, 0), "");

    const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(kScreenWidth * kScreenHeight * 4));
    // The tint's red of 0.5 gives 255 * 0.5 = 127.5, well within the tolerance around 128.
    ExpectPixel(Pixel(pixels, 8, 16), 128, 0, 0, "tinted red");
    ExpectPixel(Pixel(pixels, 40, 16), 255, 0, 0, "fitted, red");
    ExpectPixel(Pixel(pixels, 56, 16), 255, 255, 255, "fitted, opaque over the veil");
    // An aspect of 2 in a 32 pixel square leaves a picture 32 wide and 16 high, centred from y = 8
    // to 24. The probes at 4 and 28 therefore fall in the bands, and those at 16 inside the
    // picture.
    ExpectPixel(Pixel(pixels, 48, 4), 64, 64, 64, "the band above the fitted texture");
    ExpectPixel(Pixel(pixels, 48, 28), 64, 64, 64, "the band below it");
    // An aspect of 0 falls back to the texture's own 4 / 4 = 1, which fills the square. The probe
    // one row below the top edge at 32 would be grey if any band were left.
    ExpectPixel(Pixel(pixels, 8, 33), 255, 0, 0, "fitted by its own aspect, to the edge");
    ExpectPixel(Pixel(pixels, 48, 48), 64, 64, 64, "no mode 3");
    // Only the corner is compared, because every draw of this test lies within it.
    EXPECT_TRUE(MatchesGolden("Export/Goldens/GUIDrawTextureModes.png", TopLeftCorner(pixels), kDrawTextureSurfaceSize, kDrawTextureSurfaceSize));
}

TEST_F(GUIDrawTexture, ATextureWithoutPixelsShowsNothingAndAMissingOneRaisesBeforeDrawing)
{
    EXPECT_EQ(Draw(kRepaint, nullptr, Rectf(0, 0, 8, 8), 0, true, 0), "NullReferenceException");
    EXPECT_EQ(TextureMaterial(true), nullptr) << "raised before anything was made";

    // This texture is never given a size or pixels, unlike the missing one above, so the draw must
    // go through without an exception.
    Texture2D* empty = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    empty->Reset();
    m_Objects.push_back(empty);
    for (int mode : {0, 1, 2})
    {
        // A capture for each mode ties a logged message to the scale mode that caused it.
        LogCapture log;
        EXPECT_EQ(Draw(kRepaint, empty, Rectf(16, 16, 32, 32), mode, true, 0), "") << mode;
        EXPECT_EQ(log.Count(), 0u) << mode << ": " << (log.Count() ? log.Messages()[0] : "");
    }
    const std::vector<uint8_t> pixels = m_Surface->ReadPixels();
    // Every fourth pixel in both directions is probed, which covers the target rectangle from 16
    // to 48 as well as its surroundings.
    for (int y = 0; y < kDrawTextureSurfaceSize; y += 4)
        for (int x = 0; x < kDrawTextureSurfaceSize; x += 4)
            ExpectPixel(Pixel(pixels, x, y), 64, 64, 64, "nothing visible");
}

TEST_F(GUIDrawTexture, EachBlendSettingHasOneHiddenMaterialMadeAgainOnceDestroyed)
{
    Texture2D* texture = HalfRedHalfVeiled();
    EXPECT_EQ(Draw(kRepaint, texture, Rectf(0, 0, 8, 8), 0, true, 0), "");
    Halvo::Material* blend = TextureMaterial(true);
    ASSERT_NE(blend, nullptr);
    // Drawing with one blend setting must not create the material of the other.
    EXPECT_EQ(TextureMaterial(false), nullptr);
    ASSERT_NE(blend->GetShader(), nullptr);
    EXPECT_EQ(blend->GetHideFlags(), 13);
    EXPECT_EQ(blend->GetShader()->GetHideFlags(), 13);
    // The ID is noted now because the material is destroyed below. A new object could reuse the
    // old address, so comparing pointers would prove nothing.
    const int blendID = blend->GetInstanceID();

    EXPECT_EQ(Draw(kRepaint, texture, Rectf(0, 0, 8, 8), 0, true, 0), "");
    EXPECT_EQ(TextureMaterial(true), blend) << "made once";
    EXPECT_EQ(Draw(kRepaint, texture, Rectf(0, 0, 8, 8), 0, false, 0), "");
    Halvo::Material* opaque = TextureMaterial(false);
    ASSERT_NE(opaque, nullptr);
    EXPECT_NE(opaque, blend);
    EXPECT_EQ(opaque->GetHideFlags(), 13);

    // The shader has to be taken from the material while that still exists. TearDown only finds
    // the shaders of the materials cached at the end, so this one would otherwise be left behind.
    m_Objects.push_back(blend->GetShader());
    DestroyObject(blend);
    EXPECT_EQ(Draw(kRepaint, texture, Rectf(0, 0, 8, 8), 0, true, 0), "");
    Halvo::Material* again = TextureMaterial(true);
    ASSERT_NE(again, nullptr);
    // A different ID shows that the draw noticed the destroyed material and made a new one instead
    // of using the stale reference.
    EXPECT_NE(again->GetInstanceID(), blendID);
}
