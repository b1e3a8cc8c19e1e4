#pragma once
// The vertex buffers of the OpenGL ES device, kept in client memory: GL reads the arrays straight
// from it at each draw.
#include "Runtime/GfxDevice/VBO.h"

#include <vector>

class GfxDevice;

// Binds the client arrays of a draw: the inputs the pass binds (less the skip mask) from the
// channel arrays, then positions or normals as the coordinates of units whose texture generation
// wants them. An input whose channel has no array is left disabled.
void SetupVertexInput(GfxDevice& device, const Varnix::ChannelAssigns& channels, void* const* pointers, const int16_t* strides,
    uint32_t skipMask);

// A mesh's own buffer: its channels interleaved, tangents left out.
class GLESVBO : public VBO
{
public:
    explicit GLESVBO(GfxDevice& device);
    ~GLESVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const VertexBufferData& buffer) override;
    void Draw(const Varnix::ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool strip, uint32_t triangleCount,
        uint32_t vertexCount, uint32_t skipMask = 0) override;
    bool MapVertexBuffer(VertexBufferData& buffer) override;
    void UnmapVertexBuffer() override { m_Mapped = false; }
    bool IsVertexBufferLost() const override { return false; }

    bool IsMapped() const { return m_Mapped; }
    const VertexBufferData& GetData() const { return m_Data; }

private:
    void Empty();

    GfxDevice& m_Device;
    bool m_Mapped;
    VertexBufferData m_Data;
    uint8_t* m_Memory;
    int m_MemorySize;
};

// The device's shared buffer for per-frame geometry. Its chunks' memory is kept from frame to
// frame: a chunk's blocks may be read by every draw until the frame is presented, and are handed
// out again only after that. Blocks are powers of two in size and the free ones are kept by size,
// so that a chunk finds its block in constant time however many chunks the last frame drew.
class DynamicGLESVBO : public DynamicVBO
{
public:
    enum
    {
        // Quads one 16-bit index buffer can address: 16,380 of them, 65,520 vertices.
        kMaxQuads = 16380,
        kMaxQuadVertices = kMaxQuads * 4
    };

    explicit DynamicGLESVBO(GfxDevice& device);
    ~DynamicGLESVBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** vbOut, void** ibOut) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const Varnix::ChannelAssigns& channels) override;

    // The frame has been presented: the blocks its chunks were handed are free to hand out again.
    void FramePresented();

    uint32_t GetChannelMask() const { return m_LastChunkShaderChannelMask; }
    uint32_t GetStride() const { return m_LastChunkStride; }
    void* GetChannelPointer(int channel) const { return m_Channels[channel]; }
    const uint16_t* GetQuadIndices() const { return m_QuadIndices; }
    // Blocks of this frame's earlier chunks, which its draws may still read, and blocks kept free.
    size_t GetFrameBlockCount() const { return m_FrameBlocks.size(); }
    size_t GetFreeBlockCount() const { return m_FreeBlockCount; }

private:
    enum
    {
        // Blocks of 2^kSmallestBlockSize bytes and up, one free list for each power of two.
        kSmallestBlockSize = 8,
        kBlockSizes = 64
    };

    struct Block
    {
        uint8_t* memory = nullptr;
        // The block holds 2^sizeLog2 bytes.
        int sizeLog2 = 0;
    };

    // Gives up the chunk being handed out: it will not draw.
    bool FailChunk();
    // The current block leaves the chunk for the frame's list; a free block of at least the size
    // (the smallest such) takes its place, or a new one grown from the largest free block that is
    // too small. False, with the current block given up, when no memory can be had.
    bool TakeBlock(Block& current, size_t size);
    void PushFree(const Block& block);
    Block PopFree(int sizeLog2);

    GfxDevice& m_Device;
    void* m_Channels[kShaderChannelCount];
    int16_t m_Strides[kShaderChannelCount];
    uint16_t* m_QuadIndices;
    Block m_VertexBlock;
    Block m_IndexBlock;
    std::vector<Block> m_FrameBlocks;
    // The free blocks of each size, and a bit for each size that has one.
    std::vector<uint8_t*> m_FreeBlocks[kBlockSizes];
    uint64_t m_FreeSizes;
    size_t m_FreeBlockCount;
    uint32_t m_ReservedVertices;
    uint32_t m_ReservedIndices;
    RenderMode m_Mode;
};
