/*
 * Packs a mesh's separate vertex channels into one interleaved buffer. The channels that are
 * present are reduced to a list of element sizes, which FindLayout looks up in a table of copy
 * routines generated from one template. CopyVertexDataIntoStridedBuffer then gathers the matching
 * source pointers and strides and runs the routine found. The size list, the template arguments
 * and the gathered sources must all follow channel order, since they are paired by position alone.
 */
#include "Runtime/GfxDevice/VBO.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

// Colour is the only channel of 4 bytes, and CopyElement<4> relies on that to know what to swap;
// another 4-byte channel would have its bytes swapped too.
const int kChannelVertexSize[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

VertexBufferData::VertexBufferData()
    : channel{}
    , channelStrides{}
    , indices(nullptr)
    , indexSize(0)
    , vertexCount(0)
    , indexCount(0)
{
}

namespace
{
typedef void CopyFunc(const uint8_t* const* sources, const int* strides, uint8_t* destination, int count, bool swapColors);

template <int Size>
inline void CopyElement(uint8_t* to, const uint8_t* from, bool)
{
    std::memcpy(to, from, Size);
}

// Colours as bytes r, g, b, a; some platforms' vertex colours want b, g, r, a.
template <>
inline void CopyElement<4>(uint8_t* to, const uint8_t* from, bool swapColors)
{
    std::memcpy(to, from, 4);
    if (swapColors)
    {
        // Reads come from the source, so no temporary is needed; bytes 1 and 3 are already in
        // place from the copy above.
        to[0] = from[2];
        to[2] = from[0];
    }
}

// One routine per sequence of element sizes: the compiler unrolls each vertex into fixed-size
// copies.
template <int... Sizes>
void CopyToStridedFormat(const uint8_t* const* sources, const int* strides, uint8_t* destination, int count, bool swapColors)
{
    constexpr int kCount = int(sizeof...(Sizes));
    const uint8_t* from[kCount];
    for (int i = 0; i < kCount; ++i)
        from[i] = sources[i];
    for (int vertex = 0; vertex < count; ++vertex)
    {
        // The comma fold runs left to right, one step per size. The destination moves on by the
        // packed size and each source by its own stride, so sources may be interleaved themselves.
        // With <12, 4> vertex 1 starts at destination byte 16.
        int channel = 0;
        ((CopyElement<Sizes>(destination, from[channel], swapColors), destination += Sizes, from[channel] += strides[channel], ++channel), ...);
    }
}

struct VertexLayout
{
    int count;
    int sizes[kShaderChannelCount];
    CopyFunc* copy;
};

// Every channel sequence a mesh can hand over: positions first, then any of normals, colours, the
// two coordinate sets and tangents, in channel order.
const VertexLayout kLayouts[] = {
    {1, {12}, &CopyToStridedFormat<12>},
    {2, {12, 12}, &CopyToStridedFormat<12, 12>},
    {2, {12, 4}, &CopyToStridedFormat<12, 4>},
    {2, {12, 8}, &CopyToStridedFormat<12, 8>},
    {2, {12, 16}, &CopyToStridedFormat<12, 16>},
    {3, {12, 12, 4}, &CopyToStridedFormat<12, 12, 4>},
    {3, {12, 12, 8}, &CopyToStridedFormat<12, 12, 8>},
    {3, {12, 12, 16}, &CopyToStridedFormat<12, 12, 16>},
    {3, {12, 4, 8}, &CopyToStridedFormat<12, 4, 8>},
    {3, {12, 4, 16}, &CopyToStridedFormat<12, 4, 16>},
    {3, {12, 8, 8}, &CopyToStridedFormat<12, 8, 8>},
    {3, {12, 8, 16}, &CopyToStridedFormat<12, 8, 16>},
    {4, {12, 12, 4, 8}, &CopyToStridedFormat<12, 12, 4, 8>},
    {4, {12, 12, 4, 16}, &CopyToStridedFormat<12, 12, 4, 16>},
    {4, {12, 12, 8, 8}, &CopyToStridedFormat<12, 12, 8, 8>},
    {4, {12, 12, 8, 16}, &CopyToStridedFormat<12, 12, 8, 16>},
    {4, {12, 4, 8, 8}, &CopyToStridedFormat<12, 4, 8, 8>},
    {4, {12, 4, 8, 16}, &CopyToStridedFormat<12, 4, 8, 16>},
    {5, {12, 12, 4, 8, 8}, &CopyToStridedFormat<12, 12, 4, 8, 8>},
    {5, {12, 12, 4, 8, 16}, &CopyToStridedFormat<12, 12, 4, 8, 16>},
    {5, {12, 12, 8, 8, 16}, &CopyToStridedFormat<12, 12, 8, 8, 16>},
    {6, {12, 12, 4, 8, 8, 16}, &CopyToStridedFormat<12, 12, 4, 8, 8, 16>},
};

// Matches element sizes, not channel identities: a position with either coordinate set alone gives
// 12, 8 and finds the same routine. A buffer without channels matches nothing and gives null.
const VertexLayout* FindLayout(const VertexBufferData& buffer)
{
    int sizes[kShaderChannelCount];
    int count = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (buffer.channel[channel] != nullptr)
            sizes[count++] = kChannelVertexSize[channel];
    }
    for (const VertexLayout& layout : kLayouts)
    {
        // The count is compared first because only the first count entries of sizes are filled in.
        if (layout.count == count && std::memcmp(layout.sizes, sizes, count * sizeof(int)) == 0)
            return &layout;
    }
    return nullptr;
}
}

int CalculateVertexBufferSize(const VertexBufferData& buffer)
{
    if (buffer.vertexCount <= 0)
        return 0;
    int size = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        // Source strides play no part: 10 vertices with position and uv take 120 + 80 = 200 bytes,
        // however far apart they lie in the source.
        if (buffer.channel[channel] != nullptr)
            size += kChannelVertexSize[channel] * buffer.vertexCount;
    }
    return size;
}

bool IsSupportedVertexLayout(const VertexBufferData& buffer)
{
    return FindLayout(buffer) != nullptr;
}

// The destination needs room for CalculateVertexBufferSize bytes. With a null destination or no
// vertices nothing is copied, but the stride is still returned, so a caller can ask for it
// beforehand.
int CopyVertexDataIntoStridedBuffer(const VertexBufferData& buffer, uint8_t* destination)
{
    const VertexLayout* layout = FindLayout(buffer);
    if (layout == nullptr)
        return 0;
    const uint8_t* sources[kShaderChannelCount];
    int strides[kShaderChannelCount];
    int present = 0;
    int stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (buffer.channel[channel] == nullptr)
            continue;
        // Absent channels leave no gap, so entry i here belongs to the i-th size of the layout.
        sources[present] = static_cast<const uint8_t*>(buffer.channel[channel]);
        strides[present] = buffer.channelStrides[channel] != 0 ? buffer.channelStrides[channel] : kChannelVertexSize[channel];
        stride += kChannelVertexSize[channel];
        ++present;
    }
    if (destination != nullptr && buffer.vertexCount > 0)
        layout->copy(sources, strides, destination, buffer.vertexCount, gGraphicsCaps.needsSwappedVertexColors);
    return stride;
}
