/*
 * Runs arbitrary bytes through the image loader on a graphics device backed by a recorder, checks
 * the texture that comes out, and builds the inputs to start from. A run installs its own device
 * through the global device factory, loads, checks, encodes the result to PNG, then clears the
 * factory and initializes the device again, so runs share global state and must not overlap. The
 * seeds come from sample textures and from small PNG descriptions filled in by hand.
 */
#include "Tests/Graphics/Support/ImageFuzzTarget.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Graphics/Support/ImageFileFixtures.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tools/DataBuilder/SampleTextures.h"

#include <png.h>

#include <cstring>

namespace
{
#define ImageCheck(condition) FuzzCheckAt(condition, "image", #condition)

GfxDevice* CreateImageFuzzDevice()
{
    return new GfxDevice();
}

// The texture's pixels as RGB bytes top row first, for the JPEG encoder.
std::vector<uint8_t> TopFirstRGB(Texture2D& texture)
{
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    Image pixels(width, height, kTexFormatRGB24);
    texture.ExtractImage(&pixels, 0);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    // The image holds its bottom row first, so rows are turned over: with a height of 4, row 0
    // lands in row 3.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgb[size_t(height - 1 - y) * size_t(width) * 3], pixels.GetRowPtr(y), size_t(width) * 3);
    return rgb;
}
}

namespace ImageFuzz
{
void LoadImageInput(const uint8_t* data, size_t size)
{
    EnsureEngineClassesRegistered();
    // Set up before the capabilities are read, and a local of the whole function, so it outlives
    // the closing InitializeGfxDevice.
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    recorder.SetIsTexture(true);
    gGraphicsCaps.InitGLES();
    TestSeams::SetGfxDeviceFactory(&CreateImageFuzzDevice);
    InitializeGfxDevice();

    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    // A texture of another size and with mip maps: what a decoded image keeps of it shows.
    texture->InitTexture(4, 4, kTexFormatARGB32, true, 1);
    const bool decoded = LoadMemoryBufferIntoTexture(*texture, data, size);
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    ImageCheck(width >= 1 && width <= 10000 && height >= 1 && height <= 10000);
    ImageCheck(texture->GetImageCount() == 1);
    if (decoded)
        ImageCheck(texture->GetTextureFormat() == kTexFormatRGB24 || texture->GetTextureFormat() == kTexFormatARGB32);
    else
    {
        // A failed load must replace the 4 x 4 ARGB32 texture made above; leaving that one in
        // place fails here.
        ImageCheck(width == 8 && height == 8 && texture->GetTextureFormat() == kTexFormatRGB24 && !texture->HasMipMap());
        ImageCheck(std::memcmp(texture->GetRawImageData(), kDummyErrorImage, sizeof kDummyErrorImage) == 0);
    }
    // What was decoded encodes again.
    std::vector<UInt8> png;
    ImageCheck(texture->EncodeToPNG(png));

    DestroyObject(texture);
    // Cleared before the device is made again, so that the next one no longer comes from this
    // function's factory.
    TestSeams::SetGfxDeviceFactory(nullptr);
    InitializeGfxDevice();
}

std::vector<std::vector<uint8_t>> ImageSeeds()
{
    EnsureEngineClassesRegistered();
    std::vector<std::vector<uint8_t>> seeds;
    Texture2D* made[] = {NewCheckerTexture(), NewBallTexture()};
    for (Texture2D* texture : made)
    {
        const int width = texture->GetDataWidth();
        const int height = texture->GetDataHeight();
        Image pixels(width, height, kTexFormatRGBA32);
        texture->ExtractImage(&pixels, 0);
        std::vector<UInt8> png;
        if (ConvertImageToPNGBuffer(pixels, png))
            seeds.push_back(png);
        const std::vector<uint8_t> rgb = TopFirstRGB(*texture);
        seeds.push_back(EncodeTestJPEG(width, height, 3, rgb, 90));
        std::vector<uint8_t> grey(size_t(width) * size_t(height));
        // The green byte of each pixel stands in for its grey: pixel 2 reads rgb[7].
        for (size_t i = 0; i < grey.size(); ++i)
            grey[i] = rgb[i * 3 + 1];
        seeds.push_back(EncodeTestJPEG(width, height, 1, grey, 50));
        DestroyObject(texture);
    }
    // The PNG kinds the loader transforms: palette with transparency, 16-bit, low-depth grey,
    // interlaced, and a gamma chunk.
    TestPNG palette;
    palette.width = 3;
    palette.height = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Two alpha bytes for three entries: red is transparent, green half transparent, and blue,
    // having no byte, is opaque.
    palette.transparency = {0, 128};
    palette.rows = {0, 1, 2, 2, 1, 0};
    seeds.push_back(EncodeTestPNG(palette));
    TestPNG deep;
    deep.width = 2;
    deep.height = 2;
    deep.bitDepth = 16;
    deep.gamma = 1.0;
    // Two rows of two pixels, each pixel three 16-bit channels, so 6 bytes.
    deep.rows.assign(2 * 2 * 6, 0x5A);
    seeds.push_back(EncodeTestPNG(deep));
    TestPNG grey;
    grey.width = 9;
    grey.height = 9;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 2;
    grey.interlaced = true;
    // Nine 2-bit pixels take 18 bits, rounded up to 3 bytes a row; 0x1B holds the values 0, 1, 2
    // and 3 in turn.
    grey.rows.assign(9 * 3, 0x1B);
    seeds.push_back(EncodeTestPNG(grey));
    return seeds;
}
}
