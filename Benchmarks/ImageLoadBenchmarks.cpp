// Loading 512 x 512 PNG and JPEG bytes into a texture (no device, so nothing is uploaded), beside
// the libraries' own decode of the same bytes into a plain buffer: the engine's share is the
// difference.
#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Graphics/Support/ImageFileFixtures.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace
{
// Encodes one gradient image as PNG and as JPEG, then times decoding those bytes through the
// engine's loader and through libpng and libjpeg directly. The encoded bytes are made on first
// use, outside the timed loops, and shared by the benchmarks of each format. Each rate is in
// encoded bytes, so the engine and library figures of one format compare directly.
const int kSize = 512;

const std::vector<uint8_t>& JPEGBytes()
{
    static const std::vector<uint8_t> bytes = EncodeTestJPEG(kSize, kSize, 3, GradientPixels(kSize, kSize), 90);
    return bytes;
}

const std::vector<uint8_t>& PNGBytes()
{
    static std::vector<uint8_t> bytes;
    if (bytes.empty())
    {
        TestPNG png;
        png.width = kSize;
        png.height = kSize;
        png.rows = GradientPixels(kSize, kSize);
        bytes = EncodeTestPNG(png);
    }
    return bytes;
}

// The engine's layers and classes must be set up before Object::Produce; this happens once per
// process, on the first call. The caller destroys the texture.
Texture2D* NewTexture()
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        InstallEngineLayers();
        CallClassKeepAliveFunctions();
        Object::InitializeAllClasses();
    }
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->InitTexture(2, 2, kTexFormatARGB32, false, 1);
    return texture;
}

void LoadImageBytes(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    // The return to 2 x 2 is inside the timed loop, so its cost is part of the engine's figure.
    Texture2D* texture = NewTexture();
    for (auto _ : state)
    {
        // A texture of another size each time, as a script's new texture would be.
        texture->InitTexture(2, 2, kTexFormatARGB32, false, 1);
        benchmark::DoNotOptimize(LoadMemoryBufferIntoTexture(*texture, bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    DestroyObject(texture);
}

void BM_LoadImagePNG(benchmark::State& state)
{
    LoadImageBytes(state, PNGBytes());
}
BENCHMARK(BM_LoadImagePNG)->Unit(benchmark::kMillisecond);

void BM_LoadImageJPEG(benchmark::State& state)
{
    LoadImageBytes(state, JPEGBytes());
}
BENCHMARK(BM_LoadImageJPEG)->Unit(benchmark::kMillisecond);

// libpng alone, into a plain buffer of the same ARGB bytes.
void BM_LibraryDecodePNG(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PNGBytes();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        // Set after the begin call, which fills in the format found in the file; the value here
        // asks for the conversion.
        image.format = PNG_FORMAT_ARGB;
        // A negative stride writes the rows bottom up: the first goes to byte 511 * 2048 =
        // 1,046,528 and the last to byte 0.
        png_image_finish_read(&image, nullptr, pixels.data(), -int(kSize * 4), nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LibraryDecodePNG)->Unit(benchmark::kMillisecond);

// libjpeg alone, scanline by scanline into a plain buffer.
void BM_LibraryDecodeJPEG(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = JPEGBytes();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error handler has to be in place before jpeg_create_decompress, which may already
        // report through it.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            // output_scanline counts the rows already read and jpeg_read_scanlines advances it,
            // which ends the loop. Row 0 goes to byte 511 * 1536 = 784,896, so this buffer is
            // bottom up like the PNG one.
            JSAMPROW row = pixels.data() + size_t(kSize - 1 - info.output_scanline) * kSize * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LibraryDecodeJPEG)->Unit(benchmark::kMillisecond);
}
