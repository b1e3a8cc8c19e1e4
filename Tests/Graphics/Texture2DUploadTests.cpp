// What textures hand the device: their forms under their names, their settings, reloads under the
// master limit, and the built-in textures, on the recording GL backend.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Checks which OpenGL ES calls textures cause, with GLESRecorder keeping them as strings. SetUp
// makes the device through a test factory; a test then uploads, changes, reloads or destroys
// textures and compares the recorded calls with expected ones, often shortened by Outline and
// spelled by Level. Calls pile up until they are cleared, so TakeCalls goes before a step that is
// to be judged alone. The last test starts Varnix and looks at the built-in textures both through
// builtintex and through the shared property sheet.
typedef std::vector<std::string> Calls;

// A named function because the test seam takes its address; InitializeGfxDevice in SetUp then gets
// its device from here.
GfxDevice* CreateDevice()
{
    return new GfxDevice();
}

std::string Name(unsigned name)
{
    return std::to_string(name);
}

class Texture2DUploadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: capabilities and factory are set before InitializeGfxDevice uses
        // them. SetIsTexture(true) makes the recorder report names as existing textures, without
        // which changed settings would wait for an upload. The final Clear drops the calls made
        // during start-up.
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        m_GL.SetIsTexture(true);
        TestSeams::SetGfxDeviceFactory(&CreateDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        m_GL.Clear();
    }
    void TearDown() override
    {
        // Textures go first, while the recorder still takes the deletes they send to the device.
        // The limit and aniso mode are static to Texture and the factory is global, so they are
        // put back for later tests, and the device is initialised again without CreateDevice.
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
        Texture::SetMasterTextureLimit(0);
        Texture::SetAnisoLimit(1);
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
    }

    // The texture has pixels but nothing is uploaded yet; a test triggers that with
    // UpdateImageData or AwakeFromLoad.
    Texture2D& NewTexture(int width, int height, TextureFormat format, bool mipMap)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMap, 1));
        m_Textures.push_back(texture);
        return *texture;
    }

    Calls TakeCalls()
    {
        Calls calls = m_GL.Calls();
        m_GL.Clear();
        return calls;
    }

    // The calls that name a texture (binds and deletes) or upload, in order.
    static Calls Outline(const Calls& calls)
    {
        // rfind(prefix, 0) == 0 tests for a prefix. Uploads lose their last argument, the pixel
        // data, whose text a test cannot predict. Of the parameters only the minifying filter and
        // the S wrap are kept, as one sample each of the filter and wrap settings.
        Calls outline;
        for (const std::string& call : calls)
        {
            if (call.rfind("glBindTexture", 0) == 0 || call.rfind("glDeleteTextures", 0) == 0)
                outline.push_back(call);
            else if (call.rfind("glTexImage2D", 0) == 0)
                outline.push_back(call.substr(0, call.rfind(", ")));
            else if (call.rfind("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER", 0) == 0
                || call.rfind("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S", 0) == 0)
                outline.push_back(call);
        }
        return outline;
    }

    GLESRecorder m_GL;
    std::vector<Texture2D*> m_Textures;
};

// Spells an upload the way Outline leaves it, with neither pixel argument nor closing parenthesis.
// Level(0, 4, 4) ends in "4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE".
std::string Level(int level, int width, int height, const char* format = "GL_RGBA")
{
    return "glTexImage2D(GL_TEXTURE_2D, " + std::to_string(level) + ", GL_RGBA, " + std::to_string(width) + ", " + std::to_string(height)
        + ", 0, " + format + ", GL_UNSIGNED_BYTE";
}
}

TEST_F(Texture2DUploadTest, PowerOfTwoTexturesUploadOnceWithTheirSettings)
{
    Texture2D& texture = NewTexture(4, 4, kTexFormatRGBA32, true);
    // Written straight into the settings, past SetWrapMode, so the clamp seen below can only have
    // been applied by the upload.
    texture.GetSettings().m_WrapMode = kTexWrapClamp;
    texture.AwakeFromLoad(kDidLoadFromDisk);
    const std::string name = Name(texture.GetGLTextureName());
    EXPECT_EQ(Outline(TakeCalls()),
        (Calls{"glBindTexture(GL_TEXTURE_2D, " + name + ")", Level(0, 4, 4), Level(1, 2, 2), Level(2, 1, 1),
            "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)",
            "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)"}));
    EXPECT_EQ(texture.GetUnscaledGLTextureName(), texture.GetGLTextureName());

    // The device has no texture under the name yet: settings wait for the upload.
    m_GL.SetIsTexture(false);
    texture.SetFilterMode(kTexFilterNearest);
    EXPECT_EQ(m_GL.CountOf("glTexParameteri"), 0);
}

TEST_F(Texture2DUploadTest, NonPowerOfTwoTexturesUploadStretchedAndPaddedUnderTwoNames)
{
    Texture2D& texture = NewTexture(100, 60, kTexFormatARGB32, false);
    texture.UpdateImageData();
    const std::string name = Name(texture.GetGLTextureName());
    const std::string unscaled = Name(texture.GetGLTextureName() + 1);
    // The stretched form goes first under the texture's own name, then the padded one under the
    // next name. Each gets its own settings, since GL keeps them per texture.
    EXPECT_EQ(Outline(TakeCalls()),
        (Calls{"glBindTexture(GL_TEXTURE_2D, " + name + ")", Level(0, 128, 64, "GL_BGRA_EXT"),
            "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT)", "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)",
            "glBindTexture(GL_TEXTURE_2D, " + unscaled + ")", Level(0, 128, 64, "GL_BGRA_EXT"),
            "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT)",
            "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)"}));

    // Settings reach both names.
    texture.SetWrapMode(kTexWrapClamp);
    EXPECT_EQ(Outline(TakeCalls()),
        (Calls{"glBindTexture(GL_TEXTURE_2D, " + name + ")", "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)",
            "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)", "glBindTexture(GL_TEXTURE_2D, " + unscaled + ")",
            "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)",
            "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR)"}));

    // A compressed texture's stretched form goes up decoded, its padded one decoded on the way.
    Texture2D& dxt = NewTexture(100, 60, kTexFormatDXT5, true);
    // Whatever is printed while the blocks are decoded is captured and dropped, to keep the test
    // output readable.
    testing::internal::CaptureStdout();
    dxt.UpdateImageDataDontTouchMipmap();
    testing::internal::GetCapturedStdout();
    const Calls uploads = m_GL.CallsOf({"glTexImage2D"});
    // Two forms of eight levels each, from 128 x 64 down to 1 x 1. Upload 0 is the top of the
    // stretched form and upload 15 the last level of the padded one.
    EXPECT_EQ(uploads.size(), 16u);
    EXPECT_EQ(uploads[0].substr(0, uploads[0].rfind(", ")), Level(0, 128, 64));
    EXPECT_EQ(uploads[15].substr(0, uploads[15].rfind(", ")), Level(7, 1, 1));

    // Destroying the texture deletes both device textures.
    TakeCalls();
    // The names were saved as strings earlier because the texture cannot be asked for them after
    // this. The erase below uses just the address, and without it TearDown would destroy the
    // texture again.
    DestroyObject(&texture);
    m_Textures.erase(std::find(m_Textures.begin(), m_Textures.end(), &texture));
    EXPECT_EQ(m_GL.CallsOf({"glDeleteTextures"}), (Calls{"glDeleteTextures(1, {" + name + "})", "glDeleteTextures(1, {" + unscaled + "})"}));
}

TEST_F(Texture2DUploadTest, WrapModesTheDeviceCannotDoClampWithTheDevicesMessage)
{
    Texture2D& texture = NewTexture(4, 4, kTexFormatAlpha8, false);
    texture.UpdateImageData();
    const struct
    {
        int wrap;
        const char* gl;
        bool refused;
    } cases[] = {
        {0, "GL_REPEAT", false},
        {1, "GL_CLAMP_TO_EDGE", false},
        {2, "GL_CLAMP_TO_EDGE", false},
        {3, "GL_CLAMP_TO_EDGE", true},
        {5, "GL_CLAMP_TO_EDGE", true},
        {-1, "GL_CLAMP_TO_EDGE", true},
        {99, "GL_CLAMP_TO_EDGE", true},
    };
    for (const auto& c : cases)
    {
        // SetWrapMode acts only on a change, so another mode is set first: 1 before testing 0, and
        // 0 before the rest. The calls are dropped and the log capture starts afterwards, so both
        // show the tested mode alone.
        texture.SetWrapMode(c.wrap == 0 ? 1 : 0);
        TakeCalls();
        LogCapture log;
        texture.SetWrapMode(c.wrap);
        const Calls calls = m_GL.CallsOf({"glTexParameteri"});
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ") + c.gl + ")"),
            calls.end())
            << c.wrap;
        EXPECT_EQ(log.Contains("Wrap mode not supported by OpenGLES!"), c.refused) << c.wrap;
    }
}

TEST_F(Texture2DUploadTest, AStoredFilterModeNoDeviceKnowsFiltersBilinearly)
{
    Texture2D& texture = NewTexture(2, 2, kTexFormatAlpha8, false);
    texture.SetName("Odd");
    // Set directly so that the odd value gets into the stored bytes unchanged. The check is
    // expected on reading, which replaces it with the bilinear mode.
    texture.GetSettings().m_FilterMode = 77;
    const std::vector<UInt8> bytes = WriteObjectToBytes(texture);
    Texture2D& loaded = NewTexture(1, 1, kTexFormatAlpha8, false);
    LogCapture log;
    ReadObjectFromBytes(loaded, bytes);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture 'Odd' has the unknown filter mode 77; it is filtered bilinearly"});
    EXPECT_EQ(loaded.GetSettings().m_FilterMode, kTexFilterBilinear);
    TakeCalls();
    loaded.AwakeFromLoad(kDidLoadFromDisk);
    const Calls calls = m_GL.CallsOf({"glTexParameteri"});
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)"), calls.end());

    // A dimension no texture has reads as none, which the upload refuses.
    std::vector<UInt8> odd = WriteObjectToBytes(texture);
    // Name "Odd" (8 bytes), size, complete size and format (16), mip flag padded (4), image count (4).
    const size_t dimension = 32;
    // Confirms the computed offset before the byte is changed, so a different field order fails
    // here and not in some later, puzzling way.
    ASSERT_EQ(odd[dimension], kTexDim2D);
    odd[dimension] = 99;
    Texture2D& strange = NewTexture(1, 1, kTexFormatAlpha8, false);
    ReadObjectFromBytes(strange, odd);
    EXPECT_EQ(strange.GetDimension(), kTexDimNone);
    // These bytes still hold filter mode 77, so reading them logs that message as well; it is
    // dropped before the upload is judged.
    log.Clear();
    TakeCalls();
    strange.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("Incorrect texture dimension!"));
    EXPECT_EQ(m_GL.CountOf("glTexImage2D"), 0);
}

TEST_F(Texture2DUploadTest, TheMasterLimitReloadsEveryTextureFromASmallerLevel)
{
    Texture2D& mipped = NewTexture(256, 256, kTexFormatRGBA32, true);
    Texture2D& single = NewTexture(32, 32, kTexFormatRGBA32, false);
    mipped.UpdateImageData();
    single.UpdateImageData();
    TakeCalls();

    // Limit 2 skips two levels, so the chain starts at 256 >> 2 = 64. The texture without mip maps
    // has no smaller level to start from and keeps its 32 x 32.
    Texture::SetMasterTextureLimit(2);
    const std::string name = Name(mipped.GetGLTextureName());
    const Calls calls = TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glDeleteTextures(1, {" + name + "})"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glDeleteTextures(1, {" + Name(single.GetGLTextureName()) + "})"), calls.end());
    Calls uploads;
    for (const std::string& call : calls)
    {
        if (call.rfind("glTexImage2D", 0) == 0)
            uploads.push_back(call.substr(0, call.rfind(", ")));
    }
    // 64 x 64 down to 1 x 1 as levels 0 to 6; the texture without mip maps unchanged.
    Calls expected;
    for (int level = 0; level < 7; ++level)
        expected.push_back(Level(level, 64 >> level, 64 >> level));
    expected.push_back(Level(0, 32, 32));
    // Both lists are sorted because the order in which live textures are reloaded is not part of
    // the check.
    std::sort(uploads.begin(), uploads.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(uploads, expected);

    // The same limit again reloads nothing.
    Texture::SetMasterTextureLimit(2);
    EXPECT_EQ(m_GL.Count(), 0u);
}

TEST_F(Texture2DUploadTest, AnewAnisotropicModeAppliesEveryTextureAgain)
{
    Texture2D& first = NewTexture(4, 4, kTexFormatRGBA32, false);
    Texture2D& second = NewTexture(8, 8, kTexFormatAlpha8, false);
    first.UpdateImageData();
    second.UpdateImageData();
    // Binds an unrelated name, so that the texture uploaded last is not still the current one,
    // whose bind the device could otherwise leave out.
    GetGfxDevice().SetTexture(0, 12345);
    TakeCalls();
    Texture::SetAnisoLimit(2);
    const Calls binds = m_GL.CallsOf({"glBindTexture"});
    EXPECT_NE(std::find(binds.begin(), binds.end(), "glBindTexture(GL_TEXTURE_2D, " + Name(first.GetGLTextureName()) + ")"), binds.end());
    EXPECT_NE(std::find(binds.begin(), binds.end(), "glBindTexture(GL_TEXTURE_2D, " + Name(second.GetGLTextureName()) + ")"), binds.end());
    // Level 9 asked for; the device's maximum is 1.
    EXPECT_EQ(first.GetSettings().GetAppliedAnisoLevel(false), 9);
    const Calls aniso = m_GL.CallsOf({"glTexParameteri"});
    EXPECT_NE(std::find(aniso.begin(), aniso.end(), "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1)"), aniso.end());
}

TEST_F(Texture2DUploadTest, BuiltinTexturesAreMadeOnceWithTheirSettings)
{
    // The engine starts the shader runtime first, so the textures are published in its sheet.
    Varnix::InitVarnix();
    // Made twice on purpose: an equal number of textures after both calls shows that the second
    // one creates nothing.
    builtintex::GenerateBuiltinTextures();
    std::vector<Object*> before;
    Object::FindObjectsOfType(ClassID(Texture2D), &before);
    builtintex::GenerateBuiltinTextures();
    std::vector<Object*> after;
    Object::FindObjectsOfType(ClassID(Texture2D), &after);
    EXPECT_EQ(after.size(), before.size());

    const unsigned defaultName = builtintex::GetDefaultTexture(kTexDim2D);
    ASSERT_NE(defaultName, 0u);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimAny), defaultName);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDim3D), 0u);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimCube), 0u);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimRect), 0u);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimNone), 0u);
    // The device name of the default texture doubles as its object's instance ID, which is why it
    // can be turned back into a pointer here. The lambda below relies on the same equality.
    Texture2D* grey = static_cast<Texture2D*>(Object::IDToPointer(int(defaultName)));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->GetDataWidth(), 16);
    EXPECT_EQ(grey->GetHideFlags(), 13);
    const UInt8* pixel = grey->GetRawImageData();
    EXPECT_EQ(std::vector<UInt8>(pixel, pixel + 4), (std::vector<UInt8>{128, 128, 128, 128}));

    Texture2D* white = builtintex::GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetRawImageData()[0], 255);
    EXPECT_EQ(builtintex::GetFalloffTexture(builtintex::kFalloffThreeDimensional), nullptr);
    Texture2D* falloff = builtintex::GetFalloffTexture(builtintex::kFalloffTwoDimensional);
    ASSERT_NE(falloff, nullptr);
    EXPECT_EQ(falloff->GetTextureFormat(), TextureFormat(kTexFormatAlpha8));
    EXPECT_EQ(falloff->GetSettings().m_WrapMode, kTexWrapClamp);
    Texture2D* spot = builtintex::GetSpotFalloffTexture(builtintex::kSpotFalloffAttenuated);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->GetRawImageData()[1], 251);
    EXPECT_EQ(builtintex::GetSpotFalloffTexture(builtintex::kSpotFalloffNotAttenuated)->GetRawImageData()[1], 255);
    ASSERT_NE(builtintex::GetSpecularFalloffTexture(), nullptr);

    // The rainbows sample single texels: point filtering.
    int pointFiltered = 0;
    // Two textures are 1024 wide, RainbowRG and RainbowBA. The hide flags narrow the search to the
    // built-in ones, in case another live texture has that width.
    for (Object* object : after)
    {
        Texture2D* texture = static_cast<Texture2D*>(object);
        if (texture->GetHideFlags() == 13 && texture->GetDataWidth() == 1024)
        {
            EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterNearest);
            ++pointFiltered;
        }
    }
    EXPECT_EQ(pointFiltered, 2);

    // Shaders find them by name in the shared global sheet.
    const Varnix::GlobalPropertySheet* shared = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
    ASSERT_NE(shared, nullptr);
    // Looks a name up in the sheet and returns its texture, or null if nothing is published under
    // it. On the way it checks that the device name equals the instance ID and that the dimension
    // is 2D.
    const auto published = [&](const char* name) -> const Texture2D* {
        const Varnix::TexEnv* texEnv = shared->GetTexEnv(Varnix::FastPropertyName(name));
        if (texEnv == nullptr)
            return nullptr;
        EXPECT_EQ(texEnv->GetTextureName(), unsigned(texEnv->GetTextureID())) << name;
        EXPECT_EQ(texEnv->GetTexDim(), kTexDim2D) << name;
        return dynamic_instanceID_cast<Texture2D*>(texEnv->GetTextureID());
    };
    const struct
    {
        const char* name;
        int width;
        int height;
        UInt8 firstByte;
    } names[] = {{"bump", 4, 4, 127}, {"white", 4, 4, 255}, {"black", 4, 4, 0}, {"lightmap", 4, 4, 0}, {"red", 4, 4, 255},
        {"gray", 4, 4, 127}, {"grey", 4, 4, 127}, {"greyscaleRamp", 256, 2, 0}, {"grayscaleRamp", 256, 2, 0}, {"RainbowRG", 1024, 1, 0},
        {"RainbowBA", 1024, 1, 0}, {"_SpecFalloff", 128, 64, 0}, {"_2DFalloff", 64, 64, 0}};
    for (const auto& n : names)
    {
        const Texture2D* texture = published(n.name);
        ASSERT_NE(texture, nullptr) << n.name;
        EXPECT_EQ(texture->GetDataWidth(), n.width) << n.name;
        EXPECT_EQ(texture->GetDataHeight(), n.height) << n.name;
        EXPECT_EQ(texture->GetRawImageData()[0], n.firstByte) << n.name;
    }
    // Some names share one texture: "lightmap" and "black" have separate environments that point
    // to the same object, so the lightmap mode below can differ between them.
    EXPECT_EQ(published("white"), builtintex::GetWhiteTexture());
    EXPECT_EQ(published("lightmap"), published("black"));
    EXPECT_EQ(published("grey"), published("gray"));
    EXPECT_EQ(published("_2DFalloff"), builtintex::GetFalloffTexture(builtintex::kFalloffTwoDimensional));
    EXPECT_EQ(published("_SpecFalloff"), builtintex::GetSpecularFalloffTexture());
    // Only "lightmap" binds the current lightmap; its version says it changed since it was set.
    const Varnix::TexEnv* lightmap = shared->GetTexEnv(Varnix::FastPropertyName("lightmap"));
    const Varnix::TexEnv* black = shared->GetTexEnv(Varnix::FastPropertyName("black"));
    EXPECT_TRUE(lightmap->IsLightmapMode());
    EXPECT_FALSE(black->IsLightmapMode());
    EXPECT_GT(lightmap->GetVersion(), black->GetVersion());
    EXPECT_EQ(Varnix::FindGlobalTexture(Varnix::FastPropertyName("white")), builtintex::GetWhiteTexture()->GetGLTextureName());
    // The default texture is bound by dimension, not by name.
    EXPECT_EQ(shared->GetTexEnvsMap().size(), 13u);

    // They live until the process ends; this test's process ends here.
    for (Object* object : after)
    {
        // These textures were not made by NewTexture, so TearDown would leave them alive. The hide
        // flags pick them out of the list.
        if (object->GetHideFlags() == 13)
            DestroyObject(object);
    }
    // After the destruction the getters have to return null and not the old address.
    EXPECT_EQ(builtintex::GetWhiteTexture(), nullptr);
    EXPECT_EQ(builtintex::GetSpecularFalloffTexture(), nullptr);
}
