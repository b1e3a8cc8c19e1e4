// Scripts making textures, reading and writing their pixels, encoding, loading and packing them,
// a cube map's faces, a render texture's settings and a movie texture that has nothing to play,
// through the texture calls.
#include "Runtime/Export/TextureBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <algorithm>
#include <set>

namespace
{
// Runs the static methods of the TextureApi script class and destroys the native objects they
// leave behind. Each object is noted in m_Made by instance ID, either when it is resolved or made
// here, or by comparing the live objects before and after a script call; TearDown looks the IDs up
// again.
class TextureBindings : public testing::Test, protected TestScriptCalls
{
protected:
    TextureBindings() : TestScriptCalls("TextureApi") {}

    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }
    void TearDown() override
    {
        for (int id : m_Made)
            DestroyObject(dynamic_instanceID_cast<Object*>(id));
    }

    // Null when the script object does not resolve to a native one. Each successful call notes the
    // ID without checking whether it is there already, so call it once per object.
    template <class T>
    T* Native(MonoObject* script)
    {
        T* object = static_cast<T*>(ResolveScriptObject(script, T::GetClassIDStatic()));
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }

    MonoObject* NewTexture(int width, int height, int format, bool mipmap)
    {
        // The script reads the flag through this address, so it is first copied into the runtime's
        // own boolean type.
        ScriptingBool mips = mipmap;
        MonoObject* texture = Call("NewTexture", {&width, &height, &format, &mips});
        EXPECT_NE(Native<Texture2D>(texture), nullptr);
        return texture;
    }

    // A texture made by the engine in a format scripts cannot make.
    MonoObject* EngineTexture(int width, int height, TextureFormat format, bool mipmap)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipmap, 1));
        m_Made.push_back(texture->GetInstanceID());
        return ObjectToMonoObjectImpl(texture);
    }

    // Every object of the class alive now.
    static std::set<int> Alive(int classID)
    {
        std::vector<Object*> objects;
        Object::FindObjectsOfType(classID, &objects);
        std::set<int> ids;
        for (Object* object : objects)
            ids.insert(object->GetInstanceID());
        return ids;
    }
    // Takes the objects made since `before` into the test's care.
    void Adopt(const std::set<int>& before, int classID)
    {
        // IDs already noted are skipped, since a second entry would bring the same object up twice
        // in TearDown.
        for (int id : Alive(classID))
            if (before.count(id) == 0 && std::find(m_Made.begin(), m_Made.end(), id) == m_Made.end())
                m_Made.push_back(id);
    }

    std::vector<int> m_Made;
};

GfxDevice* CreateRecordingDevice()
{
    return new GfxDevice();
}
}

TEST_F(TextureBindings, CompressedFormatsAndRefusedSizesRaiseAndLeaveNoTexture)
{
    struct Case
    {
        int width, height, format;
        const char* outcome;
    };
    // An empty outcome means the texture was made; it is then the one extra live object the count
    // below allows for.
    const Case cases[] = {
        {4, 4, 12, "HalvoEngine.HalvoException: Failed to create texture (can't create with compressed format)."},
        {4, 4, 32, "HalvoEngine.HalvoException: Failed to create texture (can't create with compressed format)."},
        {20000, 4, 5, "HalvoEngine.HalvoException: Failed to create texture because of invalid parameters."},
        {4, 4, 0, "HalvoEngine.HalvoException: Failed to create texture because of invalid parameters."},
        {4, 4, 3, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " format " + std::to_string(c.format));
        const std::set<int> before = Alive(ClassID(Texture2D));
        LogCapture log;
        int width = c.width, height = c.height, format = c.format;
        EXPECT_EQ(Text("CreateOutcome", {&width, &height, &format}), c.outcome);
        // A compressed format raises before a texture is made; refused sizes delete it again.
        EXPECT_EQ(Alive(ClassID(Texture2D)).size(), before.size() + (std::string(c.outcome).empty() ? 1 : 0));
        // The accepted case leaves a texture that nothing here has noted yet.
        Adopt(before, ClassID(Texture2D));
    }
    // 48 is not a power of two; the cube map test further down uses an edge of 16.
    int size = 48, format = 3;
    EXPECT_EQ(Text("CubemapOutcome", {&size, &format}), "HalvoEngine.HalvoException: Failed to create texture because of invalid parameters.");
}

TEST_F(TextureBindings, PixelsWrittenReadBackThroughEveryRead)
{
    // With mipmaps a 4 x 4 texture has levels of 4, 2 and 1, hence the 3 in the answer. Colours
    // come back in steps of 1/255: 128/255 prints as 0.502 and 64/255 as 0.251.
    MonoObject* texture = NewTexture(4, 4, 5, true);
    EXPECT_EQ(Text("PaintAndRead", {texture}),
        "4x4|5|3|RGBA(0.502, 0.251, 1.000, 0.000)|RGBA(0.502, 0.251, 1.000, 0.000)|0|True");
    EXPECT_EQ(Text("Settings", {texture}), "0|1|3|0.5");
}

TEST_F(TextureBindings, TexturesEncodeAndLoadAndNullsLogInsteadOfRaising)
{
    MonoObject* texture = NewTexture(8, 4, 3, false);
    ColorRGBAf green(0, 1, 0, 1);
    // Taken after the source texture was noted, so that Adopt picks up just what RoundTrip makes.
    const std::set<int> before = Alive(ClassID(Texture2D));
    // The loaded PNG is 8 x 4 ARGB32 until the garbage makes it the 8 x 8 RGB24 question mark.
    EXPECT_EQ(Text("RoundTrip", {texture, &green}), "True|True|False|8x8|3");
    Adopt(before, ClassID(Texture2D));

    LogCapture log;
    // Before the bar stands the exception's text, empty here, and after it the result: the refusal
    // shows as null and a log line.
    EXPECT_EQ(Text("EncodeOutcome", {NewTexture(4, 4, 1, false)}), "|null");
    EXPECT_TRUE(log.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"));

    MonoObject* gone = NewTexture(4, 4, 5, false);
    // Resolved directly and not through Native, which would note the ID a second time and leave
    // one entry behind after the erase below. The script object outlives its native texture, which
    // is the state the next call tests.
    Texture2D* native = static_cast<Texture2D*>(ResolveScriptObject(gone, ClassID(Texture2D)));
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), native->GetInstanceID()));
    DestroyObject(native);
    // Drops the earlier format message, so that the count of 1 covers the next call alone.
    log.Clear();
    EXPECT_EQ(Text("EncodeOutcome", {gone}), "|null");
    EXPECT_EQ(log.CountContaining("EncodeToPNG failed: texture is null"), 1);
}

TEST_F(TextureBindings, CompressedTexturesKeepTheirMipsAndRefuseResizing)
{
    MonoObject* pvrtc = EngineTexture(8, 8, kTexFormatPVRTC_RGB4, true);
    LogCapture log;
    Call("ApplyWithMips", {pvrtc});
    EXPECT_FALSE(log.Contains("Rebuilding mipmaps of compressed textures is not supported")) << testing::PrintToString(log.Messages());
    MonoObject* plain = NewTexture(4, 4, 5, false);
    // The first resize asks for a compressed format and is refused with False and a log line; the
    // second succeeds and leaves 8x4.
    EXPECT_EQ(Text("Resize", {plain}), "False|True|8x4");
    EXPECT_TRUE(log.Contains("Can't resize to a compressed texture format"));
}

TEST_F(TextureBindings, ReadPixelsTruncatesTheRectangleTowardZero)
{
    // The recorder and the device factory have to be in place before InitializeGfxDevice, which
    // makes the device this test listens to.
    GLESRecorder gl;
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(&CreateRecordingDevice);
    ASSERT_TRUE(InitializeGfxDevice());
    MonoObject* texture = NewTexture(16, 16, 5, false);
    // Forgets the calls made while the device and the texture were set up.
    gl.Clear();
    // Truncation gives 1, 2, 10 and 4, where rounding to nearest would turn 1.9 into 2 and 10.99
    // into 11.
    float x = 1.9f, y = 2.5f, width = 10.99f, height = 4.0f;
    Call("ReadPixels", {texture, &x, &y, &width, &height});
    std::vector<std::string> reads;
    // rfind from position 0 can match only at the start of the call. Cutting before the format
    // leaves the four rectangle numbers to compare.
    for (const std::string& call : gl.Calls())
        if (call.rfind("glReadPixels", 0) == 0)
            reads.push_back(call.substr(0, call.find(", GL_RGBA")));
    // The factory is cleared and the device made anew while the recorder is still in scope, so
    // later tests do not inherit the recording setup.
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
    EXPECT_EQ(reads, std::vector<std::string>{"glReadPixels(1, 2, 10, 4"});
}

TEST_F(TextureBindings, PackingGivesOneRectanglePerEntry)
{
    // Two 64 x 64 textures side by side make 128x64, so each is 64/128 = 0.5 wide. The answer has
    // four rectangles for two textures: the second is empty and the fourth repeats the first, so
    // positions in the list stay aligned with the entries.
    MonoObject* atlas = NewTexture(2, 2, 5, false);
    MonoObject* a = NewTexture(64, 64, 5, false);
    MonoObject* b = NewTexture(64, 64, 3, false);
    EXPECT_EQ(Text("Pack", {atlas, a, b}), "128x64|0,0,0.5,1|0,0,0,0|0.5,0,0.5,1|0,0,0.5,1");
}

TEST_F(TextureBindings, CubeMapsHoldSixFacesAndRenderTexturesShowDepthAsBits)
{
    int size = 16;
    MonoObject* cube = Call("NewCubemap", {&size});
    ASSERT_NE(Native<Cubemap>(cube), nullptr);
    EXPECT_EQ(Text("CubeFaces", {cube}), "3|RGBA(1.000, 0.000, 0.000, 1.000)|RGBA(0.000, 0.000, 0.000, 1.000)");

    // 8 reads 16, 16 16, 20 24, 32 24, -1 and 0 read 0.
    const std::set<int> before = Alive(ClassID(RenderTexture));
    // After the size come the six depths in the order given above, so 20 and 32 both show as 24.
    EXPECT_EQ(Text("Depths", {}), "16x16|16|16|24|24|0|0|False|True");
    Adopt(before, ClassID(RenderTexture));
}

TEST_F(TextureBindings, MovieTexturesRaiseOnNull)
{
    EXPECT_EQ(Text("MovieOutcome", {nullptr}),
        "System.NullReferenceException|System.NullReferenceException|System.NullReferenceException|System.NullReferenceException");
    // The native conversion must agree with the scripts' view that 20 bits become 24.
    EXPECT_EQ(DepthFormatFromBits(24), DepthFormatFromBits(20));
}
