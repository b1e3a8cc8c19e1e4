/*
 * Draws indexed, strip and quad geometry through the fixed-function vertex arrays of OpenGL ES,
 * reading vertices from memory the buffers here allocate. One kind of buffer keeps an interleaved
 * copy of a mesh until it is updated; the other lends out chunks for geometry that changes often.
 * Both describe their memory as one pointer and one stride per channel, which SetupVertexInput
 * turns into GL array state just before the draw, and both report the time of the draw to the
 * device's statistics. Dynamic geometry goes through GetChunk, writing, ReleaseChunk and DrawChunk
 * in that order, and FramePresented then makes the frame's outgrown blocks available again.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Time.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// GL component count and type of each channel.
const GLint kChannelSizes[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
// Both tables are indexed by source channel, so their order must match the shader channel enum.
// The third channel holds four unsigned bytes; the others are floats.
const GLenum kChannelTypes[kShaderChannelCount] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT, GL_FLOAT, GL_FLOAT};

// A stride of 0 stands for a channel packed on its own, where the distance between elements is the
// element size.
int ChannelStride(const int16_t* strides, int channel)
{
    return strides[channel] != 0 ? strides[channel] : VBO::GetChannelByteSize(channel);
}

// Size of one interleaved vertex holding the channels in the mask. If positions take 12 bytes and
// colors 4, a mask with those two gives 16; an empty mask gives 0.
uint32_t ChannelMaskStride(uint32_t mask)
{
    uint32_t stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (mask & (1u << channel))
            stride += VBO::GetChannelByteSize(channel);
    }
    return stride;
}
}

// Pointers and strides are indexed by source channel, while skipMask has one bit per target
// component. The vertex, color, normal and first two coordinate inputs are each either pointed at
// data or switched off, so an array enabled by an earlier draw is not read by this one. GL keeps
// the pointers and reads through them at the draw, so the memory must stay valid until then.
void SetupVertexInput(GfxDevice& device, const Varnix::ChannelAssigns& channels, void* const* pointers, const int16_t* strides, uint32_t skipMask)
{
    const uint32_t bound = channels.GetTargetMap() & ~skipMask;
    // The position and normal inputs as bound, for the coordinate generation below.
    int positionSource = -1, normalSource = -1;
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        const int source = channels.GetSourceForTarget(VertexComponent(target));
        const bool wanted = (bound & (1u << target)) != 0;
        // The test for a negative source must come before the lookup, which would otherwise index
        // the array with it.
        const bool on = wanted && source >= 0 && pointers[source] != nullptr;
        const int stride = on ? ChannelStride(strides, source) : 0;
        switch (target)
        {
        case kVertexCompVertex:
            if (on)
            {
                gGL.EnableClientState(GL_VERTEX_ARRAY);
                gGL.VertexPointer(kChannelSizes[source], kChannelTypes[source], stride, pointers[source]);
                positionSource = source;
            }
            else
                gGL.DisableClientState(GL_VERTEX_ARRAY);
            break;
        case kVertexCompColor:
            if (on)
            {
                gGL.EnableClientState(GL_COLOR_ARRAY);
                gGL.ColorPointer(kChannelSizes[source], kChannelTypes[source], stride, pointers[source]);
            }
            else
                gGL.DisableClientState(GL_COLOR_ARRAY);
            break;
        case kVertexCompNormal:
            if (on)
            {
                gGL.EnableClientState(GL_NORMAL_ARRAY);
                // No component count is passed, because GL normals have three components.
                gGL.NormalPointer(kChannelTypes[source], stride, pointers[source]);
                normalSource = source;
            }
            else
                gGL.DisableClientState(GL_NORMAL_ARRAY);
            break;
        case kVertexCompTexCoord0:
        case kVertexCompTexCoord1:
            // Selects the unit that the coordinate array calls below act on. The subtraction
            // relies on the two coordinate components being consecutive in the enum.
            gGL.ClientActiveTexture(GL_TEXTURE0 + (target - kVertexCompTexCoord0));
            if (on)
            {
                gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
                gGL.TexCoordPointer(kChannelSizes[source], kChannelTypes[source], stride, pointers[source]);
            }
            else
                gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            break;
        default:
            if (wanted)
                printf_console("Unsupported vertex component\n");
            break;
        }
    }

    // Coordinate generation: positions or normals become the unit's coordinates, whatever the
    // pass bound to the unit.
    const int units = std::min<int>(gGraphicsCaps.maxTexUnits, kMaxSupportedTextureUnits);
    // Normals come second, so they replace the positions on a unit that asks for both.
    const int sources[2] = {positionSource, normalSource};
    for (int which = 0; which < 2; ++which)
    {
        const int source = sources[which];
        if (source < 0)
            continue;
        for (int unit = 0; unit < units; ++unit)
        {
            // A unit that is off reads no coordinates. Feeding it anyway would make the draw's
            // vertex layout depend on what an earlier pass left on the unit, and the GL driver
            // builds its code for each layout it meets.
            const bool needed = which == 0 ? device.IsPositionRequiredForTexGen(unit) : device.IsNormalRequiredForTexGen(unit);
            if (!needed || !device.GetState().textures[unit].enabled)
                continue;
            gGL.ClientActiveTexture(GL_TEXTURE0 + unit);
            gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            gGL.TexCoordPointer(3, kChannelTypes[source], ChannelStride(strides, source), pointers[source]);
        }
    }
}

// ---- GLESVBO

GLESVBO::GLESVBO(GfxDevice& device)
    : m_Device(device)
    , m_Mapped(false)
    , m_Memory(nullptr)
    , m_MemorySize(0)
{
}

GLESVBO::~GLESVBO()
{
    // The index array is not freed here, as this class keeps just a pointer to it.
    std::free(m_Memory);
}

// Resets the whole description, index fields included, so indices set earlier have to be supplied
// again.
void GLESVBO::Empty()
{
    std::free(m_Memory);
    m_Memory = nullptr;
    m_MemorySize = 0;
    m_Data = VertexBufferData();
}

// Copies the caller's separate channel arrays into one interleaved block and points m_Data at that
// copy, so the vertex arrays are not needed after the call. The index pointer is taken over from
// the buffer as it is.
void GLESVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    // This device never draws with tangents.
    VertexBufferData data = buffer;
    // Cleared before the layout check and the size calculation, so that neither counts tangents.
    data.channel[kShaderChannelTangent] = nullptr;
    data.channelStrides[kShaderChannelTangent] = 0;

    bool anyChannel = false;
    for (void* channel : data.channel)
        anyChannel = anyChannel || channel != nullptr;
    if (anyChannel && !IsSupportedVertexLayout(data))
    {
        ErrorString("A vertex buffer was given a combination of vertex channels it cannot interleave; it will not draw");
        Empty();
        return;
    }

    const int size = CalculateVertexBufferSize(data);
    // A block of the right size is reused, so repeated updates of one mesh do not allocate. A
    // change of size frees the old block, and pointers handed out by MapVertexBuffer go stale with
    // it.
    if (size != m_MemorySize)
    {
        std::free(m_Memory);
        m_Memory = size > 0 ? static_cast<uint8_t*>(std::malloc(size_t(size))) : nullptr;
        m_MemorySize = m_Memory != nullptr ? size : 0;
        if (size > 0 && m_Memory == nullptr)
        {
            ErrorString("Out of memory for a vertex buffer; it will not draw");
            Empty();
            return;
        }
    }

    m_Data = data;
    const int stride = anyChannel ? CopyVertexDataIntoStridedBuffer(data, m_Memory) : 0;
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (data.channel[channel] != nullptr && m_Memory != nullptr)
        {
            // Channels follow one another inside each vertex and share one stride. With 12-byte
            // positions and 12-byte normals, the normals start at byte 12 and both advance by 24.
            // The offsets must match the order in which the copy above laid the channels out.
            m_Data.channel[channel] = m_Memory + offset;
            m_Data.channelStrides[channel] = int16_t(stride);
            offset += kChannelVertexSize[channel];
        }
        else
        {
            m_Data.channel[channel] = nullptr;
            m_Data.channelStrides[channel] = 0;
        }
    }
}

// Keeps the pointer and does not copy the indices, so the caller's array must outlive the draws
// that use it.
void GLESVBO::UpdateIndexData(const VertexBufferData& buffer)
{
    m_Data.indices = buffer.indices;
    m_Data.indexSize = buffer.indexSize;
    m_Data.indexCount = buffer.indexCount;
}

// The start is given in bytes and the length in indices: to begin at the seventh 16-bit index,
// firstIndexByte is 12. The triangle and vertex counts go to the statistics and do not affect what
// is drawn.
void GLESVBO::Draw(const Varnix::ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool strip, uint32_t triangleCount,
    uint32_t vertexCount, uint32_t skipMask)
{
    // Without indices or positions there is nothing to draw.
    if (m_Data.indices == nullptr || m_Data.channel[kShaderChannelVertex] == nullptr)
        return;
    SetupVertexInput(m_Device, channels, m_Data.channel, m_Data.channelStrides, skipMask);
    m_Device.BeforeDrawCall();
    const uint64_t start = GetHostTicks();
    gGL.DrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT,
        static_cast<const uint8_t*>(m_Data.indices) + firstIndexByte);
    const uint64_t end = GetHostTicks();
    // The ticks are unsigned, so subtracting a later start from an earlier end would wrap to a
    // huge time; such a draw counts as 0.
    m_Device.GetStats().AddDrawCall(int32_t(triangleCount), int32_t(vertexCount), end > start ? end - start : 0);
    CheckGLESErrors("glDrawElements");
}

// Hands out pointers into the buffer's own memory, so vertices written through them are what the
// next Draw reads.
bool GLESVBO::MapVertexBuffer(VertexBufferData& buffer)
{
    m_Mapped = true;
    buffer = m_Data;
    return true;
}

// ---- DynamicGLESVBO

DynamicGLESVBO::DynamicGLESVBO(GfxDevice& device)
    : m_Device(device)
    , m_Channels{}
    , m_Strides{}
    , m_QuadIndices(nullptr)
    , m_FreeSizes(0)
    , m_FreeBlockCount(0)
    , m_ReservedVertices(0)
    , m_ReservedIndices(0)
    , m_Mode(kDrawIndexedTriangles)
{
}

// A block sits in one place at a time: current, waiting for the frame to end, or on a free list.
// That is why freeing all three groups releases each block once.
DynamicGLESVBO::~DynamicGLESVBO()
{
    std::free(m_VertexBlock.memory);
    std::free(m_IndexBlock.memory);
    for (const Block& block : m_FrameBlocks)
        std::free(block.memory);
    for (const std::vector<uint8_t*>& blocks : m_FreeBlocks)
    {
        for (uint8_t* memory : blocks)
            std::free(memory);
    }
    std::free(m_QuadIndices);
}

// Ends the loan and clears the channel mask, which makes DrawChunk return early. The result is
// false so that GetChunk can return it directly.
bool DynamicGLESVBO::FailChunk()
{
    m_LendsChunk = false;
    m_LastChunkShaderChannelMask = 0;
    return false;
}

// Bit n of m_FreeSizes is set exactly while list n has a block: freeing a block of 4096 bytes,
// size 12, sets bit 12. TakeBlock searches these bits instead of the lists.
void DynamicGLESVBO::PushFree(const Block& block)
{
    m_FreeBlocks[block.sizeLog2].push_back(block.memory);
    m_FreeSizes |= uint64_t(1) << block.sizeLog2;
    ++m_FreeBlockCount;
}

// The list for this size must not be empty; callers pick the size from a set bit of m_FreeSizes.
DynamicGLESVBO::Block DynamicGLESVBO::PopFree(int sizeLog2)
{
    std::vector<uint8_t*>& blocks = m_FreeBlocks[sizeLog2];
    Block block;
    block.memory = blocks.back();
    block.sizeLog2 = sizeLog2;
    blocks.pop_back();
    if (blocks.empty())
        m_FreeSizes &= ~(uint64_t(1) << sizeLog2);
    --m_FreeBlockCount;
    return block;
}

bool DynamicGLESVBO::TakeBlock(Block& current, size_t size)
{
    // Draws of this frame may still read the previous chunk: it is handed out again only once
    // the frame is presented.
    if (current.memory != nullptr)
        m_FrameBlocks.push_back(current);
    // Cleared before anything can fail. Otherwise the old block would be both current and in the
    // frame list, and be freed twice.
    current = Block();
    // Grown in powers of two, so that a chunk growing a little every frame finds its block big
    // enough most frames, and so that blocks of one size share a free list.
    const int sizeLog2 = size <= (size_t(1) << kSmallestBlockSize) ? int(kSmallestBlockSize) : 64 - __builtin_clzll(uint64_t(size) - 1);
    // The exponent rounds up: above the smallest size, 5000 bytes give 13, a block of 8192, while
    // exactly 4096 give 12 because the size minus one is what gets measured. An exponent of
    // kBlockSizes or more has no free list and is refused.
    if (sizeLog2 >= kBlockSizes)
        return false;
    const uint64_t fitting = m_FreeSizes & (~uint64_t(0) << sizeLog2);
    if (fitting != 0)
    {
        // The lowest set bit is the smallest block that fits. With sizes 10, 12 and 15 free and 11
        // needed, the mask leaves 12 and 15, and 12 is taken.
        current = PopFree(__builtin_ctzll(fitting));
        return true;
    }
    uint8_t* memory = static_cast<uint8_t*>(std::malloc(size_t(1) << sizeLog2));
    if (memory == nullptr)
        return false;
    // The largest free block this chunk outgrew goes, so that the blocks kept never outnumber
    // the chunks of the busiest frame.
    const uint64_t tooSmall = m_FreeSizes & ((uint64_t(1) << sizeLog2) - 1);
    // The highest set bit is the largest block that is too small: with 10 and 12 free and 13
    // needed, a block of size 12 goes. This waits until the allocation has succeeded, so a failure
    // leaves the free lists as they were.
    if (tooSmall != 0)
        std::free(PopFree(63 - __builtin_clzll(tooSmall)).memory);
    current.memory = memory;
    current.sizeLog2 = sizeLog2;
    return true;
}

// Call this once GL has finished reading the frame's vertices. The current vertex and index blocks
// are not in the list, so the last chunk stays intact and can still be drawn.
void DynamicGLESVBO::FramePresented()
{
    for (const Block& block : m_FrameBlocks)
        PushFree(block);
    m_FrameBlocks.clear();
}

// Lends memory for up to maxVertices and maxIndices, to be written and then given back through
// ReleaseChunk. Callers must go by the return value, since vbOut is already set when reserving the
// indices fails.
bool DynamicGLESVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** vbOut, void** ibOut)
{
    if (vbOut == nullptr || (maxIndices > 0 && ibOut == nullptr))
        return FailChunk();
    if (mode != kDrawIndexedTriangles && mode != kDrawTriangleStrip && mode != kDrawQuads)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Dynamic geometry asked for with an unknown render mode %d", int(mode));
        ErrorString(message);
        return FailChunk();
    }
    // One shared 16-bit index buffer serves every quad chunk.
    if (mode == kDrawQuads && maxVertices > kMaxQuadVertices)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Dynamic geometry of %u quad vertices refused: at most %d fit one draw", maxVertices, int(kMaxQuadVertices));
        ErrorString(message);
        return FailChunk();
    }

    m_LendsChunk = true;
    m_Mode = mode;
    // Bits beyond the known channels are dropped, so the stride and the offsets set in
    // ReleaseChunk cover the same channels.
    m_LastChunkShaderChannelMask = channelMask & ((1u << kShaderChannelCount) - 1);
    m_LastChunkStride = ChannelMaskStride(m_LastChunkShaderChannelMask);

    // A request for 0 vertices still reserves room for 8.
    const uint32_t vertices = maxVertices != 0 ? maxVertices : 8;
    const size_t bytes = size_t(m_LastChunkStride) * vertices;
    // Zeroed first, so that a failed reservation does not leave the previous chunk's count
    // standing.
    m_ReservedVertices = 0;
    if (!TakeBlock(m_VertexBlock, bytes != 0 ? bytes : 1))
        return FailChunk();
    m_ReservedVertices = vertices;
    *vbOut = m_VertexBlock.memory;
    if (maxIndices == 0)
        return true;

    m_ReservedIndices = 0;
    if (!TakeBlock(m_IndexBlock, size_t(maxIndices) * sizeof(uint16_t)))
        return FailChunk();
    m_ReservedIndices = maxIndices;
    *ibOut = m_IndexBlock.memory;
    return true;
}

// Checks the counts written against those reserved and works out where each channel starts. A
// channel mask of 0 afterwards marks a chunk that DrawChunk skips.
void DynamicGLESVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    if (!m_LendsChunk)
    {
        ErrorString("Dynamic geometry released without a chunk handed out; nothing will draw");
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    m_LendsChunk = false;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    // Index counts matter just for indexed triangles; strips and quads ignore them.
    if (actualVertices > m_ReservedVertices || (m_Mode == kDrawIndexedTriangles && actualIndices > m_ReservedIndices))
    {
        char message[160];
        std::snprintf(message, sizeof(message), "Dynamic geometry released with %u vertices and %u indices where %u and %u were reserved; it will not draw",
            actualVertices, actualIndices, m_ReservedVertices, m_ReservedIndices);
        ErrorString(message);
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // An empty chunk is a normal case and is dropped without an error.
    if (actualVertices == 0 || (m_Mode == kDrawIndexedTriangles && actualIndices == 0))
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    uint32_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (m_LastChunkShaderChannelMask & (1u << channel))
        {
            // The caller must have written its vertices in this layout: the requested channels in
            // ascending order, without gaps.
            m_Channels[channel] = m_VertexBlock.memory + offset;
            offset += uint32_t(VBO::GetChannelByteSize(channel));
        }
        else
            m_Channels[channel] = nullptr;
        m_Strides[channel] = int16_t(m_LastChunkStride);
    }
}

// Leaves the chunk as it is, so one release can be followed by several draws with different
// channel assignments, until the next GetChunk.
void DynamicGLESVBO::DrawChunk(const Varnix::ChannelAssigns& channels)
{
    // A chunk still being written has no arrays yet.
    if (m_LendsChunk || m_LastChunkShaderChannelMask == 0)
        return;
    // Inputs the chunk has no channel for stay off.
    SetupVertexInput(m_Device, channels, m_Channels, m_Strides, channels.GetTargetsFedBy(~m_LastChunkShaderChannelMask));
    m_Device.BeforeDrawCall();

    const uint32_t vertices = m_LastChunkVertices;
    int32_t triangles = 0;
    const uint64_t start = GetHostTicks();
    // No default is needed, as GetChunk refuses other modes before storing them.
    switch (m_Mode)
    {
    case kDrawTriangleStrip:
        gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(vertices));
        // Each vertex after the second adds a triangle, so 5 vertices make 3. The check keeps the
        // unsigned subtraction from wrapping below 2.
        triangles = vertices >= 3 ? int32_t(vertices - 2) : 0;
        break;
    case kDrawQuads:
    {
        // Built at the first quad draw and kept until destruction, since the pattern is the same
        // for each chunk.
        if (m_QuadIndices == nullptr)
        {
            m_QuadIndices = static_cast<uint16_t*>(std::malloc(size_t(kMaxQuads) * 6 * sizeof(uint16_t)));
            if (m_QuadIndices == nullptr)
            {
                ErrorString("Out of memory for the quad index buffer; quads will not draw");
                return;
            }
            for (uint32_t quad = 0; quad < kMaxQuads; ++quad)
            {
                // Quad 2 starts at vertex 8 and gets indices 9, 10, 8 and 10, 11, 8: two triangles
                // sharing the diagonal from 8 to 10, both wound the same way.
                const uint16_t v = uint16_t(quad * 4);
                uint16_t* out = m_QuadIndices + quad * 6;
                out[0] = uint16_t(v + 1);
                out[1] = uint16_t(v + 2);
                out[2] = v;
                out[3] = uint16_t(v + 2);
                out[4] = uint16_t(v + 3);
                out[5] = v;
            }
        }
        // Whole quads only: a partial one would index vertices that were never written.
        const uint32_t quads = vertices / 4;
        // Ten vertices give 2 quads, 12 indices and 4 triangles; the last two vertices are left
        // out.
        gGL.DrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_SHORT, m_QuadIndices);
        triangles = int32_t(quads * 2);
        break;
    }
    case kDrawIndexedTriangles:
        gGL.DrawElements(GL_TRIANGLES, GLsizei(m_LastChunkIndices), GL_UNSIGNED_SHORT, m_IndexBlock.memory);
        triangles = int32_t(m_LastChunkIndices / 3);
        break;
    }
    const uint64_t end = GetHostTicks();
    m_Device.GetStats().AddDrawCall(triangles, int32_t(vertices), end > start ? end - start : 0);
    CheckGLESErrors(m_Mode == kDrawTriangleStrip ? "glDrawArrays" : "glDrawElements");
}
