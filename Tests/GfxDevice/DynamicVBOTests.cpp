// Per-frame geometry: chunks of the device's dynamic buffer, their memory's life and how each
// kind of chunk draws.
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Tests/GfxDevice/Support/RecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/resource.h>

namespace
{
const uint32_t kPosition = 1u << kShaderChannelVertex;
const uint32_t kColor = 1u << kShaderChannelColor;
const uint32_t kUV = 1u << kShaderChannelTexCoord0;

Varnix::ChannelAssigns PositionOnly()
{
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    return channels;
}
}

class DynamicVBOTest : public RecordingDeviceTest
{
protected:
    DynamicGLESVBO& Chunks() { return static_cast<DynamicGLESVBO&>(Device().GetDynamicVBO()); }

    // A chunk of positions in the given mode, released at once; false when refused.
    bool Chunk(DynamicVBO::RenderMode mode, uint32_t vertices, uint32_t indices = 0)
    {
        void* vb = nullptr;
        void* ib = nullptr;
        if (!Chunks().GetChunk(kPosition, vertices, indices, mode, &vb, &ib))
            return false;
        Chunks().ReleaseChunk(vertices, indices);
        return true;
    }

    // The draw call a chunk made, and the triangles it counted.
    std::pair<std::string, int> Draw()
    {
        GfxDeviceStats& stats = Device().GetStats();
        stats.ResetFrame();
        TakeCalls();
        Chunks().DrawChunk(PositionOnly());
        const Calls draws = m_GL.CallsOf({"glDrawArrays", "glDrawElements"});
        return {draws.empty() ? "" : draws.back().substr(0, draws.back().rfind(',')), stats.triangles};
    }
};

TEST_F(DynamicVBOTest, AChunkLaysItsChannelsOutInChannelOrderAndDrawsOnlyWhatItHas)
{
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(Chunks().GetChunk(kPosition | kColor | kUV, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vb, &ib));
    Chunks().ReleaseChunk(4, 6);
    EXPECT_EQ(Chunks().GetStride(), 24u);
    uint8_t* vertices = static_cast<uint8_t*>(vb);
    EXPECT_EQ(Chunks().GetChannelPointer(0), vertices);
    EXPECT_EQ(Chunks().GetChannelPointer(1), nullptr);
    EXPECT_EQ(Chunks().GetChannelPointer(2), vertices + 12);
    EXPECT_EQ(Chunks().GetChannelPointer(3), vertices + 16);
    m_GL.NamePointer(vb, 4 * 24, "vb");
    m_GL.NamePointer(ib, 12, "ib");
    TakeCalls();

    // The pass wants normals too: the chunk has none, so that array stays off.
    Varnix::ChannelAssigns channels = PositionOnly();
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    Chunks().DrawChunk(channels);
    EXPECT_EQ(TakeCalls(),
        Calls({"glEnableClientState(GL_VERTEX_ARRAY)", "glVertexPointer(3, GL_FLOAT, 24, vb+0)", "glEnableClientState(GL_COLOR_ARRAY)",
            "glColorPointer(4, GL_UNSIGNED_BYTE, 24, vb+12)", "glDisableClientState(GL_NORMAL_ARRAY)", "glClientActiveTexture(GL_TEXTURE0)",
            "glEnableClientState(GL_TEXTURE_COORD_ARRAY)", "glTexCoordPointer(2, GL_FLOAT, 24, vb+16)", "glClientActiveTexture(GL_TEXTURE1)",
            "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, ib+0)"}));
    // One chunk can be drawn again with another pass.
    Chunks().DrawChunk(PositionOnly());
    EXPECT_EQ(Device().GetStats().drawCalls, 2);
    EXPECT_EQ(Device().GetStats().vertices, 8);
}

TEST_F(DynamicVBOTest, ChunkMemoryLivesUntilTheFrameIsPresentedAndIsThenKeptForTheNextFrames)
{
    void* firstVertices = nullptr;
    void* firstIndices = nullptr;
    ASSERT_TRUE(Chunks().GetChunk(kPosition, 3, 3, DynamicVBO::kDrawIndexedTriangles, &firstVertices, &firstIndices));
    Chunks().ReleaseChunk(3, 3);
    EXPECT_EQ(Chunks().GetFrameBlockCount(), 0u);

    // No indices asked for: the old index memory stays and the out pointer is not written.
    void* vertices = nullptr;
    void* indices = &vertices;
    ASSERT_TRUE(Chunks().GetChunk(kPosition, 3, 0, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_EQ(indices, &vertices);
    EXPECT_NE(vertices, firstVertices);
    // The first chunk's vertices wait for the present; its indices are still in use.
    EXPECT_EQ(Chunks().GetFrameBlockCount(), 1u);
    static_cast<uint16_t*>(firstIndices)[0] = 2;
    Chunks().ReleaseChunk(3, 3);
    m_GL.NamePointer(firstIndices, 6, "first");
    Chunks().DrawChunk(PositionOnly());
    EXPECT_EQ(m_GL.CallsOf({"glDrawElements"}), Calls({"glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, first+0)"}));
    EXPECT_EQ(m_GL.LastDrawnIndices()[0], 2);

    ASSERT_TRUE(Chunks().GetChunk(kPosition, 3, 3, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_EQ(Chunks().GetFrameBlockCount(), 3u);
    Chunks().ReleaseChunk(3, 3);
    const std::set<void*> held = {vertices, indices};
    // Presented, the frame's blocks are kept to be handed out again; the current chunk's stay.
    Device().PresentFrame();
    EXPECT_EQ(Chunks().GetFrameBlockCount(), 0u);
    EXPECT_EQ(Chunks().GetFreeBlockCount(), 3u);
    EXPECT_EQ(Device().GetDeferredFreeCount(), 0u);
    std::set<void*> taken;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Chunks().GetChunk(kPosition, 3, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
        Chunks().ReleaseChunk(3, 0);
        EXPECT_EQ(held.count(vertices), 0u) << "a block still drawn from is never handed out";
        taken.insert(vertices);
    }
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken.count(firstVertices) + taken.count(firstIndices), 2u) << "the first frame's blocks come back";
}

// Every chunk of a frame keeps what was written into it until the frame is presented, however
// the chunks' sizes grow and shrink from frame to frame; the blocks kept never outnumber the
// chunks of the busiest frame.
TEST_F(DynamicVBOTest, AFramesChunksNeverShareMemoryWhateverTheirSizes)
{
    const uint32_t framesOfSizes[][5] = {{4, 40, 400, 4, 8}, {4000, 4, 40, 400, 40}, {8, 8, 8, 8, 8}, {40000, 400, 4000, 4, 400}};
    for (const auto& sizes : framesOfSizes)
    {
        std::vector<std::pair<uint8_t*, uint32_t>> chunks;
        for (uint32_t vertices : sizes)
        {
            void* vb = nullptr;
            void* ib = nullptr;
            ASSERT_TRUE(Chunks().GetChunk(kPosition, vertices, 0, DynamicVBO::kDrawTriangleStrip, &vb, &ib));
            std::memset(vb, int(chunks.size() + 1), size_t(vertices) * 12);
            Chunks().ReleaseChunk(vertices, 0);
            chunks.push_back({static_cast<uint8_t*>(vb), vertices});
        }
        for (size_t c = 0; c < chunks.size(); ++c)
        {
            const std::vector<uint8_t> expected(size_t(chunks[c].second) * 12, uint8_t(c + 1));
            EXPECT_EQ(std::memcmp(chunks[c].first, expected.data(), expected.size()), 0) << "chunk " << c;
        }
        Device().PresentFrame();
        // The frame's five chunks and the last of the frame before, which stayed current until
        // this frame's first chunk; the last of this frame is current now.
        EXPECT_LE(Chunks().GetFreeBlockCount(), 5u);
    }
}

// Many frames of chunks of sizes across the blocks' sizes, vertices with and without indices, in
// an order drawn from a fixed seed: each chunk is filled with a pattern of its own as it is handed
// out, and when the frame is presented every chunk of it must still hold its pattern and no two
// may overlap. A block handed out twice in a frame, or handed out again before the frame is
// presented, breaks an earlier chunk's pattern. However the sizes change, the blocks kept stay
// those of the busiest frame.
TEST_F(DynamicVBOTest, NoChunkMemoryIsHandedOutAgainBeforeItsFrameIsPresented)
{
    struct Held
    {
        uint8_t* memory;
        size_t bytes;
        uint8_t pattern;
    };
    const uint32_t vertexCounts[] = {0, 1, 3, 21, 22, 43, 100, 341, 1000, 5461, 20000};
    const uint32_t indexCounts[] = {0, 0, 3, 127, 128, 129, 3000, 40000};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    size_t mostBlocksInAFrame = 0;
    uint8_t pattern = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        SCOPED_TRACE(frame);
        std::vector<Held> held;
        const uint32_t chunks = 1 + next(frame % 10 == 9 ? 200 : 30);
        for (uint32_t c = 0; c < chunks; ++c)
        {
            const uint32_t vertices = vertexCounts[next(sizeof(vertexCounts) / sizeof(vertexCounts[0]))];
            const uint32_t indices = indexCounts[next(sizeof(indexCounts) / sizeof(indexCounts[0]))];
            void* vb = nullptr;
            void* ib = nullptr;
            ASSERT_TRUE(Chunks().GetChunk(kPosition | kColor, vertices, indices, DynamicVBO::kDrawIndexedTriangles, &vb, &ib));
            pattern = uint8_t(pattern % 250 + 1);
            held.push_back({static_cast<uint8_t*>(vb), size_t(vertices != 0 ? vertices : 8) * 16, pattern});
            std::memset(vb, pattern, held.back().bytes);
            if (indices != 0)
            {
                pattern = uint8_t(pattern % 250 + 1);
                held.push_back({static_cast<uint8_t*>(ib), size_t(indices) * 2, pattern});
                std::memset(ib, pattern, held.back().bytes);
            }
            Chunks().ReleaseChunk(vertices, indices);
        }
        for (size_t i = 0; i < held.size(); ++i)
        {
            const std::vector<uint8_t> expected(held[i].bytes, held[i].pattern);
            EXPECT_EQ(std::memcmp(held[i].memory, expected.data(), expected.size()), 0) << "chunk memory " << i << " overwritten";
            for (size_t j = 0; j < i; ++j)
            {
                EXPECT_TRUE(held[i].memory + held[i].bytes <= held[j].memory || held[j].memory + held[j].bytes <= held[i].memory)
                    << "chunk memory " << i << " and " << j << " overlap";
            }
        }
        mostBlocksInAFrame = std::max(mostBlocksInAFrame, held.size());
        Device().PresentFrame();
        // The current chunk's vertex and index blocks are held besides the free ones.
        EXPECT_LE(Chunks().GetFreeBlockCount(), mostBlocksInAFrame + 2);
        if (HasFailure())
            return;
    }
}

TEST_F(DynamicVBOTest, NoVerticesAskedForReservesEight)
{
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(Chunks().GetChunk(kPosition, 0, 0, DynamicVBO::kDrawTriangleStrip, &vb, &ib));
    Chunks().ReleaseChunk(8, 0);
    EXPECT_EQ(Draw().first, "glDrawArrays(GL_TRIANGLE_STRIP, 0");

    LogCapture log;
    ASSERT_TRUE(Chunks().GetChunk(kPosition, 0, 0, DynamicVBO::kDrawTriangleStrip, &vb, &ib));
    Chunks().ReleaseChunk(9, 0);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(Draw().first, "");
}

TEST_F(DynamicVBOTest, EachKindOfChunkDrawsAndCountsItsTriangles)
{
    const struct
    {
        const char* what;
        DynamicVBO::RenderMode mode;
        uint32_t vertices;
        uint32_t indices;
        const char* draw;
        int triangles;
    } cases[] = {
        {"strip of 5", DynamicVBO::kDrawTriangleStrip, 5, 0, "glDrawArrays(GL_TRIANGLE_STRIP, 0", 3},
        {"strip of 3", DynamicVBO::kDrawTriangleStrip, 3, 0, "glDrawArrays(GL_TRIANGLE_STRIP, 0", 1},
        // Too short for a triangle: none counted.
        {"strip of 2", DynamicVBO::kDrawTriangleStrip, 2, 0, "glDrawArrays(GL_TRIANGLE_STRIP, 0", 0},
        {"one quad", DynamicVBO::kDrawQuads, 4, 0, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT", 2},
        {"two quads", DynamicVBO::kDrawQuads, 8, 0, "glDrawElements(GL_TRIANGLES, 12, GL_UNSIGNED_SHORT", 4},
        // Whole quads only: the two extra vertices make no triangle that reads past the chunk.
        {"a quad and a half", DynamicVBO::kDrawQuads, 6, 0, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT", 2},
        {"triangles", DynamicVBO::kDrawIndexedTriangles, 4, 6, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT", 2},
        {"a stray index", DynamicVBO::kDrawIndexedTriangles, 4, 7, "glDrawElements(GL_TRIANGLES, 7, GL_UNSIGNED_SHORT", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Chunk(c.mode, c.vertices, c.indices));
        const std::pair<std::string, int> drawn = Draw();
        EXPECT_EQ(drawn.first, c.draw);
        EXPECT_EQ(drawn.second, c.triangles);
        EXPECT_EQ(Device().GetStats().vertices, int32_t(c.vertices));
    }
}

TEST_F(DynamicVBOTest, QuadsShareOneIndexBufferOfSixteenThousandQuads)
{
    ASSERT_TRUE(Chunk(DynamicVBO::kDrawQuads, 8));
    Draw();
    EXPECT_EQ(m_GL.LastDrawnIndices(), std::vector<uint16_t>({1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    const uint16_t* shared = Chunks().GetQuadIndices();
    ASSERT_NE(shared, nullptr);
    const uint16_t* last = shared + (DynamicGLESVBO::kMaxQuads - 1) * 6;
    EXPECT_EQ(std::vector<uint16_t>(last, last + 6), std::vector<uint16_t>({65517, 65518, 65516, 65518, 65519, 65516}));

    // As many quad vertices as the indices reach, and not one more.
    ASSERT_TRUE(Chunk(DynamicVBO::kDrawQuads, 65520));
    EXPECT_EQ(Draw().first, "glDrawElements(GL_TRIANGLES, 98280, GL_UNSIGNED_SHORT");
    EXPECT_EQ(Chunks().GetQuadIndices(), shared);
    LogCapture log;
    EXPECT_FALSE(Chunk(DynamicVBO::kDrawQuads, 65521));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("65521"), std::string::npos);
    EXPECT_EQ(Draw().first, "");
}

TEST_F(DynamicVBOTest, ChunksThatCannotDrawDrawNothing)
{
    const struct
    {
        const char* what;
        DynamicVBO::RenderMode mode;
        uint32_t reserveVertices, reserveIndices, vertices, indices;
        bool logged;
    } cases[] = {
        {"no vertices", DynamicVBO::kDrawIndexedTriangles, 4, 6, 0, 6, false},
        {"triangles without indices", DynamicVBO::kDrawIndexedTriangles, 4, 6, 4, 0, false},
        {"more vertices than reserved", DynamicVBO::kDrawQuads, 4, 0, 8, 0, true},
        {"more indices than reserved", DynamicVBO::kDrawIndexedTriangles, 4, 6, 4, 9, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        void* vb = nullptr;
        void* ib = nullptr;
        ASSERT_TRUE(Chunks().GetChunk(kPosition, c.reserveVertices, c.reserveIndices, c.mode, &vb, &ib));
        LogCapture log;
        Chunks().ReleaseChunk(c.vertices, c.indices);
        EXPECT_EQ(log.Count(), c.logged ? 1u : 0u);
        EXPECT_EQ(Draw(), std::make_pair(std::string(), 0));
        EXPECT_EQ(m_GL.Count(), 0u);
    }

    // A chunk being written, a release with no chunk handed out and an unknown mode draw nothing.
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(Chunks().GetChunk(kPosition, 3, 0, DynamicVBO::kDrawTriangleStrip, &vb, &ib));
    EXPECT_EQ(Draw().first, "");
    Chunks().ReleaseChunk(3, 0);
    LogCapture log;
    Chunks().ReleaseChunk(3, 0);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(Draw().first, "");
    EXPECT_FALSE(Chunks().GetChunk(kPosition, 3, 0, DynamicVBO::RenderMode(3), &vb, &ib));
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(Draw().first, "");
}

TEST_F(DynamicVBOTest, AChunkWhoseMemoryCannotBeHadFailsWithoutKeepingTheFreedBlock)
{
#if HALVO_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer stops the process on an allocation this large";
#else
    void* vb = nullptr;
    void* ib = nullptr;
    ASSERT_TRUE(Chunks().GetChunk(kPosition, 3, 0, DynamicVBO::kDrawTriangleStrip, &vb, &ib));
    Chunks().ReleaseChunk(3, 0);
    // Sixty bytes a vertex for four billion vertices: no allocator hands that out.
    EXPECT_FALSE(Chunks().GetChunk(0x3F, 0xFFFFFFFFu, 0, DynamicVBO::kDrawTriangleStrip, &vb, &ib));
    EXPECT_EQ(Chunks().GetFrameBlockCount(), 1u);
    EXPECT_EQ(Draw().first, "");
    // The block already waiting for the present is not handed over a second time.
    void* first = vb;
    ASSERT_TRUE(Chunks().GetChunk(kPosition, 3, 0, DynamicVBO::kDrawTriangleStrip, &vb, &ib));
    EXPECT_NE(vb, first);
    EXPECT_EQ(Chunks().GetFrameBlockCount(), 1u);
    Chunks().ReleaseChunk(3, 0);
    EXPECT_EQ(Draw().first, "glDrawArrays(GL_TRIANGLE_STRIP, 0");
#endif
}

TEST_F(DynamicVBOTest, AChunkWhoseIndexMemoryCannotBeHadFails)
{
#if HALVO_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer cannot run under a limit on the address space";
#else
    // In a child whose address space is limited to 4 GB, 8 GB of indices cannot be had.
    auto chunkBeyondTheLimit = [this]() -> int {
        const rlim_t limit = rlim_t(4) << 30;
        const rlimit bounded = {limit, limit};
        setrlimit(RLIMIT_AS, &bounded);
        void* vb = nullptr;
        void* ib = nullptr;
        if (Chunks().GetChunk(kPosition, 3, 0xFFFFFFFFu, DynamicVBO::kDrawIndexedTriangles, &vb, &ib))
            return 1;
        TakeCalls();
        Chunks().DrawChunk(PositionOnly());
        return m_GL.CountOf("glDrawElements") != 0 ? 2 : ib != nullptr ? 3 : 0;
    };
    EXPECT_EXIT(std::exit(chunkBeyondTheLimit()), testing::ExitedWithCode(0), "");
#endif
}
