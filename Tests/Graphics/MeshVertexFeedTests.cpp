/*
 * Checks how a mesh passes its channels and indices on for drawing: as plain pointers into its own
 * arrays, through the vertex buffer it keeps and reuses, or copied into a buffer supplied by the
 * caller. Callers ask with a channel mask and get back a mask of what the mesh could not provide.
 * The fixture sets up a global device for each test. To see whether vertices were uploaded, a test
 * writes a marker into the buffer and looks whether it is still there after the next request.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using MeshTest::NewFilledMesh;
using MeshTest::NewMesh;

namespace
{
// One bit per channel, combined for requests and for the missing mask. These are not the
// kShaderChannel values, which index the channel arrays.
enum
{
    kVertex = 1,
    kNormal = 2,
    kColor = 4,
    kUV = 8,
    kUV1 = 16,
    kTangent = 32,
};

GfxDevice* CreateTestDevice()
{
    return new GfxDevice();
}
GfxDevice* CreateNoDevice()
{
    return nullptr;
}

// The global device, on the recording GL backend: a mesh's buffer needs a device, not a driver.
class MeshVertexFeed : public testing::Test
{
protected:
    // The capabilities and the recorder are in place before the device is created. If creation
    // fails, the assertion stops the test before its body runs.
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        gGraphicsCaps.InitGLES();
        m_Recorder.reset(new GLESRecorder());
        TestSeams::SetGfxDeviceFactory(&CreateTestDevice);
        ASSERT_TRUE(InitializeGfxDevice());
    }
    void TearDown() override
    {
        // The meshes go first, while the device that made their buffers still exists. The recorder
        // is released last, after the device has been dealt with.
        for (Object* object : m_Objects)
            DestroyObject(object);
        TestSeams::SetGfxDeviceFactory(&CreateNoDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        m_Recorder.reset();
    }
    Mesh* Keep(Mesh* mesh)
    {
        m_Objects.push_back(mesh);
        return mesh;
    }

    // Writes a value no upload would into the buffer's first vertex; an upload overwrites it.
    static void Mark(VBO& vbo)
    {
        VertexBufferData mapped;
        ASSERT_TRUE(vbo.MapVertexBuffer(mapped));
        const float mark = -12345.0f;
        std::memcpy(mapped.channel[kShaderChannelVertex], &mark, sizeof(mark));
        vbo.UnmapVertexBuffer();
    }
    static bool IsMarked(VBO& vbo)
    {
        VertexBufferData mapped;
        vbo.MapVertexBuffer(mapped);
        vbo.UnmapVertexBuffer();
        float first;
        std::memcpy(&first, mapped.channel[kShaderChannelVertex], sizeof(first));
        // An exact comparison works because the marker's bytes are copied in and out without any
        // arithmetic.
        return first == -12345.0f;
    }
    static int Stride(VBO& vbo)
    {
        VertexBufferData mapped;
        vbo.MapVertexBuffer(mapped);
        vbo.UnmapVertexBuffer();
        return mapped.channelStrides[kShaderChannelVertex];
    }

    std::unique_ptr<GLESRecorder> m_Recorder;
    std::vector<Object*> m_Objects;
};
}

TEST_F(MeshVertexFeed, DescribesEachChannelWhereTheMeshKeepsIt)
{
    Mesh* mesh = Keep(NewFilledMesh("Fed"));
    VertexBufferData data;
    // Starting from a nonzero value proves that the call writes the mask even when nothing is
    // missing.
    UInt32 missing = 99;
    mesh->GetVertexBufferData(data, kVertex | kNormal | kColor | kUV | kUV1 | kTangent, missing);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(data.channel[kShaderChannelVertex], mesh->GetVertices().data());
    EXPECT_EQ(data.channelStrides[kShaderChannelVertex], 0);
    EXPECT_EQ(data.channel[kShaderChannelNormal], &mesh->GetTangentSpace()[0].normal);
    // A record is a normal of 12 bytes, a tangent of 12 and a handedness of 4, so normals and
    // tangents are both read in steps of 28. Positions lie in an array of their own and report a
    // stride of 0.
    EXPECT_EQ(data.channelStrides[kShaderChannelNormal], 28);
    EXPECT_EQ(data.channel[kShaderChannelTangent], &mesh->GetTangentSpace()[0].tangent);
    EXPECT_EQ(data.channelStrides[kShaderChannelTangent], 28);
    // The handedness follows the tangent: the channel reads four floats.
    EXPECT_EQ(static_cast<const float*>(data.channel[kShaderChannelTangent])[3], 1.0f);
    EXPECT_EQ(data.channel[kShaderChannelTexCoord0], mesh->GetUV().data());
    EXPECT_EQ(data.channel[kShaderChannelTexCoord1], mesh->GetUV1().data());
    EXPECT_EQ(data.channel[kShaderChannelColor], mesh->GetColors().data());
    EXPECT_EQ(data.indices, mesh->GetIndexBuffer().data());
    EXPECT_EQ(data.indexSize, 2);
    EXPECT_EQ(data.indexCount, 10);
    EXPECT_EQ(data.vertexCount, 4);

    // Only what is asked for is described.
    mesh->GetVertexBufferData(data, kVertex, missing);
    EXPECT_EQ(data.channel[kShaderChannelNormal], nullptr);
    EXPECT_EQ(data.channel[kShaderChannelColor], nullptr);
}

TEST_F(MeshVertexFeed, StandsInForWhatTheMeshLacksOrReportsItMissing)
{
    Mesh* mesh = Keep(NewFilledMesh("Bare"));
    // This drops the tangents as well, which is why both bits are reported missing below.
    mesh->SetNormals(nullptr, 0);
    mesh->SetUV1(nullptr, 0);
    mesh->SetColors(nullptr, 0);
    VertexBufferData data;
    UInt32 missing = 0;
    mesh->GetVertexBufferData(data, kVertex | kNormal | kColor | kUV1 | kTangent, missing);
    EXPECT_EQ(missing, UInt32(kNormal | kTangent));
    // The first UV set feeds the second.
    EXPECT_EQ(data.channel[kShaderChannelTexCoord1], mesh->GetUV().data());
    // White colours are made and stay.
    ASSERT_EQ(mesh->GetColors().size(), 4u);
    EXPECT_EQ(mesh->GetColors()[3], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(data.channel[kShaderChannelColor], mesh->GetColors().data());

    mesh->SetUV(nullptr, 0);
    mesh->GetVertexBufferData(data, kUV | kUV1, missing);
    EXPECT_EQ(missing, UInt32(kUV | kUV1));

    // With no vertices there is nothing to fill with white, so colour is reported missing;
    // positions are not.
    Mesh* empty = Keep(NewMesh("Empty"));
    empty->GetVertexBufferData(data, kVertex | kColor, missing);
    EXPECT_EQ(missing, UInt32(kColor));
}

// Both ways of getting a buffer fail without indices, and the shared one leaves the caller's mask
// as it was. Check the returned pointer before reading the mask.
TEST_F(MeshVertexFeed, AMeshWithoutIndicesHasNoBuffer)
{
    Mesh* mesh = Keep(NewFilledMesh("Unindexed"));
    mesh->SetSubMeshCount(0);
    UInt32 missing = 77;
    EXPECT_EQ(mesh->GetSharedVBO(kVertex, missing), nullptr);
    EXPECT_EQ(missing, 77u);
    std::unique_ptr<VBO> other(GetGfxDevice().CreateVBO());
    EXPECT_FALSE(mesh->CopyToVBO(kVertex, missing, *other));
}

TEST_F(MeshVertexFeed, TheSharedBufferUploadsOnlyWhatChangedAndNeverLosesAChannel)
{
    Mesh* mesh = Keep(NewFilledMesh("Shared"));
    mesh->SetNormals(nullptr, 0);
    UInt32 missing = 99;
    VBO* vbo = mesh->GetSharedVBO(kVertex | kUV, missing);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(missing, 0u);
    // Three floats of position and two of UV make 20 bytes per vertex.
    EXPECT_EQ(Stride(*vbo), 20);
    EXPECT_FALSE(mesh->GetVerticesDirty());
    EXPECT_FALSE(mesh->GetIndicesDirty());

    // A new channel uploads the vertices again, with every channel uploaded before.
    Mark(*vbo);
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    EXPECT_EQ(mesh->GetSharedVBO(kVertex | kNormal, missing), vbo);
    EXPECT_EQ(missing, UInt32(kNormal));
    EXPECT_FALSE(IsMarked(*vbo));
    // The normal bit is remembered although the mesh has no normals, so asking again does not
    // cause another upload. The stride stays at 20 because no normal data was there to add.
    EXPECT_EQ(mesh->GetChannelsInVBO(), UInt32(kVertex | kNormal | kUV));
    EXPECT_EQ(Stride(*vbo), 20);
    // The missing mask is kept with the upload and answered from there.
    Mark(*vbo);
    EXPECT_EQ(mesh->GetSharedVBO(kNormal, missing), vbo);
    EXPECT_EQ(missing, UInt32(kNormal));
    EXPECT_EQ(mesh->GetSharedVBO(kVertex, missing), vbo);
    EXPECT_EQ(missing, 0u);
    EXPECT_TRUE(IsMarked(*vbo));

    // Changed vertex data uploads the vertices, changed triangles only the indices.
    ASSERT_TRUE(mesh->SetNormals(normals, 4));
    mesh->GetSharedVBO(kVertex, missing);
    EXPECT_FALSE(IsMarked(*vbo));
    // Only positions were asked for, but the remembered normals and UVs go up too: 12 + 12 + 8
    // bytes.
    EXPECT_EQ(Stride(*vbo), 32);
    Mark(*vbo);
    const UInt16 one[3] = {3, 2, 1};
    ASSERT_TRUE(mesh->SetTriangles(one, 3, 0, false));
    mesh->GetSharedVBO(kVertex, missing);
    EXPECT_TRUE(IsMarked(*vbo));
    VertexBufferData mapped;
    vbo->MapVertexBuffer(mapped);
    vbo->UnmapVertexBuffer();
    // The buffer points at the mesh's own indices. The count is the three new ones plus the four
    // of the strip.
    EXPECT_EQ(mapped.indices, mesh->GetIndexBuffer().data());
    EXPECT_EQ(mapped.indexCount, 7);
}

// Changing the triangles after the shared upload leaves the indices dirty. Filling another buffer
// must not clear that flag or add colour to the shared buffer's channels, or the shared buffer
// would miss its own update.
TEST_F(MeshVertexFeed, CopyToVBOFillsAnotherBufferAndLeavesTheMeshAlone)
{
    Mesh* mesh = Keep(NewFilledMesh("Copied"));
    UInt32 missing = 0;
    mesh->GetSharedVBO(kVertex, missing);
    const UInt16 one[3] = {3, 2, 1};
    mesh->SetTriangles(one, 3, 0, false);
    std::unique_ptr<VBO> other(GetGfxDevice().CreateVBO());
    ASSERT_TRUE(mesh->CopyToVBO(kVertex | kColor, missing, *other));
    EXPECT_EQ(missing, 0u);
    EXPECT_TRUE(mesh->GetIndicesDirty());
    EXPECT_EQ(mesh->GetChannelsInVBO(), UInt32(kVertex));
    VertexBufferData mapped;
    other->MapVertexBuffer(mapped);
    EXPECT_EQ(mapped.channelStrides[kShaderChannelVertex], 16);
    // Position and colour take 16 bytes, or four floats, so element 4 is the x of the second
    // vertex.
    EXPECT_EQ(static_cast<const float*>(mapped.channel[kShaderChannelVertex])[4], 1.0f);
    const UInt8* color = static_cast<const UInt8*>(mapped.channel[kShaderChannelColor]);
    EXPECT_EQ(color[0], 255);
    EXPECT_EQ(color[16 + 1], 255);
    // The copy also refers to the mesh's index memory, so the mesh has to outlive its use.
    EXPECT_EQ(mapped.indices, mesh->GetIndexBuffer().data());
}
