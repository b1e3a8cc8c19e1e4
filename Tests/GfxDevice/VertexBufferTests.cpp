// Interleaving channels, the mesh's own vertex buffer and the client arrays bound for a draw.
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <cstring>

namespace
{
const int kVertices = 3;

// Each channel's bytes differ from every other's: channel c, vertex v, byte b is c*64 + v*16 + b
// (mod 256), so a misplaced byte shows.
struct ChannelSources
{
    std::vector<uint8_t> bytes[kShaderChannelCount];

    ChannelSources()
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            // Coordinates come with a source stride of their own, wider than the element.
            const int stride = c == kShaderChannelTexCoord0 ? 12 : kChannelVertexSize[c];
            bytes[c].assign(size_t(stride) * kVertices, 0xAB);
            for (int v = 0; v < kVertices; ++v)
            {
                for (int b = 0; b < kChannelVertexSize[c]; ++b)
                    bytes[c][size_t(v * stride + b)] = uint8_t(c * 64 + v * 16 + b);
            }
        }
    }

    VertexBufferData Describe(uint32_t mask)
    {
        VertexBufferData data;
        data.vertexCount = kVertices;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (mask & (1u << c))
            {
                data.channel[c] = bytes[c].data();
                data.channelStrides[c] = c == kShaderChannelTexCoord0 ? 12 : 0;
            }
        }
        return data;
    }
};

std::vector<int> SizesOf(uint32_t mask)
{
    std::vector<int> sizes;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (mask & (1u << c))
            sizes.push_back(kChannelVertexSize[c]);
    }
    return sizes;
}

Varnix::ChannelAssigns PositionNormalUV()
{
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    return channels;
}
}

TEST(CopyVertexDataIntoStridedBuffer, InterleavesExactlyTheTwentyTwoChannelSequences)
{
    // 12 position or normal, 4 colour, 8 coordinates, 16 tangent.
    const std::vector<std::vector<int>> kSequences = {
        {12}, {12, 12}, {12, 4}, {12, 8}, {12, 16}, {12, 12, 4}, {12, 12, 8}, {12, 12, 16}, {12, 4, 8}, {12, 4, 16}, {12, 8, 8},
        {12, 8, 16}, {12, 12, 4, 8}, {12, 12, 4, 16}, {12, 12, 8, 8}, {12, 12, 8, 16}, {12, 4, 8, 8}, {12, 4, 8, 16},
        {12, 12, 4, 8, 8}, {12, 12, 4, 8, 16}, {12, 12, 8, 8, 16}, {12, 12, 4, 8, 8, 16}};
    ChannelSources sources;
    int supportedMasks = 0;
    for (uint32_t mask = 0; mask < (1u << kShaderChannelCount); ++mask)
    {
        SCOPED_TRACE(mask);
        const VertexBufferData data = sources.Describe(mask);
        const std::vector<int> sizes = SizesOf(mask);
        const bool supported = std::find(kSequences.begin(), kSequences.end(), sizes) != kSequences.end();
        EXPECT_EQ(IsSupportedVertexLayout(data), supported);
        int elementBytes = 0;
        for (int size : sizes)
            elementBytes += size;
        EXPECT_EQ(CalculateVertexBufferSize(data), elementBytes * kVertices);

        std::vector<uint8_t> out(60 * kVertices + 16, 0xEE);
        const int stride = CopyVertexDataIntoStridedBuffer(data, out.data());
        if (!supported)
        {
            EXPECT_EQ(stride, 0);
            EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xEE));
            continue;
        }
        ++supportedMasks;
        ASSERT_EQ(stride, elementBytes);
        for (int v = 0; v < kVertices; ++v)
        {
            int offset = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (!(mask & (1u << c)))
                    continue;
                for (int b = 0; b < kChannelVertexSize[c]; ++b)
                    ASSERT_EQ(out[size_t(v * stride + offset + b)], uint8_t(c * 64 + v * 16 + b)) << "channel " << c << " vertex " << v;
                offset += kChannelVertexSize[c];
            }
        }
        // Nothing past the last vertex.
        EXPECT_EQ(out[size_t(stride * kVertices)], 0xEE);
    }
    // Sequences are of sizes: normals stand in for positions, either coordinate set for the other.
    EXPECT_EQ(supportedMasks, 44);
}

TEST(CopyVertexDataIntoStridedBuffer, ColoursSwapRedAndBlueOnlyWhereTheCapabilitiesSaySo)
{
    ChannelSources sources;
    const VertexBufferData data = sources.Describe(1 | 4);
    std::vector<uint8_t> out(16 * kVertices);
    gGraphicsCaps.InitGLES();
    ASSERT_EQ(CopyVertexDataIntoStridedBuffer(data, out.data()), 16);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 12, out.begin() + 16), std::vector<uint8_t>({128, 129, 130, 131}));
    gGraphicsCaps.needsSwappedVertexColors = true;
    ASSERT_EQ(CopyVertexDataIntoStridedBuffer(data, out.data()), 16);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 12, out.begin() + 16), std::vector<uint8_t>({130, 129, 128, 131}));
    gGraphicsCaps.InitGLES();
}

class GLESVBOTest : public RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        m_VBO = Device().CreateVBO();
    }
    void TearDown() override
    {
        Device().DeleteVBO(m_VBO);
        RecordingDeviceTest::TearDown();
    }

    // Uploads the channels and names the buffer's memory "vb" and the indices "ib" in the calls.
    VertexBufferData Upload(uint32_t mask)
    {
        VertexBufferData data = m_Sources.Describe(mask);
        data.indices = m_Indices;
        data.indexSize = 2;
        data.indexCount = 3;
        m_VBO->UpdateVertexData(data);
        VertexBufferData mapped;
        EXPECT_TRUE(m_VBO->MapVertexBuffer(mapped));
        m_VBO->UnmapVertexBuffer();
        if (mapped.channel[0] != nullptr)
            m_GL.NamePointer(mapped.channel[0], 64 * kVertices, "vb");
        m_GL.NamePointer(m_Indices, sizeof(m_Indices), "ib");
        TakeCalls();
        return mapped;
    }

    ChannelSources m_Sources;
    uint16_t m_Indices[6] = {0, 1, 2, 2, 1, 0};
    VBO* m_VBO = nullptr;
};

TEST_F(GLESVBOTest, KeepsChannelsInterleavedWithoutTangents)
{
    const VertexBufferData mapped = Upload(1 | 2 | 8 | 32);
    // Position, normal, uv: 32 bytes a vertex, uv at 24; the tangent is gone.
    uint8_t* memory = static_cast<uint8_t*>(mapped.channel[0]);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(mapped.channel[1], memory + 12);
    EXPECT_EQ(mapped.channel[3], memory + 24);
    EXPECT_EQ(mapped.channel[2], nullptr);
    EXPECT_EQ(mapped.channel[5], nullptr);
    for (int c : {0, 1, 3})
        EXPECT_EQ(mapped.channelStrides[c], 32);
    EXPECT_EQ(mapped.channelStrides[5], 0);
    EXPECT_EQ(mapped.vertexCount, kVertices);
    EXPECT_EQ(mapped.indexCount, 3);
    for (int v = 0; v < kVertices; ++v)
    {
        EXPECT_EQ(memory[v * 32 + 24], uint8_t(3 * 64 + v * 16));
        EXPECT_EQ(memory[v * 32 + 31], uint8_t(3 * 64 + v * 16 + 7));
    }
    // Mapping hands out the memory GL reads; unmapping only clears the flag.
    GLESVBO& gles = static_cast<GLESVBO&>(*m_VBO);
    VertexBufferData again;
    m_VBO->MapVertexBuffer(again);
    EXPECT_TRUE(gles.IsMapped());
    m_VBO->UnmapVertexBuffer();
    EXPECT_FALSE(gles.IsMapped());
    EXPECT_FALSE(m_VBO->IsVertexBufferLost());

    // The same size again keeps the memory.
    m_VBO->UpdateVertexData(m_Sources.Describe(1 | 2 | 16));
    VertexBufferData second;
    m_VBO->MapVertexBuffer(second);
    EXPECT_EQ(second.channel[0], memory);
    EXPECT_EQ(second.channel[4], memory + 24);
    EXPECT_EQ(second.channel[3], nullptr);

    // Colours are kept as they are on this device.
    m_VBO->UpdateVertexData(m_Sources.Describe(1 | 2 | 4 | 16));
    VertexBufferData coloured;
    m_VBO->MapVertexBuffer(coloured);
    EXPECT_EQ(coloured.channelStrides[0], 36);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(coloured.channel[2]) + 36, m_Sources.bytes[2].data() + 4, 4), 0);
    EXPECT_EQ(TakeCalls(), Calls());
}

TEST_F(GLESVBOTest, DrawBindsThePassInputsAndCountsTheDraw)
{
    Upload(1 | 2 | 8);
    m_VBO->Draw(PositionNormalUV(), 2, 3, false, 1, 3);
    EXPECT_EQ(TakeCalls(),
        Calls({"glEnableClientState(GL_VERTEX_ARRAY)", "glVertexPointer(3, GL_FLOAT, 32, vb+0)", "glDisableClientState(GL_COLOR_ARRAY)",
            "glEnableClientState(GL_NORMAL_ARRAY)", "glNormalPointer(GL_FLOAT, 32, vb+12)", "glClientActiveTexture(GL_TEXTURE0)",
            "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glTexCoordPointer(2, GL_FLOAT, 32, vb+24)", "glClientActiveTexture(GL_TEXTURE1)",
            "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, ib+2)"}));
    const GfxDeviceStats& stats = Device().GetStats();
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.triangles, 1);
    EXPECT_EQ(stats.vertices, 3);

    // A strip, with the normals skipped, and a colour input the mesh cannot feed.
    Varnix::ChannelAssigns withColour = PositionNormalUV();
    withColour.Bind(kShaderChannelColor, kVertexCompColor);
    m_VBO->Draw(withColour, 0, 4, true, 2, 4, 1u << kVertexCompNormal);
    EXPECT_EQ(m_GL.CallsOf({"glEnableClientState", "glDisableClientState", "glDrawElements"}),
        Calls({"glEnableClientState(GL_VERTEX_ARRAY)", "glDisableClientState(GL_COLOR_ARRAY)", "glDisableClientState(GL_NORMAL_ARRAY)",
            "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glDisableClientState(GL_TEXTURE_COORD_ARRAY)",
            "glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, ib+0)"}));
    EXPECT_EQ(stats.drawCalls, 2);
    EXPECT_EQ(stats.triangles, 3);
}

TEST_F(GLESVBOTest, CoordinateGenerationFeedsNormalsOrPositionsToTheUnitsThatWantThem)
{
    Upload(1 | 2 | 8);
    // Sphere map on unit 0 although the pass binds uv there; eye-linear on unit 1; unit 2 is past
    // the device's units.
    Device().SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, nullptr);
    Device().SetTextureTransform(1, kTexDim2D, kTexGenEyeLinear, true, nullptr);
    Device().SetTextureTransform(2, kTexDim2D, kTexGenSphereMap, true, nullptr);
    Device().SetTexture(0, 7);
    Device().SetTexture(1, 8);
    m_VBO->Draw(PositionNormalUV(), 0, 3, false, 1, 3);
    const Calls calls = m_GL.CallsOf({"glClientActiveTexture", "glTexCoordPointer", "glEnableClientState", "glDisableClientState"});
    const Calls afterBinding(calls.end() - 6, calls.end());
    EXPECT_EQ(afterBinding,
        Calls({"glClientActiveTexture(GL_TEXTURE1)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glTexCoordPointer(3, GL_FLOAT, 32, vb+0)",
            "glClientActiveTexture(GL_TEXTURE0)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glTexCoordPointer(3, GL_FLOAT, 32, vb+12)"}));

    // Without normals bound there is nothing to feed the sphere map with.
    Varnix::ChannelAssigns positionOnly;
    positionOnly.Bind(kShaderChannelVertex, kVertexCompVertex);
    TakeCalls();
    m_VBO->Draw(positionOnly, 0, 3, false, 1, 3);
    EXPECT_EQ(m_GL.CallsOf({"glTexCoordPointer"}), Calls({"glTexCoordPointer(3, GL_FLOAT, 32, vb+0)"}));

    // A unit that is off reads no coordinates, whatever generation an earlier pass left on it: the
    // draw's inputs depend on its own pass alone.
    Device().ClearTexture(1);
    TakeCalls();
    m_VBO->Draw(positionOnly, 0, 3, false, 1, 3);
    EXPECT_EQ(m_GL.CallsOf({"glTexCoordPointer"}), Calls());
}

TEST_F(GLESVBOTest, InputsThisDeviceLacksAreReportedOnTheConsoleEveryDraw)
{
    Upload(1 | 8);
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord3);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompAttrib0);
    testing::internal::CaptureStdout();
    m_VBO->Draw(channels, 0, 3, false, 1, 3);
    m_VBO->Draw(channels, 0, 3, false, 1, 3);
    // Two inputs a draw, two draws.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Unsupported vertex component\nUnsupported vertex component\nUnsupported vertex component\nUnsupported vertex component\n");
    EXPECT_EQ(m_GL.CountOf("glDrawElements"), 2);
}

TEST_F(GLESVBOTest, WithoutIndicesOrPositionsNothingIsDrawn)
{
    VertexBufferData data = m_Sources.Describe(1 | 2);
    m_VBO->UpdateVertexData(data);
    m_VBO->Draw(PositionNormalUV(), 0, 3, false, 1, 3);
    EXPECT_EQ(TakeCalls(), Calls());

    // Channels that cannot be interleaved (colours and coordinates alone) are refused with a line,
    // and the buffer stays empty even once it has indices.
    LogCapture log;
    m_VBO->UpdateVertexData(m_Sources.Describe(4 | 8));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("cannot interleave"), std::string::npos);
    data.indices = m_Indices;
    data.indexCount = 3;
    m_VBO->UpdateIndexData(data);
    m_VBO->Draw(PositionNormalUV(), 0, 3, false, 1, 3);
    EXPECT_EQ(TakeCalls(), Calls());
    VertexBufferData mapped;
    m_VBO->MapVertexBuffer(mapped);
    EXPECT_EQ(mapped.vertexCount, 0);
    EXPECT_EQ(mapped.channel[2], nullptr);
    EXPECT_EQ(Device().GetStats().drawCalls, 0);

    // An empty mesh is no error.
    m_VBO->UpdateVertexData(VertexBufferData());
    EXPECT_EQ(log.Count(), 1u);
}
