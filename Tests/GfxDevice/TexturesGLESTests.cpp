// The calls a 2D texture upload makes: formats, conversions, levels and the master limit.
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <memory>
#include <set>

namespace
{
// What precedes the first level of an upload to texture 7, the name Upload passes. Alignment 1
// makes GL read rows without padding: a 2 pixel RGB24 row is 6 bytes, which the default alignment
// of 4 would step over as 8.
const char* const kBind[] = {"glActiveTexture(GL_TEXTURE0)", "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 7)",
    "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)"};

// The last argument of a recorded call: the pixel pointer of an upload.
std::string PixelArgument(const std::string& call)
{
    // The 3 taken off the length is the two characters of the separator and the closing
    // parenthesis: "f(a, pixels+0)" has 14 characters with the comma at 3, leaving the 8 of
    // "pixels+0". The call must contain a separator.
    const size_t comma = call.rfind(", ");
    return call.substr(comma + 2, call.size() - comma - 3);
}

std::string WithoutPointer(const std::string& call)
{
    // The closing parenthesis goes with the pointer, which is why expected strings compared with
    // this result end at the pixel type without one.
    return call.substr(0, call.rfind(", "));
}
}

// Runs one upload against the recording device and cuts the recorded calls down to what a test
// compares. Upload returns every call the request made; Uploads, UploadCalls and Pointers then
// keep the image calls without their pointer, whole, or as the pointer alone, in the order they
// were made. Uploads suits converted levels, whose scratch address is not predictable, and
// UploadCalls suits levels read from the texture's own memory.
class TexturesGLESTest : public RecordingDeviceTest
{
protected:
    // Uploads from a named buffer of the texture's whole chain, so that uploads straight from
    // it print as pixels+offset.
    Calls Upload(int width, int height, TextureFormat format, int mipCount, int masterLimit = 0,
        TextureDimension dimension = kTexDim2D)
    {
        // The offset of the level just past the last one is the size of the whole chain.
        const SInt64 bytes = CalculateMipMapOffset(width, height, format, mipCount);
        // At least one byte is kept so that the buffer has a real address. The fill value is
        // arbitrary, because the tests compare calls and not pixel contents.
        m_Pixels.assign(size_t(std::max<SInt64>(bytes, 1)), 0x5A);
        // This has to follow the assign, which may move the storage, so the name is given again at
        // each upload.
        m_GL.NamePointer(m_Pixels.data(), m_Pixels.size(), "pixels");
        // Drops whatever was recorded earlier, such as calls from making a device, so that the
        // result holds this upload alone.
        TakeCalls();
        UploadTexture2DGLES(Device(), 7, dimension, m_Pixels.data(), width, height, format, mipCount, false, masterLimit);
        return TakeCalls();
    }

    // The uploads only, without their pixel pointers.
    static Calls Uploads(const Calls& calls)
    {
        Calls uploads;
        for (const std::string& call : calls)
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (call.rfind("glTexImage2D", 0) == 0 || call.rfind("glCompressedTexImage2D", 0) == 0)
                uploads.push_back(WithoutPointer(call));
        }
        return uploads;
    }

    // The uploads with their pixel pointers.
    static Calls UploadCalls(const Calls& calls)
    {
        Calls uploads;
        for (const std::string& call : calls)
        {
            if (call.rfind("glTexImage2D", 0) == 0 || call.rfind("glCompressedTexImage2D", 0) == 0)
                uploads.push_back(call);
        }
        return uploads;
    }

    static std::vector<std::string> Pointers(const Calls& calls)
    {
        std::vector<std::string> pointers;
        for (const std::string& call : calls)
        {
            if (call.rfind("glTexImage2D", 0) == 0 || call.rfind("glCompressedTexImage2D", 0) == 0)
                pointers.push_back(PixelArgument(call));
        }
        return pointers;
    }

    // A member, so that the memory named to the recorder stays allocated after Upload returns.
    std::vector<UInt8> m_Pixels;
};

TEST_F(TexturesGLESTest, FormatsTheDeviceTakesGoStraightFromTheTexture)
{
    const Calls calls = Upload(4, 2, kTexFormatRGBA32, 3);
    Calls expected(std::begin(kBind), std::end(kBind));
    expected.push_back("glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels+0)");
    expected.push_back("glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels+32)");
    expected.push_back("glTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels+40)");
    // Comparing the whole list also proves that the texture is bound once for all levels and that
    // nothing follows the last one. The offsets add up the levels before: 4 * 2 * 4 = 32, then 32
    // + 2 * 1 * 4 = 40.
    EXPECT_EQ(calls, expected);

    struct Case
    {
        TextureFormat format;
        std::string upload;
    };
    const Case cases[] = {
        {kTexFormatAlpha8, "glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 4, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels+0)"},
        {kTexFormatRGB24, "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels+0)"},
        {kTexFormatRGB565, "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 2, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels+0)"},
    };
    // With a single level the image call is the last one made, so back() finds it without
    // filtering.
    for (const Case& c : cases)
        EXPECT_EQ(Upload(4, 2, c.format, 1).back(), c.upload) << c.format;
}

TEST_F(TexturesGLESTest, ConversionsShareOneScratchBufferAcrossTheLevels)
{
    struct Case
    {
        TextureFormat format;
        Calls uploads;
    };
    // Every case sends the same four sizes and differs only in pixel format. The 16-bit ARGB4444
    // is widened to four bytes a pixel and so shares the BGRA calls of ARGB32, while the block
    // formats are decoded to RGBA.
    const Case cases[] = {
        // BGRA from the scratch buffer: the device reads the reordered bytes.
        {kTexFormatARGB32,
            {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 4, 4, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA, 2, 2, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 3, GL_RGBA, 1, 1, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE"}},
        {kTexFormatARGB4444,
            {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 4, 4, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA, 2, 2, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 3, GL_RGBA, 1, 1, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE"}},
        // Levels below a block go up packed at their own size.
        {kTexFormatDXT1,
            {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 3, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE"}},
        {kTexFormatDXT5,
            {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 3, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE"}},
        // No PVRTC extension here: decoded like DXT.
        {kTexFormatPVRTC_RGBA4,
            {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 3, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE"}},
    };
    for (const Case& c : cases)
    {
        // The capture is closed before the first assertion, since a failing ASSERT returns from
        // the test and would otherwise leave stdout captured.
        testing::internal::CaptureStdout();
        const Calls calls = Upload(8, 8, c.format, 4);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Uploads(calls), c.uploads) << c.format;
        const std::vector<std::string> pointers = Pointers(calls);
        // This must stop the test on failure, because pointers[0] is read below.
        ASSERT_EQ(pointers.size(), 4u);
        // One buffer, not the texture's own pixels, made once for the largest level.
        EXPECT_EQ(std::set<std::string>(pointers.begin(), pointers.end()).size(), 1u) << c.format;
        // An address inside the texture's buffer would print as pixels+offset, so the missing name
        // shows that the data came from elsewhere.
        EXPECT_EQ(pointers[0].find("pixels"), std::string::npos) << c.format;
        if (IsCompressedDXTTextureFormat(c.format))
        {
            EXPECT_NE(console.find("decompressing DXT"), std::string::npos);
        }
    }
}

TEST_F(TexturesGLESTest, WithoutBGRATheConvertedPixelsGoAsRGBA)
{
    // The old device goes first: reset(new GfxDevice()) alone would build the new one while the
    // old one still existed. The extension list is changed between the two, so the new device
    // never sees the earlier one.
    m_Device.reset();
    m_GL.SetExtensions("GL_EXT_texture_lod_bias");
    m_Device.reset(new GfxDevice());
    // Only the external format changes from the BGRA case; the internal format is GL_RGBA in both.
    EXPECT_EQ(Uploads(Upload(2, 2, kTexFormatARGB32, 1)),
        Calls{"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE"});
    EXPECT_EQ(Uploads(Upload(2, 2, kTexFormatARGB4444, 1)),
        Calls{"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE"});
}

TEST_F(TexturesGLESTest, PVRTCGoesCompressedWhereTheDeviceHasTheExtension)
{
    m_Device.reset();
    m_GL.SetExtensions("GL_EXT_texture_format_BGRA8888 GL_IMG_texture_compression_pvrtc");
    m_Device.reset(new GfxDevice());
    struct Case
    {
        TextureFormat format;
        Calls calls;
    };
    // The byte count passed to GL and the step to the next level must agree. At four bits 16 x 16
    // takes 128 bytes, 8 x 8 takes 32, and 4 x 4 still takes the minimum of 32, giving offsets 0,
    // 128 and 160. At two bits the first level takes 64 and the others 32 each, giving 0, 64 and
    // 96.
    const Case cases[] = {
        {kTexFormatPVRTC_RGB4,
            {"glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 16, 16, 0, 128, pixels+0)",
                "glCompressedTexImage2D(GL_TEXTURE_2D, 1, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 8, 8, 0, 32, pixels+128)",
                "glCompressedTexImage2D(GL_TEXTURE_2D, 2, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 4, 4, 0, 32, pixels+160)"}},
        {kTexFormatPVRTC_RGBA4,
            {"glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 16, 16, 0, 128, pixels+0)",
                "glCompressedTexImage2D(GL_TEXTURE_2D, 1, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 8, 8, 0, 32, pixels+128)",
                "glCompressedTexImage2D(GL_TEXTURE_2D, 2, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 4, 4, 0, 32, pixels+160)"}},
        {kTexFormatPVRTC_RGB2,
            {"glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 16, 16, 0, 64, pixels+0)",
                "glCompressedTexImage2D(GL_TEXTURE_2D, 1, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 8, 8, 0, 32, pixels+64)",
                "glCompressedTexImage2D(GL_TEXTURE_2D, 2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 4, 4, 0, 32, pixels+96)"}},
        {kTexFormatPVRTC_RGBA2,
            {"glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 16, 16, 0, 64, pixels+0)",
                "glCompressedTexImage2D(GL_TEXTURE_2D, 1, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 8, 8, 0, 32, pixels+64)",
                "glCompressedTexImage2D(GL_TEXTURE_2D, 2, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 4, 4, 0, 32, pixels+96)"}},
    };
    for (const Case& c : cases)
    {
        // The pointers are compared too, which shows that compressed levels are read in place and
        // not through a scratch buffer.
        EXPECT_EQ(UploadCalls(Upload(16, 16, c.format, 3)), c.calls) << c.format;
    }
    int internalFormat = 0;
    int byteSize = 0;
    // DXT1 has no compressed form even on a device with the PVRTC extension. The two outputs are
    // needed only to make the call and are not checked after it.
    EXPECT_FALSE(GetCompressedTextureFormat(kTexFormatDXT1, 4, 4, &internalFormat, &byteSize));
}

TEST_F(TexturesGLESTest, TheMasterLimitSkipsTheLargestLevelsButNeverAll)
{
    struct Case
    {
        int mipCount, limit;
        Calls uploads;
    };
    // The limit acts as if held between 0 and mipCount - 1, and the levels that remain are
    // numbered from 0 again. Nine levels with a limit of 20 skip eight and leave 1 x 1; a limit of
    // 7 leaves 256 >> 7 = 2 and then 1. A single level is always kept, and a negative limit skips
    // nothing.
    const Case cases[] = {
        {9, 20, {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE"}},
        {1, 2, {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE"}},
        {1, -4, {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE"}},
        {9, 7,
            {"glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE",
                "glTexImage2D(GL_TEXTURE_2D, 1, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Uploads(Upload(256, 256, kTexFormatRGB24, c.mipCount, c.limit)), c.uploads) << c.limit;

    // With a limit of 2 a 256 x 256 chain starts at its 64 x 64 level, read from where it lies.
    const Calls limited = UploadCalls(Upload(256, 256, kTexFormatRGB24, 9, 2));
    ASSERT_EQ(limited.size(), 7u);
    // The two skipped levels hold (65536 + 16384) * 3 = 245760 bytes, which is where the 64 x 64
    // level begins.
    EXPECT_EQ(limited[0], "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels+"
            + std::to_string((256 * 256 + 128 * 128) * 3) + ")");
}

TEST_F(TexturesGLESTest, RefusalsAreReportedAndUploadNothing)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        TextureDimension dimension;
        const char* message;
    };
    // One side over 1024 is enough to be refused, whichever side it is. The last three formats are
    // valid and have sizes, yet this device has no upload for them.
    const Case cases[] = {
        {4, 4, kTexFormatRGBA32, kTexDimCube, "Incorrect texture dimension!"},
        {4, 4, kTexFormatRGBA32, kTexDim3D, "Incorrect texture dimension!"},
        {1025, 1, kTexFormatRGBA32, kTexDim2D, "Texture is too big!"},
        {1, 2048, kTexFormatAlpha8, kTexDim2D, "Texture is too big!"},
        {4, 4, kTexFormatARGBFloat, kTexDim2D, "Format not supported!"},
        {4, 4, kTexFormatAlpha16, kTexDim2D, "Format not supported!"},
        {4, 4, kTexFormatRGB24Alt, kTexDim2D, "Format not supported!"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the comparison below demands exactly one message from
        // this upload.
        LogCapture log;
        const Calls calls = Upload(c.width, c.height, c.format, 1, 0, c.dimension);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message}) << c.format;
        EXPECT_EQ(log.Reports()[0].mode, 1);
        // Only image calls are ruled out; Uploads filters away any state calls made before the
        // refusal.
        EXPECT_EQ(Uploads(calls), Calls()) << c.format;
    }
    LogCapture log;
    // 1024 is the largest side accepted, the other edge of the 1025 case above, and it must pass
    // without a message.
    EXPECT_EQ(Uploads(Upload(1024, 1024, kTexFormatAlpha8, 1)).size(), 1u);
    EXPECT_EQ(log.Count(), 0u);
}
