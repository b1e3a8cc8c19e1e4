// Render textures: the size rules of loading and creation with their messages, the UV scale and
// texel size, the device's current target, and the stored form. On the player's device nothing
// can be created; with the device's render targets switched on (the recording backend here) the
// created state, target switching and the refused setters are checked.
#include "Runtime/GfxDevice/opengles/DeviceStateGL.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rendertexturetests
{
// Sets the sizes as given, without correcting them: 0 x 3 stays 0 x 3 until the texture is loaded
// or created. The caller owns the result and has to destroy it.
RenderTexture* NewRenderTexture(int width, int height, bool powerOfTwo = false)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetIsPowerOfTwo(powerOfTwo);
    return texture;
}

// The one report logged, as "line: message".
std::string OnlyReport(const LogCapture& log)
{
    // With no report or several, the count is returned as text, so the comparison fails with a
    // readable message instead of indexing an empty list.
    if (log.Count() != 1)
        return "reports: " + std::to_string(log.Count());
    return std::to_string(log.Reports()[0].line) + ": " + log.Reports()[0].message;
}

// Compares only the beginning of each call, so a test can leave off trailing arguments it doesn't
// care about or can't know, such as a pixel pointer.
bool HasCallStartingWith(const Calls& calls, const std::string& start)
{
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.compare(0, start.size(), start) == 0; });
}

// Owns the textures a test makes and puts back the static state that tests change: the active
// target, the window hooks and the switch for render textures.
class RenderTextures : public GlobalRecordingDeviceTest
{
protected:
    void TearDown() override
    {
        // Has to come before the textures are destroyed, because releasing one that is still the
        // active target is reported as an error.
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* texture : m_Made)
            DestroyObject(texture);
        SetScreenTargetHooks(nullptr);
        // A test may have switched render textures off, and the switch is static, so it would stay
        // off for the tests that follow.
        RenderTexture::SetEnabled(true);
        GlobalRecordingDeviceTest::TearDown();
    }

    // The texture is destroyed in TearDown. A test that destroys one earlier must also take it out
    // of m_Made, or it would be destroyed twice.
    RenderTexture* Make(int width, int height, bool powerOfTwo = false)
    {
        m_Made.push_back(NewRenderTexture(width, height, powerOfTwo));
        return m_Made.back();
    }

    std::vector<RenderTexture*> m_Made;
};

// The device makes targets, as Mesa's framebuffer objects would.
class RenderTexturesWithTargets : public RenderTextures
{
protected:
    void SetUp() override
    {
        // Switched on before the base set-up, so that all of it already runs with render targets
        // enabled.
        GfxDevice::SetRenderTargetsEnabled(true);
        RenderTextures::SetUp();
    }
    void TearDown() override
    {
        // The textures are destroyed while targets are still enabled. Only then do the switch and
        // the global capabilities go back, so later tests see the plain device again.
        RenderTextures::TearDown();
        GfxDevice::SetRenderTargetsEnabled(false);
        gGraphicsCaps.InitGLES();
    }
};
}

using namespace rendertexturetests;

TEST(RenderTextureSizes, ClosestPowerOfTwoTiesGoUp)
{
    // 3 lies midway between 2 and 4 and goes up to 4; likewise 6 gives 8 and 12 gives 16, but 5 is
    // nearer to 4. The result stops at 1 << 30, although 1 << 31 would be closer to 0x7FFFFFFF.
    const struct
    {
        unsigned value, expected;
    } cases[] = {{1, 1}, {3, 4}, {5, 4}, {6, 8}, {12, 16}, {1000, 1024}, {1024, 1024}, {0x7FFFFFFF, 1u << 30}, {0xFFFFFFFF, 1u << 30}};
    for (const auto& c : cases)
        EXPECT_EQ(RenderTexture::ClosestPowerOfTwo(c.value), c.expected) << c.value;
}

TEST_F(RenderTextures, LoadingBringsSizesAndSettingsIntoTheirRules)
{
    // Sides below 1 become 1. With the power-of-two flag each side then goes to the closest power:
    // 3 to 4, and 3000 to 2048, which is 952 away against 1096 for 4096. A cube map takes its
    // width as height, 64 x 16 becoming 64 x 64. Repeat wrapping survives only on the power-of-two
    // colour textures here, and a depth format loses its mip maps as well.
    const struct
    {
        const char* what;
        int width, height, colorFormat;
        bool powerOfTwo, cubemap, mipMap;
        int wrap;
        int expectedWidth, expectedHeight;
        bool expectedMipMap;
        int expectedWrap;
    } cases[] = {
        {"0x3 power of two", 0, 3, 0, true, false, false, kTexWrapRepeat, 1, 4, false, kTexWrapRepeat},
        {"negative sides", -5, 7, 0, false, false, false, kTexWrapClamp, 1, 7, false, kTexWrapClamp},
        {"depth format", 64, 64, 1, true, false, true, kTexWrapRepeat, 64, 64, false, kTexWrapClamp},
        {"mip-mapped colour", 64, 64, 0, true, false, true, kTexWrapRepeat, 64, 64, true, kTexWrapRepeat},
        {"cube map", 64, 16, 0, true, true, false, kTexWrapClamp, 64, 64, false, kTexWrapClamp},
        {"non-power-of-two repeat", 300, 200, 0, false, false, false, kTexWrapRepeat, 300, 200, false, kTexWrapClamp},
        {"huge power of two", 0x7FFFFFFF, 3000, 0, true, false, false, kTexWrapClamp, 1 << 30, 2048, false, kTexWrapClamp},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* texture = Make(c.width, c.height);
        texture->SetColorFormat(c.colorFormat);
        texture->SetIsPowerOfTwo(c.powerOfTwo);
        texture->SetIsCubemap(c.cubemap);
        texture->GetSettings().m_WrapMode = c.wrap;
        // What a file may hold: the setter keeps mip maps off on this device.
        gGraphicsCaps.hasMipMappedRenderTargets = true;
        texture->SetMipMap(c.mipMap);
        // The capability is off again before loading, so the mip-mapped colour case shows that
        // loading keeps the flag even where the device lacks support.
        gGraphicsCaps.hasMipMappedRenderTargets = false;
        // Up to here the fields hold the raw values; this call applies the rules.
        texture->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(texture->GetDataWidth(), c.expectedWidth);
        EXPECT_EQ(texture->GetDataHeight(), c.expectedHeight);
        EXPECT_EQ(texture->GetMipMap(), c.expectedMipMap);
        EXPECT_EQ(texture->GetSettings().m_WrapMode, c.expectedWrap);
    }
}

TEST_F(RenderTextures, NonPowerOfTwoTexturesAreAddressedInPixelsOnThisDevice)
{
    // Powers of two are addressed from 0 to 1: the UV scale is 1 and a texel is one over the side,
    // 1/64 across and 1/32 down.
    RenderTexture* square = Make(64, 32, true);
    square->UpdateUVScaleAndTexelSize();
    EXPECT_EQ(square->GetUVScaleX(), 1.0f);
    EXPECT_EQ(square->GetUVScaleY(), 1.0f);
    EXPECT_EQ(square->GetTexelSizeX(), 1.0f / 64.0f);
    EXPECT_EQ(square->GetTexelSizeY(), 1.0f / 32.0f);
    EXPECT_EQ(square->GetDimension(), kTexDim2D);

    // A rectangle texture is addressed in pixels, so the UV scale is the size itself and a texel
    // is 1. There is no explicit update here: the values must be right after the setters alone.
    RenderTexture* wide = Make(300, 200);
    EXPECT_EQ(wide->GetUVScaleX(), 300.0f);
    EXPECT_EQ(wide->GetUVScaleY(), 200.0f);
    EXPECT_EQ(wide->GetTexelSizeX(), 1.0f);
    EXPECT_EQ(wide->GetTexelSizeY(), 1.0f);
    EXPECT_EQ(wide->GetDimension(), kTexDimRect);

    // Mesa's targets are plain 2D textures, addressed from 0 to 1 whatever their size.
    GfxDevice::SetRenderTargetsEnabled(true);
    wide->UpdateUVScaleAndTexelSize();
    // The switch goes back before the checks, which shows that the getters return what the last
    // update stored and don't work it out afresh.
    GfxDevice::SetRenderTargetsEnabled(false);
    EXPECT_EQ(wide->GetUVScaleX(), 1.0f);
    EXPECT_EQ(wide->GetTexelSizeX(), 1.0f / 300.0f);
    EXPECT_EQ(wide->GetTexelSizeY(), 1.0f / 200.0f);
}

TEST_F(RenderTextures, CreationOnThisDeviceEndsWithTheRuleItBrokeOrTheDevicesRefusal)
{
    // The number in front of each message is the source line the report carries, so every case
    // names the check that must stop it. 300 x 256 fails by its width alone, and the 64 x 64 cube
    // fails only because the power-of-two flag is missing.
    const struct
    {
        const char* what;
        int width, height;
        bool powerOfTwo, cubemap;
        const char* report;
    } cases[] = {
        {"no power of two", 300, 256, true, false, "112: RenderTexture.Create failed: width or height is not a power of two"},
        {"no width", 0, 16, false, false, "118: RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube without the flag", 64, 64, false, true,
            "124: RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"beyond the largest size", 300, 200, false, false,
            "140: RenderTexture.Create failed: width and height must be smaller than max Render Texture Size"},
        {"power of two", 256, 256, true, false, "150: RenderTexture.Create failed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* texture = Make(c.width, c.height, c.powerOfTwo);
        texture->SetIsCubemap(c.cubemap);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_FALSE(texture->IsCreated());
        // Exactly one report: a broken size rule ends the creation there, and the device's general
        // refusal isn't added on top.
        EXPECT_EQ(OnlyReport(log), c.report);
        EXPECT_EQ(log.Reports()[0].file, "Runtime/Graphics/RenderTexture");
        EXPECT_EQ(log.Reports()[0].context, texture);
    }
    // The largest size is 0 here: a power-of-two texture shrinks to 4 x 4 before the device
    // refuses it.
    EXPECT_EQ(m_Made.back()->GetDataWidth(), 4);
    EXPECT_EQ(m_Made.back()->GetDataHeight(), 4);

    LogCapture log;
    // Fails for the same reason as Create just did, but without a message.
    EXPECT_FALSE(m_Made.back()->CreateQuietly());
    EXPECT_EQ(log.Count(), 0u);
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(RenderTexture::IsEnabled());
    // 0 x 0 would break a size rule, yet nothing is logged: with render textures off, creation
    // ends before the rules are looked at.
    EXPECT_FALSE(Make(0, 0)->Create());
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(RenderTextures, ATextureThatCannotBeMadeLeavesTheWindowTheTarget)
{
    // A lambda without captures turns into the plain function pointer the hooks hold.
    static const ScreenTargetHooks kWindow = {[](int viewport[4], bool& invert) {
        viewport[0] = viewport[1] = 0;
        viewport[2] = 320;
        viewport[3] = 480;
        invert = false;
        return true;
    }};
    SetScreenTargetHooks(&kWindow);
    RenderTexture* texture = Make(64, 64, true);
    // Empties the recording, so that the calls examined at the end come from the target switches
    // alone.
    TakeCalls();
    {
        LogCapture log;
        // Setting a target tries to create it first. As that fails, the active texture stays null
        // and the face -1.
        RenderTexture::SetActive(texture);
        EXPECT_EQ(OnlyReport(log), "150: RenderTexture.Create failed");
    }
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(RenderTexture::GetActiveFace(), -1);
    // The window was the target already: no viewport, no framebuffer.
    RenderTexture::SetActive(nullptr);
    // Covers both switches, the failed one and the one back to the window.
    const Calls calls = TakeCalls();
    EXPECT_FALSE(HasCallStartingWith(calls, "glViewport")) << calls.size();
    EXPECT_FALSE(HasCallStartingWith(calls, "glBindFramebufferOES"));
}

TEST_F(RenderTexturesWithTargets, ACreatedTextureIsAFramebufferOfItsSizeWithItsDepthBuffer)
{
    RenderTexture* texture = Make(64, 32, true);
    texture->SetDepthFormat(kDepthFormat16);
    // Drops what was recorded so far; each later TakeCalls then holds only what happened since the
    // previous one.
    TakeCalls();
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(texture->IsCreated());
    const Calls calls = TakeCalls();
    // Noted while the texture exists, because the deletion check at the end needs the name after
    // the object is gone.
    const std::string name = std::to_string(texture->GetGLTextureName());
    EXPECT_TRUE(HasCallStartingWith(calls, "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE"));
    EXPECT_TRUE(HasCallStartingWith(calls, "glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, " + name));
    EXPECT_TRUE(HasCallStartingWith(calls, "glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 64, 32)"));
    // Making a target changes no target.
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    RenderTexture* flat = Make(16, 16, true);
    // Without a depth format no renderbuffer storage may be asked for.
    flat->SetDepthFormat(kDepthFormatNone);
    ASSERT_TRUE(flat->Create());
    EXPECT_FALSE(HasCallStartingWith(TakeCalls(), "glRenderbufferStorageOES"));

    // A colour format the device cannot draw into is the device's refusal.
    RenderTexture* depth = Make(16, 16, true);
    depth->SetColorFormat(kRTFormatDepth);
    LogCapture log;
    EXPECT_FALSE(depth->Create());
    EXPECT_EQ(OnlyReport(log), "150: RenderTexture.Create failed");

    // Destroying the object must also free its framebuffer and its colour texture on the device.
    DestroyObject(texture);
    // It was the first one made, so it is the front entry; without this, TearDown would destroy it
    // a second time.
    m_Made.erase(m_Made.begin());
    const Calls gone = TakeCalls();
    EXPECT_TRUE(HasCallStartingWith(gone, "glDeleteFramebuffersOES(1"));
    EXPECT_TRUE(HasCallStartingWith(gone, "glDeleteTextures(1, {" + name + "})"));
}

TEST_F(RenderTexturesWithTargets, SwitchingTargetsSetsTheViewportAndTheProjectionsInversion)
{
    // The offset of 1, 2 and the inversion differ from what a texture target uses, so the checks
    // can tell whose values are in force.
    static const ScreenTargetHooks kWindow = {[](int viewport[4], bool& invert) {
        viewport[0] = 1;
        viewport[1] = 2;
        viewport[2] = 300;
        viewport[3] = 400;
        invert = true;
        return true;
    }};
    SetScreenTargetHooks(&kWindow);
    RenderTexture* texture = Make(128, 64);
    TakeCalls();
    // The texture has not been created yet; making it the target does so.
    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_TRUE(texture->IsCreated());
    int viewport[4];
    Device().GetViewport(viewport);
    // The viewport covers the whole texture, from 0, 0 to its size of 128 x 64.
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 128, 64}));
    // The device's targets stand upright: no inversion for them.
    EXPECT_FALSE(Device().GetInvertProjectionMatrix());
    EXPECT_TRUE(HasCallStartingWith(TakeCalls(), "glBindFramebufferOES(GL_FRAMEBUFFER_OES, "));

    // Again the same target: nothing to do.
    RenderTexture::SetActive(texture);
    EXPECT_TRUE(TakeCalls().empty());

    // Going back to the window takes the viewport and the inversion from the hooks, not from what
    // was set before.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    Device().GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{1, 2, 300, 400}));
    EXPECT_TRUE(Device().GetInvertProjectionMatrix());
    // The window is the framebuffer that was bound before the first target.
    EXPECT_TRUE(HasCallStartingWith(TakeCalls(), "glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0)"));
}

TEST_F(RenderTexturesWithTargets, ACreatedTextureRefusesToChangeUntilReleased)
{
    RenderTexture* texture = Make(64, 64, true);
    ASSERT_TRUE(texture->Create());
    // Every attempt must give its one report and leave the texture as it was; the number in front
    // is again the line the report carries.
    const struct
    {
        const char* what;
        void (*change)(RenderTexture&);
        const char* report;
    } cases[] = {
        {"cube map", [](RenderTexture& t) { t.SetIsCubemap(true); }, "245: Setting cubemap mode of render texture that is loaded not supported!"},
        {"mip map", [](RenderTexture& t) { t.SetMipMap(true); }, "255: Setting mipmap mode of render texture that is loaded not supported!"},
        {"width", [](RenderTexture& t) { t.SetWidth(32); }, "301: Resizing of render texture that is loaded not supported!"},
        {"height", [](RenderTexture& t) { t.SetHeight(32); }, "310: Resizing of render texture that is loaded not supported!"},
        {"depth", [](RenderTexture& t) { t.SetDepthFormat(0); }, "318: Setting depth of render texture that is loaded not supported!"},
        {"format", [](RenderTexture& t) { t.SetColorFormat(1); }, "326: Changing format of render texture that is loaded not supported!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.change(*texture);
        EXPECT_EQ(OnlyReport(log), c.report);
    }
    EXPECT_FALSE(texture->GetIsCubemap());
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetDataHeight(), 64);
    // Nothing above chose a depth or colour format, so these are the values a new texture starts
    // with.
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat24);
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatARGB32);

    // Release gives up the device's target but keeps the object and its settings, after which the
    // setters work again.
    texture->Release();
    EXPECT_FALSE(texture->IsCreated());
    texture->SetWidth(32);
    EXPECT_EQ(texture->GetDataWidth(), 32);
}

TEST_F(RenderTexturesWithTargets, ChangingThePowerOfTwoFlagMakesTheTargetAgain)
{
    RenderTexture* texture = Make(64, 64);
    ASSERT_TRUE(texture->Create());
    // The dimension follows the flag, not the numbers: 64 x 64 without it still counts as a
    // rectangle.
    EXPECT_EQ(texture->GetDimension(), kTexDimRect);
    TakeCalls();
    texture->SetIsPowerOfTwo(true);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    // The old target has to go before the new one is made, so the order of the two calls matters,
    // not just their presence.
    const Calls calls = TakeCalls();
    const auto deleted = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find("glDeleteFramebuffersOES") == 0; });
    const auto made = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find("glGenFramebuffersOES") == 0; });
    // Both must be found before they are compared: if nothing had been made, the second iterator
    // would be the end and the comparison would pass by itself.
    ASSERT_NE(deleted, calls.end());
    ASSERT_NE(made, calls.end());
    EXPECT_LT(deleted, made);
    // The same flag again changes nothing.
    texture->SetIsPowerOfTwo(true);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(RenderTexturesWithTargets, ReleasingTheActiveTargetReportsItAndDrawsToTheWindowAgain)
{
    RenderTexture* texture = Make(32, 32, true);
    RenderTexture::SetActive(texture);
    ASSERT_EQ(RenderTexture::GetActive(), texture);
    LogCapture log;
    // Releasing the active target is allowed, but reported; the window becomes the target as part
    // of it.
    texture->Release();
    EXPECT_EQ(OnlyReport(log), "193: Releasing render texture that is set to be RenderTexture.active!");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture->IsCreated());
    // The device never draws into a target that is gone.
    EXPECT_FALSE(Device().GetActiveRenderTexture().IsValid());

    // A released texture is still usable: setting it as the target creates it anew.
    RenderTexture::SetActive(texture);
    ASSERT_EQ(RenderTexture::GetActive(), texture);
    RenderTexture::ReleaseAll();
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture->IsCreated());

    // Switching render textures off leaves nothing that can be created.
    RenderTexture::SetActive(texture);
    // Switching off also releases what exists already, the active target included. TearDown
    // switches it on again.
    RenderTexture::SetEnabled(false);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture->IsCreated());
    // The texture can't be created any more, so the window stays the target.
    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

namespace rendertexturetests
{
// Each parameter is one stored format; its two halves are handed on as they are to
// ReadBackWithStoredTree.
class RenderTextureStoredForm : public AssetFileFixture, public testing::WithParamInterface<std::pair<SInt32, bool>>
{
};
}

TEST(RenderTextureStoredTree, TheFieldsFollowTheNameInStoredOrder)
{
    RenderTexture* texture = NewRenderTexture(64, 64);
    TypeTree tree;
    GenerateTypeTree(*texture, tree);
    // No fixture owns this texture, so it is destroyed by hand as soon as the tree has been
    // generated.
    DestroyObject(texture);
    EXPECT_EQ(tree.m_Type, "RenderTexture");
    std::vector<std::string> fields;
    // Turns each field into its name and type, with a mark if bytes are aligned after it. Of the
    // three bools in a row only the last is expected to carry that mark.
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + " " + child.m_Type + (child.m_MetaFlag & kAlignBytesFlag ? " aligned" : ""));
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name string", "m_Width int", "m_Height int", "m_DepthFormat int", "m_ColorFormat int",
                          "m_IsPowerOfTwo bool", "m_IsCubemap bool", "m_MipMap bool aligned", "m_TextureSettings GLTextureSettings"}));
    const TypeTree& flag = *std::find_if(tree.m_Children.begin(), tree.m_Children.end(), [](const TypeTree& t) { return t.m_Name == "m_IsPowerOfTwo"; });
    EXPECT_EQ(flag.m_MetaFlag & 16, 16);
}

TEST_P(RenderTextureStoredForm, AStoredTextureLoadsUnderItsSizeRules)
{
    // The sizes are stored as they stand and corrected on reading: 0 becomes 1, and 3, midway
    // between 2 and 4, becomes 4.
    RenderTexture* texture = NewRenderTexture(0, 3, true);
    texture->SetName("Stored Target");
    texture->SetDepthFormat(kDepthFormat16);
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    // The empty function leaves the stored tree as it was generated, so the fields are read back
    // in their present form.
    RenderTexture* read =
        dynamic_cast<RenderTexture*>(ReadBackWithStoredTree(*texture, [](TypeTree&) {}, GetParam().first, GetParam().second));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetName(), "Stored Target");
    EXPECT_EQ(read->GetDataWidth(), 1);
    EXPECT_EQ(read->GetDataHeight(), 4);
    EXPECT_TRUE(read->GetIsPowerOfTwo());
    EXPECT_EQ(read->GetDepthFormat(), kDepthFormat16);
    EXPECT_EQ(read->GetSettings().m_FilterMode, kTexFilterNearest);
    // Loading restores the settings only; the device's target is made later, on creation or first
    // use as a target.
    EXPECT_FALSE(read->IsCreated());
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderTextureStoredForm, testing::ValuesIn(StoredFormats()), StoredFormatName);
