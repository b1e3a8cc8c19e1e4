// Cube, volume and rectangle textures: their size rules, images and uploads on the recording
// GL backend.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureRect.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
GfxDevice* CreateSpecialTexturesDevice()
{
    return new GfxDevice();
}

// Runs a fresh device on a recording GL for each test, so that uploads can be counted. The
// textures made through New belong to the fixture.
class SpecialTextures : public testing::Test
{
protected:
    void SetUp() override
    {
        // New produces its objects by class ID, which needs the classes registered first.
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        m_GL.SetIsTexture(true);
        TestSeams::SetGfxDeviceFactory(&CreateSpecialTexturesDevice);
        // If this fails, the test body is skipped, since nothing in it could work without a
        // device.
        ASSERT_TRUE(InitializeGfxDevice());
        // Drops the calls made while the device started up, so they don't count towards a test.
        m_GL.Clear();
    }
    void TearDown() override
    {
        // The textures go while the device they were made with is still there; only then is the
        // factory taken out and the device set up anew for later tests.
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
    }
    // Makes a texture of the class given and notes it for TearDown; the caller must not destroy
    // the returned reference.
    template <class T>
    T& New()
    {
        T* texture = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        texture->Reset();
        m_Textures.push_back(texture);
        return *texture;
    }
    size_t TextureUploads() const
    {
        size_t count = 0;
        // Adds 1 for each call that begins with either name. The ending is left open, so the 2D
        // and 3D forms both count.
        for (const std::string& call : m_GL.Calls())
            count += call.rfind("glTexImage", 0) == 0 || call.rfind("glCompressedTexImage", 0) == 0;
        return count;
    }
    GLESRecorder m_GL;
    std::vector<Texture2D*> m_Textures;
};
}

TEST_F(SpecialTextures, SizesThatAreNoSquarePowerOfTwoAreRefused)
{
    struct Case
    {
        const char* kind;
        int width, height, images;
        const char* message;
    };
    // 64 x 32 has powers of two but isn't square, and 48 x 48 is the reverse. For a volume the
    // number of slices counts too: 16 x 16 is fine, but 3 slices are not.
    const Case cases[] = {
        {"cube", 64, 32, 6, "Cubemap faces must be square"},
        {"cube", 48, 48, 6, "Texture has non-power of two size"},
        {"volume", 16, 16, 3, "Texture has non-power of two size"},
        {"volume", 12, 16, 4, "Texture has non-power of two size"},
        {"rect", 100, 50, 1, "Texture has non-power of two size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.message);
        Texture2D* texture = nullptr;
        if (std::string(c.kind) == "cube")
            texture = &New<Cubemap>();
        else if (std::string(c.kind) == "volume")
            texture = &New<Texture3D>();
        else
            texture = &New<TextureRect>();
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, kTexFormatRGB24, false, c.images));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, c.message);
        EXPECT_EQ(log.Reports()[0].context, texture);
        // A refused size leaves the texture without images.
        EXPECT_EQ(texture->GetImageCount(), 0);
    }
}

TEST_F(SpecialTextures, ACubeMapHoldsSixFacesAndIsNeverUploaded)
{
    Cubemap& cube = New<Cubemap>();
    EXPECT_EQ(cube.GetDimension(), kTexDimCube);
    // One image is asked for, but a cube map makes its six faces regardless. The mip maps run 64,
    // 32, 16, 8, 4, 2, 1, which is 7 levels.
    ASSERT_TRUE(cube.InitTexture(64, 64, kTexFormatRGB24, true, 1));
    EXPECT_EQ(cube.GetImageCount(), 6);
    EXPECT_EQ(cube.CountDataMipmaps(), 7);
    // Every face is its own image: a pixel set on face 5 is not on face 0.
    cube.SetPixel(5, 3, 3, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(cube.GetPixel(5, 3, 3), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(cube.GetPixel(0, 3, 3), ColorRGBAf(0, 0, 0, 1));

    // Repeat is set on purpose: the update must leave a cube map's wrap mode alone, unlike that of
    // a rectangle texture.
    cube.GetSettings().m_WrapMode = kTexWrapRepeat;
    m_GL.Clear();
    LogCapture log;
    cube.UpdateImageData();
    EXPECT_EQ(TextureUploads(), 0u);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(cube.GetSettings().m_WrapMode, kTexWrapRepeat);
}

TEST_F(SpecialTextures, AVolumeHoldsASliceAnImageAndItsUploadIsReported)
{
    Texture3D& volume = New<Texture3D>();
    EXPECT_EQ(volume.GetDimension(), kTexDim3D);
    ASSERT_TRUE(volume.InitTexture(16, 16, kTexFormatARGB32, false, 4));
    EXPECT_EQ(volume.GetImageCount(), 4);
    // The size of one slice, 16 x 16 pixels of 4 bytes, or 1024 bytes. The 4 is bytes per pixel
    // here, not the number of slices.
    EXPECT_EQ(volume.GetCompleteImageSize(), 16 * 16 * 4);
    m_GL.Clear();
    LogCapture log;
    // The update ends in a message and sends no image to GL.
    volume.UpdateImageData();
    EXPECT_EQ(TextureUploads(), 0u);
    EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
}

TEST_F(SpecialTextures, ARectangleTextureIsClampedOnceUploaded)
{
    TextureRect& rect = New<TextureRect>();
    EXPECT_EQ(rect.GetDimension(), kTexDimRect);
    // The sides need not be equal, but each has to be a power of two.
    ASSERT_TRUE(rect.InitTexture(32, 16, kTexFormatRGB24, false, 1));
    rect.GetSettings().m_WrapMode = kTexWrapRepeat;
    LogCapture log;
    rect.UpdateImageData();
    // UpdateImageData itself changes the wrap mode, although no image upload follows.
    EXPECT_EQ(rect.GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_EQ(TextureUploads(), 0u);
}
