/*
 * Packs many textures into one atlas and reports each place as fractions of the atlas size. The
 * inputs' sizes and formats first decide whether blocks can be copied into DXT1 or DXT5 or
 * everything is drawn into ARGB32. A binary tree of rectangles then places them largest first, and
 * the atlas grows, or the inputs shrink, until all fit. Only then does the atlas get its new pixel
 * buffer, so a search that fails leaves it unchanged. The simple variant gives repeated textures
 * one shared place and uploads the result, which the packing function leaves to its caller.
 */
#include "Runtime/Graphics/TextureAtlas.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace TexturePacker
{
// Pointers that Insert returned die with the children, so they must be fetched anew. m_Rect stays,
// and the root needs SetRect when the atlas size changes.
void Node::Reset()
{
    delete m_Children[0];
    delete m_Children[1];
    m_Children[0] = m_Children[1] = nullptr;
    m_Used = false;
}

// Cuts a free leaf until one piece fits, or returns null. A 16 x 16 texture in an empty 64 x 64
// node without padding first cuts off a 64 x 16 strip, then a 16 x 16 piece of it, which is marked
// used; the 64 x 48 and 48 x 16 rests stay free.
Node* Node::Insert(float width, float height, float padding, bool alignToFour)
{
    if (m_Children[0] != nullptr)
    {
        if (Node* placed = m_Children[0]->Insert(width, height, padding, alignToFour))
            return placed;
        return m_Children[1]->Insert(width, height, padding, alignToFour);
    }
    if (m_Used || m_Rect.width < width || m_Rect.height < height)
        return nullptr;
    const float dw = m_Rect.width - width;
    const float dh = m_Rect.height - height;
    // A piece cut below is larger than the texture by one padding, so it passes here on a later
    // call and the recursion ends.
    if (dw <= 2.0f * padding && dh <= 2.0f * padding)
    {
        m_Used = true;
        return this;
    }
    if (alignToFour && dw < 4.0f && dh < 4.0f)
    {
        m_Used = true;
        return this;
    }
    m_Children[0] = new Node();
    m_Children[1] = new Node();
    if (dw > dh)
    {
        // DXT blocks are 4 x 4 pixels, so the second child must start on a multiple of four: 30 +
        // 1 gives 31, rounded up to 32, while the first child stays 31 wide.
        int split = int(width + padding);
        if (alignToFour)
            split = (split + 3) & ~3;
        m_Children[0]->m_Rect = Rectf(m_Rect.x, m_Rect.y, width + padding, m_Rect.height);
        m_Children[1]->m_Rect = Rectf(m_Rect.x + float(split), m_Rect.y, m_Rect.width - float(split), m_Rect.height);
    }
    else
    {
        int split = int(height + padding);
        if (alignToFour)
            split = (split + 3) & ~3;
        m_Children[0]->m_Rect = Rectf(m_Rect.x, m_Rect.y, m_Rect.width, height + padding);
        m_Children[1]->m_Rect = Rectf(m_Rect.x, m_Rect.y + float(split), m_Rect.width, m_Rect.height - float(split));
    }
    return m_Children[0]->Insert(width, height, padding, alignToFour);
}
}

namespace
{
// ARGB32 is final: once an input or a shrink has forced it, nothing returns to a block format. A
// DXT5 atlas can take DXT1 inputs as well, a DXT1 atlas only its own format.
enum AtlasCompression
{
    kAtlasARGB32 = 0,
    kAtlasDXT1 = 1,
    kAtlasDXT5 = 2,
};

// The largest power of two not above size.
int FloorPowerOfTwo(int size)
{
    // Comparing with size / 2 avoids an overflow in the doubling. For 1000 the loop runs while
    // power <= 500 and ends at 512.
    int power = 1;
    while (power <= size / 2)
        power *= 2;
    return power;
}

// Draws every input into level 0 of an ARGB32 atlas, stretched into its place.
bool DrawInputs(Texture2D& atlas, const std::vector<int>& order, Texture2D** textures, const std::vector<int>& widths,
    const std::vector<int>& heights, const std::vector<TexturePacker::Node*>& leaves)
{
    ImageReference view;
    if (!atlas.GetWriteImageReference(&view, 0, 0))
        return false;
    view.ClearImage(ColorRGBA32(0, 0, 0, 0), ImageReference::kClearAll);
    for (int index : order)
    {
        const Rectf& place = leaves[size_t(index)]->GetRect();
        const int w = widths[size_t(index)];
        const int h = heights[size_t(index)];
        // The clip has the size of the input, not of its node, so the padding keeps the cleared
        // colour.
        ImageReference destination = view.ClipImage(int(place.x), int(place.y), w, h);
        Texture2D& input = *textures[index];
        ImageReference source;
        if (!IsAnyCompressedTextureFormat(input.GetTextureFormat()) && input.GetWriteImageReference(&source, 0, 0))
            destination.BlitImage(source, ImageReference::kBlitBilinearScale);
        else
        {
            // Compressed inputs, PVRTC among them, are decoded first.
            Image decoded(w, h, kTexFormatRGBA32);
            input.ExtractImage(&decoded, 0);
            destination.BlitImage(decoded, ImageReference::kBlitCopy);
        }
    }
    return true;
}

// Copies the inputs' blocks and mip levels into a DXT1 or DXT5 atlas.
void CopyInputBlocks(Texture2D& atlas, const std::vector<int>& order, Texture2D** textures, const std::vector<int>& widths,
    const std::vector<int>& heights, const std::vector<TexturePacker::Node*>& leaves)
{
    UInt8* atlasData = atlas.GetRawImageData();
    if (atlasData == nullptr)
        return;
    const TextureFormat atlasFormat = atlas.GetTextureFormat();
    const SInt64 atlasBytes = atlas.GetCompleteImageSize();
    std::memset(atlasData, 0, size_t(atlasBytes));
    const int blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    for (int index : order)
    {
        Texture2D& input = *textures[index];
        const UInt8* inputLevel = input.GetRawImageData();
        if (inputLevel == nullptr)
            continue;
        const TextureFormat inputFormat = input.GetTextureFormat();
        const bool sameFormat = inputFormat == atlasFormat;
        const bool widenDXT1 = inputFormat == kTexFormatDXT1 && atlasFormat == kTexFormatDXT5;
        if (!sameFormat && !widenDXT1)
            continue;
        const Rectf& place = leaves[size_t(index)]->GetRect();
        int x = int(place.x);
        int y = int(place.y);
        int leafWidth = widths[size_t(index)];
        int leafHeight = heights[size_t(index)];
        int atlasWidth = atlas.GetDataWidth();
        int atlasHeight = atlas.GetDataHeight();
        int inputWidth = input.GetDataWidth();
        int inputHeight = input.GetDataHeight();
        SInt64 atlasOffset = 0;
        const int levels = std::min(input.CountDataMipmaps(), atlas.CountDataMipmaps());
        for (int level = 0; level < levels; ++level)
        {
            // Counted in blocks, then bytes: in a DXT1 level 64 wide, x = 16 and y = 8 give 64 * 2
            // / 4 + 4 = 36 blocks, or 288 bytes.
            const SInt64 destination = atlasOffset + (SInt64(atlasWidth) * (y / 4) / 4 + x / 4) * blockBytes;
            // The blocks the copy writes must lie inside the atlas level.
            const SInt64 lastRow = destination + SInt64((inputHeight + 3) / 4 - 1) * ((atlasWidth + 3) / 4) * blockBytes;
            const SInt64 rowBytes = SInt64((inputWidth + 3) / 4) * blockBytes;
            if (lastRow + rowBytes > atlasOffset + CalculateImageSize(atlasWidth, atlasHeight, atlasFormat))
                break;
            if (sameFormat)
                BlitCopyCompressedImage(atlasFormat, inputLevel, inputWidth, inputHeight, atlasData + destination, atlasWidth, atlasHeight, false);
            else
                BlitCopyCompressedDXT1ToDXT5(inputLevel, inputWidth, inputHeight, atlasData + destination, atlasWidth, atlasHeight);
            // Both steps use the sizes of the level just copied, so they come before the halving.
            // Input and atlas differ in bytes a block when DXT1 goes into DXT5.
            inputLevel += CalculateImageSize(inputWidth, inputHeight, inputFormat);
            atlasOffset += CalculateImageSize(atlasWidth, atlasHeight, atlasFormat);
            x /= 2;
            y /= 2;
            leafWidth /= 2;
            leafHeight /= 2;
            // Levels below 4 pixels still fill a whole block, so the sizes stop at 4.
            atlasWidth = std::max(atlasWidth / 2, 4);
            atlasHeight = std::max(atlasHeight / 2, 4);
            inputWidth = std::max(inputWidth / 2, 4);
            inputHeight = std::max(inputHeight / 2, 4);
            // Whole blocks cannot be moved to a place inside a block: x = 24 goes to 12 and then
            // 6, so levels 0 and 1 are copied and no more.
            if (x % 4 != 0 || y % 4 != 0 || leafWidth < 4 || leafHeight < 4)
                break;
        }
    }
}
}

// Needs non-null entries in textures and room for count rectangles. The atlas must not be among
// the inputs, because InitTexture replaces its pixels before the inputs are read.
bool PackTextureAtlas(Texture2D* atlas, int maximumSize, int count, Texture2D** textures, Rectf* rectangles, int padding)
{
    if (atlas == nullptr || count <= 0 || textures == nullptr || rectangles == nullptr)
        return false;
    // Growth doubles powers of two: a maximum that is none would be passed.
    const int maximum = FloorPowerOfTwo(std::max(maximumSize, 8));
    int compression = kAtlasDXT1;
    std::vector<int> widths(static_cast<size_t>(count)), heights(static_cast<size_t>(count));
    int withMips = 0;
    for (int i = 0; i < count; ++i)
    {
        Texture2D& input = *textures[i];
        int w = input.GetDataWidth();
        int h = input.GetDataHeight();
        // Each side is halved on its own: with a maximum of 1024, 3000 x 1000 becomes 750 x 1000.
        // Blocks cannot be scaled by copying, hence ARGB32.
        while (w > maximum && w > 4)
        {
            w /= 2;
            compression = kAtlasARGB32;
        }
        while (h > maximum && h > 4)
        {
            h /= 2;
            compression = kAtlasARGB32;
        }
        widths[size_t(i)] = w;
        heights[size_t(i)] = h;
        const TextureFormat format = input.GetTextureFormat();
        if (format == kTexFormatDXT5 && compression == kAtlasDXT1)
            compression = kAtlasDXT5;
        else if (format == kTexFormatDXT3 || !IsAnyCompressedTextureFormat(format))
            compression = kAtlasARGB32;
        // PVRTC blocks cannot be copied into a DXT atlas: such inputs are drawn decoded.
        else if (IsCompressedPVRTCTextureFormat(format))
            compression = kAtlasARGB32;
        if (input.HasMipMap())
            ++withMips;
    }
    // Block copies take the mip levels from the inputs, and an input without them would leave
    // holes in the lower levels of the atlas.
    if (withMips != 0 && withMips != count)
        compression = kAtlasARGB32;

    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // Large inputs go first, while big rectangles are still free. The stable sort keeps the input
    // order among equal areas.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return SInt64(widths[size_t(a)]) * heights[size_t(a)] > SInt64(widths[size_t(b)]) * heights[size_t(b)];
    });
    SInt64 area = 0;
    for (int i = 0; i < count; ++i)
        area += SInt64(widths[size_t(i)]) * heights[size_t(i)];
    int atlasWidth = 8;
    int atlasHeight = 8;
    // Inputs of no area at all get the smallest atlas.
    if (area > 0)
    {
        // The first guess is near square: three inputs of 200 x 200 have an area of 120000, whose
        // root 346 gives a width of 512, and 120000 / 512 = 234 gives a height of 256.
        atlasWidth = std::min(int(NextPowerOfTwo(UInt32(std::sqrt(double(area))))), maximum);
        atlasHeight = std::min(int(NextPowerOfTwo(UInt32(std::min<SInt64>(area / atlasWidth, SInt64(1) << 30)))), maximum);
    }

    TexturePacker::Node root;
    std::vector<TexturePacker::Node*> leaves(static_cast<size_t>(count), nullptr);
    int shrinks = 0;
    for (;;)
    {
        root.Reset();
        root.SetRect(Rectf(0.0f, 0.0f, float(atlasWidth), float(atlasHeight)));
        bool allFit = true;
        for (int index : order)
        {
            leaves[size_t(index)] = root.Insert(float(widths[size_t(index)]), float(heights[size_t(index)]), float(padding), compression != kAtlasARGB32);
            if (leaves[size_t(index)] == nullptr)
            {
                allFit = false;
                break;
            }
        }
        if (allFit)
            break;
        // The smaller side doubles, the height on a tie, so 256 x 256 goes to 256 x 512 and then
        // 512 x 512; a side at the maximum stays there.
        if (atlasWidth < maximum && atlasHeight == maximum)
            atlasWidth *= 2;
        else if (atlasWidth < maximum && atlasHeight < maximum)
        {
            if (atlasWidth < atlasHeight)
                atlasWidth *= 2;
            else
                atlasHeight *= 2;
        }
        else if (atlasWidth == maximum && atlasHeight < maximum)
            atlasHeight *= 2;
        else
        {
            // At the maximum both ways only smaller inputs help, and scaled inputs must be drawn.
            // Inputs with a side of 4 or less no longer shrink, so the count of tries is what ends
            // a hopeless search.
            for (int i = 0; i < count; ++i)
            {
                if (widths[size_t(i)] > 4 && heights[size_t(i)] > 4)
                {
                    widths[size_t(i)] /= 2;
                    heights[size_t(i)] /= 2;
                }
            }
            compression = kAtlasARGB32;
            if (++shrinks >= 100)
                return false;
        }
    }

    const float W = float(atlasWidth);
    const float H = float(atlasHeight);
    for (int i = 0; i < count; ++i)
    {
        const Rectf& place = leaves[size_t(i)]->GetRect();
        const float x = place.x;
        const float y = place.y;
        const float w = float(widths[size_t(i)]);
        const float h = float(heights[size_t(i)]);
        // An input 128 wide at x = 256 in an atlas 512 wide gets x 0.5 and width 0.25. The padding
        // is left out.
        rectangles[i] = Rectf(x / W, y / H, (x + w) / W - x / W, (y + h) / H - y / H);
    }

    const TextureFormat format = compression == kAtlasDXT1 ? kTexFormatDXT1 : (compression == kAtlasDXT5 ? kTexFormatDXT5 : kTexFormatARGB32);
    if (!atlas->InitTexture(atlasWidth, atlasHeight, format, withMips != 0, 1))
        return false;
    if (compression == kAtlasARGB32)
        return DrawInputs(*atlas, order, textures, widths, heights, leaves);
    CopyInputBlocks(*atlas, order, textures, widths, heights, leaves);
    return true;
}

bool PackTextureAtlasSimple(Texture2D* atlas, int maximumSize, int count, Texture2D** textures, Rectf* rectangles, int padding)
{
    if (atlas == nullptr || count < 0 || (count > 0 && (textures == nullptr || rectangles == nullptr)))
        return false;
    if (gGraphicsCaps.maxTextureSize > 0)
        maximumSize = std::min(maximumSize, gGraphicsCaps.maxTextureSize);
    std::vector<Texture2D*> distinct;
    std::vector<int> slots(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        const auto seen = std::find(distinct.begin(), distinct.end(), textures[i]);
        // For a new texture this is the slot that push_back fills next. Textures A, null, B, A
        // give slots 0, -1, 1, 0.
        slots[size_t(i)] = int(seen - distinct.begin());
        if (seen == distinct.end())
            distinct.push_back(textures[i]);
    }
    if (!distinct.empty())
    {
        std::vector<Rectf> packed(distinct.size());
        if (!PackTextureAtlas(atlas, maximumSize, int(distinct.size()), distinct.data(), packed.data(), padding))
            return false;
        for (int i = 0; i < count; ++i)
            rectangles[i] = slots[size_t(i)] < 0 ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : packed[size_t(slots[size_t(i)])];
    }
    else
    {
        for (int i = 0; i < count; ++i)
            rectangles[i] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // A DXT atlas already holds the copied mip levels, which must be kept; an ARGB32 atlas has
    // only level 0 drawn and needs the others rebuilt from it.
    if (IsAnyCompressedTextureFormat(atlas->GetTextureFormat()))
        atlas->UpdateImageDataDontTouchMipmap();
    else
        atlas->UpdateImageData();
    return true;
}
