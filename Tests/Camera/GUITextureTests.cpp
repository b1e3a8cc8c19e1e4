// GUI textures and the screen texture drawing: the element's stored form and draw box, the
// vertex chunk of a border-scaled rectangle in both pixel spaces, the padding correction of
// textures whose size is no power of two, and the shared GUI materials.
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include "External/varnix/Library/intshader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace
{
// One vertex as the rectangle drawing writes it, with position, colour and texture coordinate
// interleaved. Both the recording buffer below and the GL ES device's own chunk are read through
// this type, so its fields must keep the order and sizes that the drawing uses.
struct ChunkVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

// A dynamic buffer that keeps what each chunk asked for and what was written into it, or
// refuses every chunk.
class RecordingChunks : public DynamicVBO
{
public:
    // The caller writes straight into the two vectors, so the pointers handed out hold only until
    // the next accepted request assigns them anew. A refusal counts the request but leaves the
    // output pointers and the other records untouched.
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** vbOut, void** ibOut) override
    {
        ++requests;
        if (refuse)
            return false;
        channels = channelMask;
        vertexCount = maxVertices;
        indexCount = maxIndices;
        renderMode = mode;
        // Sized in whole ChunkVertex elements whatever the channel mask says, so the buffer fits
        // callers that ask for position, colour and one texture coordinate. Fresh elements also
        // wipe what an earlier chunk left behind.
        vertices.assign(maxVertices, ChunkVertex());
        indices.assign(maxIndices, 0);
        *vbOut = vertices.data();
        *ibOut = indices.data();
        return true;
    }
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override
    {
        releasedVertices = actualVertices;
        releasedIndices = actualIndices;
    }
    void DrawChunk(const Varnix::ChannelAssigns&) override { ++draws; }

    bool refuse = false;
    int requests = 0;
    int draws = 0;
    uint32_t channels = 0, vertexCount = 0, indexCount = 0;
    // Both stay 0 until ReleaseChunk runs, which is how the refusal test sees that no vertices
    // were released.
    uint32_t releasedVertices = 0, releasedIndices = 0;
    // Starts at a mode other than the kDrawIndexedTriangles the tests expect, so the check passes
    // only if a request really stored its mode.
    RenderMode renderMode = kDrawQuads;
    std::vector<ChunkVertex> vertices;
    std::vector<UInt16> indices;
};
// 12 bytes of position, 4 of colour and 8 of texture coordinate, without padding. The device test
// compares the same 24 with the stride of the real buffer before it casts.
static_assert(sizeof(ChunkVertex) == 24, "the chunk's vertex layout");

// A texture of another dimension than 2D, as rectangle textures are.
class RectangleTexture : public Texture
{
public:
    RectangleTexture() : Texture(kCreateObjectDefault) {}
    TextureDimension GetDimension() const override { return kTexDimRect; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    // With the height of 60 this is deliberately no power of two: when the padding correction
    // turns the texture down, the reason can only be its dimension and not its size.
    int GetDataWidth() const override { return 100; }
    int GetDataHeight() const override { return 60; }
    void Reload() override {}
};

// Owns the objects a test makes and undoes the static state it changes. Tests may leave the master
// texture limit raised or the shared materials alive, since TearDown resets both.
class GUITextureTest : public testing::Test
{
protected:
    void SetUp() override { EnsureMessageHandlersBuilt(); }
    void TearDown() override
    {
        // Objects go in the order they were recorded. The list holds raw pointers, so a test must
        // not destroy a recorded object itself, or it would be destroyed a second time here.
        for (Object* object : m_Objects)
            DestroyObject(object);
        // The limit is static and would carry over into the next test. The test of the cached
        // limit ends with it still at 1 and relies on this line.
        Texture::SetMasterTextureLimit(0);
        // The shared GUI shaders parse against the capabilities of their day: made here without
        // a device's, they must not outlive the test to draw nothing in a later one.
        GUITexture::CleanupClass();
    }

    // Records the object for TearDown and hands it back with its own type, so that creation and
    // registration fit in one expression.
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    Texture2D& NewTexture(int width, int height, bool mipMap = false)
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
        texture->Reset();
        // EXPECT rather than ASSERT because the function returns a value, and gtest's ASSERT
        // macros work only in functions returning void. After a failure the texture is still
        // returned and the test runs on.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, mipMap, 1));
        texture->UpdateImageData();
        return *texture;
    }

    // A GUI texture on a game object at the given position and scale.
    GUITexture& NewElement(const Vector3f& position, const Vector3f& scale)
    {
        Halvo::GameObject& gameObject = CreateGameObject("Picture", "Transform", "GUITexture", nullptr);
        // Only the game object is recorded. Its components are reached through it and must not be
        // put into the list as well.
        m_Objects.push_back(&gameObject);
        Transform* transform = gameObject.QueryComponent<Transform>();
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
        return *gameObject.QueryComponent<GUITexture>();
    }

    std::vector<Object*> m_Objects;
};
}

TEST_F(GUITextureTest, ANewElementDrawsItsTextureUntintedAndResetKeepsTheTexture)
{
    GUITexture* element = Keep(static_cast<GUITexture*>(Object::Produce(ClassID(GUITexture))));
    EXPECT_EQ(element->GetColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    Texture2D& texture = NewTexture(16, 8);
    element->SetTexture(&texture);
    element->SetColor(ColorRGBAf(1, 0, 0, 1));
    // Colour, inset and borders are all moved off their defaults first, so a Reset that skipped
    // one of the checked fields would show up below. The texture is the one value expected to
    // survive.
    element->SetPixelInset(Rectf(1, 2, 3, 4));
    element->SetLeftBorder(5);
    element->SetBottomBorder(6);
    element->Reset();
    EXPECT_EQ(element->GetColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(element->GetPixelInset(), Rectf());
    EXPECT_EQ(element->GetLeftBorder(), 0);
    EXPECT_EQ(element->GetBottomBorder(), 0);
    EXPECT_EQ(element->GetTexture(), &texture);
}

// Checks the stored form twice: first the names, types and order of the fields in the generated
// type tree, then a round trip of real values through an asset file.
TEST_F(GUITextureTest, TheStoredFormFollowsTheBehaviourFieldsWithItsMetaFlags)
{
    GUITexture* element = Keep(static_cast<GUITexture*>(Object::Produce(ClassID(GUITexture))));
    TypeTree tree;
    GenerateTypeTree(*element, tree);
    EXPECT_EQ(tree.m_Type, "GUITexture");
    // In metaFlag, -1 leaves the flag unchecked, 2048 demands that this bit is set and 0 demands
    // that it is clear. The rows are in stored order, because the loop compares by position.
    const struct
    {
        const char* name;
        const char* type;
        int metaFlag;
    } fields[] = {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "bool", -1},
        {"m_Texture", "PPtr<Texture>", 2048},
        {"m_Color", "ColorRGBA", 2048},
        {"m_PixelInset", "Rectf", 0},
        {"m_LeftBorder", "int", 0},
        {"m_RightBorder", "int", 0},
        {"m_TopBorder", "int", 0},
        {"m_BottomBorder", "int", 0},
    };
    // Has to stop the test on a mismatch: the loop below indexes fields by child and would run
    // past the array if the tree had more children than rows.
    ASSERT_EQ(tree.m_Children.size(), std::size(fields));
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, fields[i].name);
        EXPECT_EQ(child.m_Type, fields[i].type) << child.m_Name;
        if (fields[i].metaFlag >= 0)
        {
            // The mask leaves the other bits of the flag out of the comparison, so only the
            // presence or absence of this one bit matters.
            EXPECT_EQ(child.m_MetaFlag & 2048, fields[i].metaFlag) << child.m_Name;
        }
        ++i;
    }

    // Through an asset file in both byte orders, with its texture beside it.
    for (bool bigEndian : {false, true})
    {
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
        // Not passed to Keep, since both source objects are destroyed further down in the same
        // pass of the loop.
        GUITexture* source = static_cast<GUITexture*>(Object::Produce(ClassID(GUITexture)));
        source->Reset();
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, false, 1));
        source->SetTexture(texture);
        source->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        source->SetPixelInset(Rectf(-32, -16, 64, 32));
        source->SetLeftBorder(1);
        source->SetRightBorder(2);
        source->SetTopBorder(3);
        source->SetBottomBorder(4);
        AssetFileWriter writer("gui", SerializedFile::kCurrentFormatVersion, bigEndian);
        // The numbers 1 and 2 are the file IDs under which element and texture are looked up after
        // loading. The element's texture reference has to come back as the object with ID 2.
        writer.AddObject(*source, 1);
        writer.AddObject(*texture, 2);
        const std::vector<UInt8> file = writer.Build();
        // Both sources go before anything is loaded, so the values and the texture found
        // afterwards can come only from the bytes of the file.
        DestroyObject(source);
        DestroyObject(texture);

        ASSERT_TRUE(manager->LoadMemoryStream("gui", file.data(), int(file.size())));
        LogCapture log;
        GUITexture* loaded = dynamic_instanceID_cast<GUITexture*>(manager->GetInstanceIDFromPathAndFileID("gui", 1));
        ASSERT_NE(loaded, nullptr) << bigEndian;
        EXPECT_EQ(log.Count(), 0u) << bigEndian;
        Texture* loadedTexture = loaded->GetTexture();
        ASSERT_NE(loadedTexture, nullptr) << bigEndian;
        EXPECT_EQ(loadedTexture->GetInstanceID(), manager->GetInstanceIDFromPathAndFileID("gui", 2));
        EXPECT_EQ(loaded->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(loaded->GetPixelInset(), Rectf(-32, -16, 64, 32));
        EXPECT_EQ(loaded->GetLeftBorder(), 1);
        EXPECT_EQ(loaded->GetRightBorder(), 2);
        EXPECT_EQ(loaded->GetTopBorder(), 3);
        EXPECT_EQ(loaded->GetBottomBorder(), 4);
        DestroyObject(loaded);
        DestroyObject(loadedTexture);
        // Locals die in reverse order, which would free the file's bytes before the manager.
        // Resetting it here makes the manager go first, while the bytes it was given to load from
        // still exist.
        manager.reset();
    }
}

// On each axis the box starts at screen size * (position - scale / 2) + inset offset and is screen
// size * scale + inset size long. For the last row, x is 320 * (0.5 - 0.25) + 4 = 84, y is 480 *
// (0.5 - 0.125) - 6 = 174, the width is 160 + 10 = 170 and the height 120 + 20 = 140.
TEST_F(GUITextureTest, TheDrawBoxIsTheTransformInViewportUnitsMovedAndGrownByTheInset)
{
    // The origin of 7, 9 is there to be ignored: the box is relative to the viewport, and adding
    // the origin would shift every expected result. The depth of 5 in one of the rows must not
    // matter either.
    const Rectf screen(7, 9, 320, 480);
    const struct
    {
        const char* what;
        Vector3f position;
        Vector3f scale;
        Rectf inset;
        Rectf box;
    } cases[] = {
        {"centred at full scale covers the viewport", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf(), Rectf(0, 0, 320, 480)},
        {"scale 0 puts the inset at the transform's pixel position", Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64),
            Rectf(128, 208, 64, 64)},
        {"scale 0 at the origin is the inset itself", Vector3f(0, 0, 0), Vector3f(0, 0, 1), Rectf(10, 20, 30, 40), Rectf(10, 20, 30, 40)},
        {"half scale in the lower left quarter", Vector3f(0.25f, 0.25f, 5), Vector3f(0.5f, 0.5f, 1), Rectf(), Rectf(0, 0, 160, 240)},
        {"the inset moves and grows a scaled box", Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.25f, 1), Rectf(4, -6, 10, 20),
            Rectf(84, 174, 170, 140)},
    };
    for (const auto& c : cases)
    {
        GUITexture& element = NewElement(c.position, c.scale);
        element.SetPixelInset(c.inset);
        EXPECT_EQ(element.CalculateDrawBox(screen), c.box) << c.what;
    }

    // A parent's scale counts: the world scale is what the box follows.
    GUITexture& child = NewElement(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 1));
    GUITexture& parent = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(2, 2, 1));
    // The 0 keeps the child's local values, so its world position becomes 0.5, 0.5 and its world
    // scale 0.5 * 2 = 1. Had the world values been kept instead, the box would be -80, -120, 160,
    // 240 rather than the full viewport.
    child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>(), 0);
    EXPECT_EQ(child.CalculateDrawBox(screen), Rectf(0, 0, 320, 480));
}

TEST_F(GUITextureTest, SettingATextureTakesItsSizeAndTheLimitItIsDrawnAt)
{
    // Must come before the element is produced, because the first check is that construction
    // itself already picks up the limit.
    Texture::SetMasterTextureLimit(1);
    GUITexture* element = Keep(static_cast<GUITexture*>(Object::Produce(ClassID(GUITexture))));
    EXPECT_EQ(element->GetCachedTextureLimit(), 1) << "the limit at construction";
    element->SetTexture(&NewTexture(64, 32, true));
    EXPECT_EQ(element->GetCachedTextureWidth(), 64);
    EXPECT_EQ(element->GetCachedTextureHeight(), 32);
    EXPECT_EQ(element->GetCachedTextureLimit(), 1);
    // Without mip maps no level is skipped.
    element->SetTexture(&NewTexture(20, 10, false));
    EXPECT_EQ(element->GetCachedTextureWidth(), 20);
    EXPECT_EQ(element->GetCachedTextureLimit(), 0);
    // No texture: the size stays, the limit is the master limit.
    element->SetTexture(nullptr);
    EXPECT_EQ(element->GetTexture(), nullptr);
    EXPECT_EQ(element->GetCachedTextureWidth(), 20);
    EXPECT_EQ(element->GetCachedTextureHeight(), 10);
    // The limit was 0 after the texture without mip maps, so a 1 here shows that clearing the
    // texture works the limit out again, while the size of 20 x 10 is simply left standing.
    EXPECT_EQ(element->GetCachedTextureLimit(), 1);
}

// Four columns by four rows of vertices make nine quads, and nine quads of two triangles with
// three indices each make 54. The same grid is checked with y running up and with y running down.
TEST_F(GUITextureTest, OneRectangleIsSixteenVerticesAndFiftyFourIndicesWithBordersThatKeepTheirSize)
{
    Texture2D& texture = NewTexture(64, 32);
    const ColorRGBA32 color(10, 20, 30, 40);
    for (bool inverted : {false, true})
    {
        RecordingChunks chunks;
        // The four border arguments are left, right, top and bottom, in that order. With all of
        // them at 10 a mix-up would not show here; the source rectangle test uses unequal ones.
        ASSERT_TRUE(FillGuiTextureVBOChunk(chunks, Rectf(20, 30, 100, 40), &texture, Rectf(0, 0, 1, 1), 10, 10, 10, 10, color, inverted));
        EXPECT_EQ(chunks.channels, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
        EXPECT_EQ(chunks.renderMode, DynamicVBO::kDrawIndexedTriangles);
        EXPECT_EQ(chunks.vertexCount, 16u);
        EXPECT_EQ(chunks.indexCount, 54u);
        EXPECT_EQ(chunks.releasedVertices, 16u);
        EXPECT_EQ(chunks.releasedIndices, 54u);

        // Columns and rows: the outer ten pixels keep their size, the middle stretches. Row 0 is
        // the texture's lower edge, at the rectangle's lower edge on screen either way up.
        const float xs[4] = {20, 30, 110, 120};
        const float ys[4] = {30, 40, 60, 70};
        // Only the screen positions turn over. The texture rows in vs stay the same for both
        // directions, so row 0 still samples the lower edge, now at y = 30 + 40 = 70.
        const float ysDown[4] = {70, 60, 40, 30};
        // Borders are pixels on screen and texels in the texture at once: 10 of 64 texels across,
        // but 10 of 32 up, so the same border is a larger share of v than of u.
        const float us[4] = {0, 10.0f / 64, 1 - 10.0f / 64, 1};
        const float vs[4] = {0, 10.0f / 32, 1 - 10.0f / 32, 1};
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                const ChunkVertex& v = chunks.vertices[size_t(4 * row + column)];
                const std::string where = (inverted ? "y down " : "y up ") + std::to_string(row) + ", " + std::to_string(column);
                EXPECT_EQ(v.position, Vector3f(xs[column], inverted ? ysDown[row] : ys[row], 0)) << where;
                EXPECT_FLOAT_EQ(v.uv.x, us[column]) << where;
                EXPECT_FLOAT_EQ(v.uv.y, vs[row]) << where;
                EXPECT_EQ(v.color, color) << where;
            }
        }
        const std::vector<UInt16> head(chunks.indices.begin(), chunks.indices.begin() + 12);
        const std::vector<UInt16> tail(chunks.indices.end() - 6, chunks.indices.end());
        // A quad whose first corner is i becomes i, i + 4, i + 1 and i + 1, i + 4, i + 5, as i + 4
        // is the same column one row on. The first two quads start at 0 and 1, the last at 10,
        // which is row 2, column 2. No quad starts at column 3, as it would wrap into the next
        // row.
        EXPECT_EQ(head, (std::vector<UInt16>{0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6}));
        EXPECT_EQ(tail, (std::vector<UInt16>{10, 14, 11, 11, 14, 15}));
    }
}

TEST_F(GUITextureTest, CornersSnapToWholePixelsAfterAHairAndBordersAreNotClamped)
{
    Texture2D& texture = NewTexture(32, 32);
    const struct
    {
        float x;
        float column;
    } snaps[] = {{10.4995f, 11}, {10.4985f, 10}, {10.5005f, 11}, {-2.5f, -2}, {-2.499f, -2}, {-2.502f, -3}, {0, 0}, {1e20f, 1e20f}};
    for (const auto& s : snaps)
    {
        RecordingChunks chunks;
        // With no size and no borders, vertex 0 shows the snapped corner and nothing else.
        ASSERT_TRUE(FillGuiTextureVBOChunk(chunks, Rectf(s.x, 0, 0, 0), &texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(), false));
        EXPECT_EQ(chunks.vertices[0].position.x, s.column) << s.x;
    }

    // Borders of 30 on a 40-pixel-wide rectangle fold the middle band over.
    RecordingChunks chunks;
    ASSERT_TRUE(FillGuiTextureVBOChunk(chunks, Rectf(0, 0, 40, 100), &texture, Rectf(0, 0, 1, 1), 30, 30, 0, 0, ColorRGBA32(), false));
    EXPECT_EQ(chunks.vertices[1].position.x, 30.0f);
    // The right border is measured back from the right edge, 40 - 30 = 10, and so lands to the
    // left of column 1 at 30. The texture coordinates cross in the same way, 1 - 30 / 32 = 2 / 32
    // against 30 / 32.
    EXPECT_EQ(chunks.vertices[2].position.x, 10.0f);
    EXPECT_FLOAT_EQ(chunks.vertices[1].uv.x, 30.0f / 32);
    EXPECT_FLOAT_EQ(chunks.vertices[2].uv.x, 2.0f / 32);
}

TEST_F(GUITextureTest, ASourceRectangleCutsTheTextureAndARefusedChunkWritesNothing)
{
    Texture2D& texture = NewTexture(100, 50);
    RecordingChunks chunks;
    // The source rectangle covers u from 0.5 to 0.75 and v from 0.25 to 0.75. Left border 5 and
    // bottom border 10 differ from the zero ones opposite, so each can be traced to its own edge.
    ASSERT_TRUE(FillGuiTextureVBOChunk(chunks, Rectf(0, 0, 50, 50), &texture, Rectf(0.5f, 0.25f, 0.25f, 0.5f), 5, 0, 0, 10, ColorRGBA32(), false));
    EXPECT_FLOAT_EQ(chunks.vertices[0].uv.x, 0.5f);
    // A border is a share of the whole texture and not of the part cut out: 0.5 + 5 / 100 = 0.55.
    // In the same way, the bottom border below gives 0.25 + 10 / 50 = 0.45.
    EXPECT_FLOAT_EQ(chunks.vertices[1].uv.x, 0.55f);
    EXPECT_FLOAT_EQ(chunks.vertices[3].uv.x, 0.75f);
    EXPECT_FLOAT_EQ(chunks.vertices[4].uv.y, 0.45f);
    EXPECT_FLOAT_EQ(chunks.vertices[12].uv.y, 0.75f);

    RecordingChunks refusing;
    refusing.refuse = true;
    LogCapture log;
    // The output pointers are never set on a refusal, so the filling has to return false before it
    // writes. One request and an empty log show that it neither tries again nor reports the
    // refusal.
    EXPECT_FALSE(FillGuiTextureVBOChunk(refusing, Rectf(0, 0, 50, 50), &texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(), true));
    EXPECT_EQ(refusing.requests, 1);
    EXPECT_EQ(refusing.releasedVertices, 0u);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(GUITextureTest, TexturesOfNoPowerOfTwoSizeShowTheirShareOfThePaddedForm)
{
    Texture2D& padded = NewTexture(100, 60, true);
    ASSERT_EQ(padded.GetGLWidth(), 128);
    ASSERT_EQ(padded.GetGLHeight(), 64);
    // Starts at values no correction can produce, so that a call which returns true without
    // writing the scale is noticed.
    Vector2f scale(-1, -1);
    ASSERT_TRUE(GetGuiTexturePaddingScale(padded, 100, 60, scale));
    EXPECT_FLOAT_EQ(scale.x, 100.0f / 128);
    EXPECT_FLOAT_EQ(scale.y, 60.0f / 64);

    // One level skipped: the sizes halve first.
    Texture::SetMasterTextureLimit(1);
    ASSERT_TRUE(GetGuiTexturePaddingScale(padded, 100, 60, scale));
    // 100 and 60 halve to 50 and 30, which pad to 64 and 32. The shares come out as 0.78125 and
    // 0.9375, the same as for the full level.
    EXPECT_FLOAT_EQ(scale.x, 50.0f / 64);
    EXPECT_FLOAT_EQ(scale.y, 30.0f / 32);
    // Without mip maps nothing is skipped.
    Texture2D& flat = NewTexture(100, 60, false);
    ASSERT_TRUE(GetGuiTexturePaddingScale(flat, 100, 60, scale));
    EXPECT_FLOAT_EQ(scale.x, 100.0f / 128);
    Texture::SetMasterTextureLimit(0);

    // Powers of two and textures that are not 2D need none.
    scale = Vector2f(-1, -1);
    EXPECT_FALSE(GetGuiTexturePaddingScale(NewTexture(64, 32), 64, 32, scale));
    RectangleTexture* rectangle = Keep(new RectangleTexture());
    // The same 100 x 60 that needed a correction as a 2D texture needs none here, so the dimension
    // alone decides. The check after it shows that a false result leaves the caller's scale alone.
    EXPECT_FALSE(GetGuiTexturePaddingScale(*rectangle, 100, 60, scale));
    EXPECT_EQ(scale, Vector2f(-1, -1));
}

TEST_F(GUITextureTest, TheSharedGuiMaterialsAreMadeOnceFromTheirShaderTexts)
{
    InitializeGuiShaders();
    Halvo::Material* material = GetGuiTextureMaterial();
    ASSERT_NE(material, nullptr);
    Shader* shader2D = GetGuiTextureShader();
    Shader* shaderRect = GetGuiRectTextureShader();
    ASSERT_NE(shader2D, nullptr);
    ASSERT_NE(shaderRect, nullptr);
    EXPECT_EQ(material->GetShader(), shader2D);
    EXPECT_EQ(material->GetHideFlags(), 13);
    EXPECT_EQ(shader2D->GetHideFlags(), 13);
    EXPECT_EQ(shader2D->GetScript(), kGuiTextureShader);
    EXPECT_EQ(shaderRect->GetScript(), kGuiRectTextureShader);

    // Seven lines each, the last without a line feed; the two differ in their first two only.
    const std::string text2D = kGuiTextureShader, textRect = kGuiRectTextureShader;
    EXPECT_EQ(std::count(text2D.begin(), text2D.end(), '\n'), 6);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this string.
    EXPECT_EQ(text2D.rfind("Shader \"__GUI_TEXTURE_2D_SHADER\" {\n Properties { _MainTex (\"Texture\", 2D) = \"\" {}\n", 0), 0u);
    EXPECT_EQ(textRect.rfind("Shader \"__GUI_TEXTURE_RECT_SHADER\" {\n Properties { _MainTex (\"Texture\", RECT) = \"\" {}\n", 0), 0u);
    // The second line ends in a brace pair with no space before the closing brace, so the first
    // match lies beyond the two lines that differ. From there on the texts must be identical.
    EXPECT_EQ(text2D.substr(text2D.find(" }\n")), textRect.substr(textRect.find(" }\n")));
    EXPECT_EQ(text2D.substr(text2D.rfind('\n') + 1), "} Fallback off }");

    InitializeGuiShaders();
    EXPECT_EQ(GetGuiTextureMaterial(), material);
    EXPECT_EQ(GetGuiTextureShader(), shader2D);
    EXPECT_EQ(GetGuiRectTextureShader(), shaderRect);

    // The class's cleanup lets them go; the next drawing makes them again.
    const int materialID = material->GetInstanceID();
    // The material's ID was taken beforehand because its pointer may not be used after this call.
    // Looking the ID up shows that the object is really gone and not merely forgotten by the
    // getter.
    GUITexture::CleanupClass();
    EXPECT_EQ(GetGuiTextureMaterial(), nullptr);
    EXPECT_EQ(Object::IDToPointer(materialID), nullptr);
    InitializeGuiShaders();
    // Only checked for not being null: a comparison with the old pointer would prove nothing, as
    // the new material may be given the same address.
    EXPECT_NE(GetGuiTextureMaterial(), nullptr);
}

TEST_F(GUITextureTest, DrawingANullTextureSaysSoOnEveryCall)
{
    LogCapture log;
    for (int call = 1; call <= 2; ++call)
    {
        DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(255, 255, 255, 255), nullptr);
        // Stops the test on a wrong count, since taking the last report of an empty log would be
        // undefined. Growing by one per call is what rules out a message given only once.
        ASSERT_EQ(log.Count(), size_t(call));
        const LoggedReport& report = log.Reports().back();
        EXPECT_EQ(report.message, "DrawGUITexture: texture is null");
        EXPECT_EQ(report.mode, 1);
        EXPECT_EQ(report.file, "Runtime/Camera/RenderLayers/GUITexture");
    }
}

namespace
{
// Serves as the factory for both device tests. Whoever calls it receives the raw pointer to a new
// device, and nothing in these tests deletes it.
GfxDevice* CreateRecordingDevice()
{
    return new GfxDevice();
}
}

TEST_F(GUITextureTest, TheFreeDrawingFillsTheDevicesChunkInGuiPixelsWithTheColourTheDeviceTakes)
{
    GLESRecorder recorder;
    gGraphicsCaps.InitGLES();
    // The capabilities are filled in and the factory is set first, because InitializeGfxDevice
    // then makes its device through that factory. The recorder is declared before all of them.
    TestSeams::SetGfxDeviceFactory(&CreateRecordingDevice);
    ASSERT_TRUE(InitializeGfxDevice());
    Texture2D& texture = NewTexture(64, 32);
    DynamicGLESVBO& chunks = static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO());

    for (bool swapped : {false, true})
    {
        gGraphicsCaps.needsSwappedVertexColors = swapped;
        DrawGUITexture(Rectf(20, 30, 100, 40), &texture, 10, 10, 10, 10, ColorRGBA32(200, 100, 50, 255), nullptr);
        // Has to hold before the cast below: with another stride, stepping through the buffer as
        // ChunkVertex would read the wrong bytes.
        ASSERT_EQ(chunks.GetStride(), 24u);
        const ChunkVertex* vertices = static_cast<const ChunkVertex*>(chunks.GetChannelPointer(kShaderChannelVertex));
        ASSERT_NE(vertices, nullptr);
        // GUI pixels run down: the texture's lower edge lies at the rectangle's lower edge, y = 70.
        EXPECT_EQ(vertices[0].position, Vector3f(20, 70, 0));
        // Vertex 5 is row 1, column 1, the inner corner of the lower left border: 20 + 10 = 30
        // across and 70 - 10 = 60 up from the lower edge.
        EXPECT_EQ(vertices[5].position, Vector3f(30, 60, 0));
        EXPECT_EQ(vertices[15].position, Vector3f(120, 30, 0));
        EXPECT_EQ(vertices[15].uv, Vector2f(1, 1));
        // When the device wants swapped colours, red and blue change places, 200 and 50 here,
        // while green and alpha stay where they are.
        EXPECT_EQ(vertices[0].color, swapped ? ColorRGBA32(50, 100, 200, 255) : ColorRGBA32(200, 100, 50, 255)) << swapped;
    }
    // The loop ends with needsSwappedVertexColors set, so the capabilities are filled in anew. The
    // device is then replaced while the recorder still exists.
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}

namespace
{
// Gives null both when the element has no sheet yet and when the sheet lacks the property. The
// result points into the element's sheet, which a new texture or a draw may rebuild, so the tests
// fetch it again after each of those.
const Varnix::TexEnv* MainTex(const GUITexture& element)
{
    const Varnix::PropertySheet* sheet = element.GetPropertySheet();
    return sheet != nullptr ? sheet->GetTexEnv(Varnix::FastPropertyName("_MainTex")) : nullptr;
}
}

TEST_F(GUITextureTest, TheSheetBindsTheTextureWithTheCorrectionItsSizeNeeds)
{
    GUITexture* element = Keep(static_cast<GUITexture*>(Object::Produce(ClassID(GUITexture))));
    EXPECT_EQ(element->GetPropertySheet(), nullptr);
    Texture2D& padded = NewTexture(100, 60, true);
    element->SetTexture(&padded);
    const Varnix::TexEnv* texEnv = MainTex(*element);
    ASSERT_NE(texEnv, nullptr);
    // A padded texture is bound by its unscaled GL name together with the correction, whereas a
    // texture of powers of two uses its ordinary GL name and a scale of 1.
    EXPECT_EQ(texEnv->GetTextureName(), padded.GetUnscaledGLTextureName());
    EXPECT_FLOAT_EQ(texEnv->GetUVScaleX(), 100.0f / 128);
    EXPECT_FLOAT_EQ(texEnv->GetUVScaleY(), 60.0f / 64);

    // A texture of powers of two binds as it is.
    Texture2D& square = NewTexture(64, 32);
    element->SetTexture(&square);
    texEnv = MainTex(*element);
    ASSERT_NE(texEnv, nullptr);
    EXPECT_EQ(texEnv->GetTextureID(), square.GetInstanceID());
    EXPECT_EQ(texEnv->GetTextureName(), square.GetGLTextureName());
    EXPECT_FLOAT_EQ(texEnv->GetUVScaleX(), 1.0f);

    // Without a texture the sheet stays as it was.
    element->SetTexture(nullptr);
    ASSERT_NE(MainTex(*element), nullptr);
    // Clearing the texture does not unbind it: the sheet still names the last one set. The drawing
    // test shows that an element with no texture is skipped before its sheet would matter.
    EXPECT_EQ(MainTex(*element)->GetTextureID(), square.GetInstanceID());

    // A sheet of its own for the free drawing: the texture's own size decides.
    Varnix::PropertySheet sheet;
    HandleTexture(sheet, padded);
    const Varnix::TexEnv* handled = sheet.GetTexEnv(Varnix::FastPropertyName("_MainTex"));
    ASSERT_NE(handled, nullptr);
    EXPECT_EQ(handled->GetTextureName(), padded.GetUnscaledGLTextureName());
    EXPECT_FLOAT_EQ(handled->GetUVScaleY(), 60.0f / 64);
    RectangleTexture* rectangle = Keep(new RectangleTexture());
    Varnix::PropertySheet rectangleSheet;
    // A texture that is not 2D takes the plain path even at 100 x 60: it is bound as it is with a
    // scale of 1.
    HandleTexture(rectangleSheet, *rectangle);
    EXPECT_EQ(rectangleSheet.GetTexEnv(Varnix::FastPropertyName("_MainTex"))->GetTextureID(), rectangle->GetInstanceID());
    EXPECT_FLOAT_EQ(rectangleSheet.GetTexEnv(Varnix::FastPropertyName("_MainTex"))->GetUVScaleX(), 1.0f);
}

namespace
{
// Draws elements through a recording GL ES device with a camera scene around it, so the tests can
// read back the vertices that RenderGUIElement left in the device's chunk.
class GUITextureDrawTest : public CameraTest::CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        gGraphicsCaps.InitGLES();
        TestSeams::SetGfxDeviceFactory(&CreateRecordingDevice);
        ASSERT_TRUE(InitializeGfxDevice());
    }
    void TearDown() override
    {
        Texture::SetMasterTextureLimit(0);
        // The shared materials were made while the recording device was in place, so they go
        // before it is replaced. The base fixture is torn down last, in the reverse of SetUp.
        GUITexture::CleanupClass();
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        CameraFixture::TearDown();
    }

    // The unchecked cast relies on the device that SetUp installed, whose dynamic buffer is the GL
    // ES one.
    DynamicGLESVBO& Chunks() { return static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO()); }
    // Null as long as no chunk has been requested, which is how a test sees that nothing was
    // drawn.
    const ChunkVertex* ChunkVertices() { return static_cast<const ChunkVertex*>(Chunks().GetChannelPointer(kShaderChannelVertex)); }

    Texture2D& NewTexture(int width, int height, bool mipMap)
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, mipMap, 1));
        texture->UpdateImageData();
        return *texture;
    }

    GUITexture& NewElement(const Vector3f& position, const Vector3f& scale, const Rectf& inset)
    {
        Halvo::GameObject& gameObject = NewGameObject("Picture", "GUITexture");
        Transform* transform = gameObject.QueryComponent<Transform>();
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
        GUITexture& element = *gameObject.QueryComponent<GUITexture>();
        element.SetPixelInset(inset);
        return element;
    }

    // As a member it is built before SetUp makes the device and destroyed only after TearDown has
    // replaced that device.
    GLESRecorder m_GL;
};
}

TEST_F(GUITextureDrawTest, AnElementDrawsItsBoxInTheCurrentCamerasPixelsAndNothingWithoutATexture)
{
    CameraTest::RecordingCamera* camera = NewCamera("Main");
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 0.5f));
    m_Render->SetCurrentCamera(camera);
    GUITexture& element = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64));

    // No texture: no chunk is asked for.
    element.RenderGUIElement(nullptr, "");
    EXPECT_EQ(ChunkVertices(), nullptr);

    // A 64 x 64 texture at its pixel size in the middle of the camera's 160 x 240 viewport, the
    // colour 0.5 grey as bytes.
    element.SetTexture(&NewTexture(64, 64, false));
    element.RenderGUIElement(nullptr, "");
    const ChunkVertex* vertices = ChunkVertices();
    ASSERT_NE(vertices, nullptr);
    // The middle of the 160 x 240 viewport is 80, 120, and the inset of -32 gives 48, 88. The
    // viewport's own offset on the screen is not added, and y runs up here, unlike in the free
    // drawing.
    EXPECT_EQ(vertices[0].position, Vector3f(48, 88, 0));
    EXPECT_EQ(vertices[15].position, Vector3f(112, 152, 0));
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(vertices[0].color, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(element.GetScreenRect(camera), Rectf(48, 88, 64, 64));
    // Without a camera the window is the screen.
    EXPECT_EQ(element.GetScreenRect(nullptr), Rectf(128, 208, 64, 64));
}

TEST_F(GUITextureDrawTest, ATextureResizedSinceTheSheetWasBuiltGetsANewSheetOnTheNextDraw)
{
    m_Render->SetCurrentCamera(NewCamera("Main"));
    GUITexture& element = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf());
    Texture2D& texture = NewTexture(64, 64, true);
    element.SetTexture(&texture);
    ASSERT_NE(MainTex(element), nullptr);
    EXPECT_FLOAT_EQ(MainTex(element)->GetUVScaleX(), 1.0f);

    // The same object gets new dimensions, so the element's texture reference does not change and
    // SetTexture is not called again. Only comparing the cached size while drawing can reveal that
    // the sheet is out of date.
    ASSERT_TRUE(texture.InitTexture(100, 60, kTexFormatRGBA32, true, 1));
    texture.UpdateImageData();
    element.RenderGUIElement(nullptr, "");
    EXPECT_EQ(element.GetCachedTextureWidth(), 100);
    EXPECT_EQ(element.GetCachedTextureHeight(), 60);
    EXPECT_FLOAT_EQ(MainTex(element)->GetUVScaleX(), 100.0f / 128);

    // So does a change of the texture limit.
    Texture::SetMasterTextureLimit(1);
    element.RenderGUIElement(nullptr, "");
    // The size is still 100 x 60, so the limit alone has to trigger the rebuild. The texture needs
    // its mip maps for this, since without them its limit would stay 0.
    EXPECT_EQ(element.GetCachedTextureLimit(), 1);
    EXPECT_FLOAT_EQ(MainTex(element)->GetUVScaleX(), 50.0f / 64);
}

TEST_F(GUITextureDrawTest, AReplacementShaderDrawsTheElementWithTheSubshaderOfItsTagValueOrNotAtAll)
{
    m_Render->SetCurrentCamera(NewCamera("Main"));
    GUITexture& element = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf());
    element.SetTexture(&NewTexture(8, 8, false));

    // Without a replacement the element's own GUI shader draws it.
    Shader::s_CurrentShader = nullptr;
    // The current shader was cleared just before, so finding the GUI shader there afterwards is
    // the work of this draw.
    element.RenderGUIElement(nullptr, "");
    EXPECT_EQ(Shader::s_CurrentShader, GetGuiTextureShader());

    std::vector<std::string> applied;
    // A hand-built replacement whose passes note that they were applied.
    struct RecordingPass : Varnix::Pass
    {
        // Holds a reference to the test's list, which therefore has to outlive each pass. All
        // passes share that one list, so it also records the order in which they were applied.
        RecordingPass(std::vector<std::string>& applied, const char* name) : m_Applied(applied), m_Name(name) {}
        bool ApplyPass() override
        {
            m_Applied.push_back(m_Name);
            return true;
        }
        bool IsPassSupported() override { return true; }
        std::vector<std::string>& m_Applied;
        std::string m_Name;
    };
    Varnix::IntShader* runtime = new Varnix::IntShader();
    Varnix::ShaderState opaqueState, overlayState;
    opaqueState.GetTags()["RenderType"] = "Opaque";
    overlayState.GetTags()["RenderType"] = "Overlay";
    Varnix::SubShader* opaque = new Varnix::SubShader(opaqueState);
    opaque->AddPass(new RecordingPass(applied, "opaque"));
    Varnix::SubShader* overlay = new Varnix::SubShader(overlayState);
    overlay->AddPass(new RecordingPass(applied, "overlay first"));
    overlay->AddPass(new RecordingPass(applied, "overlay second"));
    // The order of adding matters: opaque is the first subshader, which an empty tag must pick,
    // while overlay is second, so reaching it proves a choice by tag value and not by position.
    runtime->AddSubShader(opaque);
    runtime->AddSubShader(overlay);
    runtime->Link();
    Shader* replacement = Keep(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
    // Hands the linked runtime shader to the Shader object; nothing in the test deletes it
    // afterwards.
    replacement->SetRuntimeShader(runtime);

    const struct
    {
        const char* tag;
        std::vector<std::string> passes;
    } cases[] = {
        // The GUI shader's "Overlay" picks the replacement's subshader of that value, every pass.
        {"RenderType", {"overlay first", "overlay second"}},
        // A tag the GUI shader does not have: the element is skipped.
        {"Queue", {}},
        // No tag: the replacement's first subshader.
        {"", {"opaque"}},
    };
    for (const auto& c : cases)
    {
        // Empties the list so that each case sees only its own draw. For the tag that the GUI
        // shader lacks, the list must still be empty after drawing.
        applied.clear();
        element.RenderGUIElement(replacement, c.tag);
        EXPECT_EQ(applied, c.passes) << "tag \"" << c.tag << "\"";
    }
}
