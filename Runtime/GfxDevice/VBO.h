#pragma once
// Vertex buffers as the rest of the engine sees them: the per-channel description of a mesh's
// vertices, the buffer a mesh owns, and the device-wide buffer per-frame geometry is written
// into chunk by chunk.
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <cstddef>
#include <cstdint>

// Bytes of one element of each channel: position, normal, colour, uv, uv1, tangent.
extern const int kChannelVertexSize[kShaderChannelCount];

// One mesh's vertex channels as separate (or already interleaved) arrays.
struct VertexBufferData
{
    // Null where the mesh has no such channel.
    void* channel[kShaderChannelCount];
    // 0 means tightly packed: the channel's element size.
    int16_t channelStrides[kShaderChannelCount];
    // 16-bit indices are what the device draws.
    void* indices;
    int indexSize;
    int vertexCount;
    int indexCount;

    VertexBufferData();
};

// The buffer a mesh owns, made by GfxDevice::CreateVBO and destroyed by GfxDevice::DeleteVBO.
class VBO
{
public:
    virtual ~VBO() {}

    // Takes the channels (and the index fields) over into the buffer's own memory.
    virtual void UpdateVertexData(const VertexBufferData& buffer) = 0;
    // Takes only the index pointer, size and count; the indices stay in the caller's memory,
    // which must outlive the draws.
    virtual void UpdateIndexData(const VertexBufferData& buffer) = 0;
    // Draws indexCount indices from the byte offset firstIndexByte, as a strip or as triangles.
    // The triangle and vertex counts only feed the statistics; skipMask lists vertex inputs (bits
    // by VertexComponent) to leave disabled.
    virtual void Draw(const Varnix::ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool strip,
        uint32_t triangleCount, uint32_t vertexCount, uint32_t skipMask = 0) = 0;
    // Hands out the current description (pointers into the buffer's own memory) so that the
    // caller can overwrite vertices in place.
    virtual bool MapVertexBuffer(VertexBufferData& buffer) = 0;
    virtual void UnmapVertexBuffer() = 0;
    virtual bool IsVertexBufferLost() const = 0;

    static int GetChannelByteSize(int channel) { return kChannelVertexSize[channel]; }
};

// The device-wide buffer per-frame geometry (particles, lines, GUI) is written into. A chunk's
// memory stays valid until the frame has been presented, so one chunk may be drawn several times
// with different passes.
class DynamicVBO
{
public:
    enum RenderMode
    {
        kDrawIndexedTriangles = 0,
        kDrawTriangleStrip,
        // Four vertices a quad, no indices.
        kDrawQuads,
    };

    virtual ~DynamicVBO() {}

    // Reserves memory for up to maxVertices vertices of the channels in channelMask, interleaved
    // in channel order, and for maxIndices 16-bit indices (indexed triangles only). With
    // maxIndices 0 the previous index memory stays and *ibOut is not written. False when the
    // memory cannot be had: then nothing may be written or released.
    virtual bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** vbOut,
        void** ibOut) = 0;
    // Says how much of the chunk was written; it can then be drawn.
    virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
    virtual void DrawChunk(const Varnix::ChannelAssigns& channels) = 0;

protected:
    uint32_t m_LastChunkShaderChannelMask = 0;
    uint32_t m_LastChunkStride = 0;
    uint32_t m_LastChunkVertices = 0;
    uint32_t m_LastChunkIndices = 0;
    bool m_LendsChunk = false;
};

// Bytes the present channels of the buffer take, tightly packed.
int CalculateVertexBufferSize(const VertexBufferData& buffer);
// True when the present channels form one of the layouts the interleaving routines copy.
bool IsSupportedVertexLayout(const VertexBufferData& buffer);
// Interleaves the present channels into destination and returns the common stride; 0, with
// nothing copied, for a layout IsSupportedVertexLayout refuses.
int CopyVertexDataIntoStridedBuffer(const VertexBufferData& buffer, uint8_t* destination);
