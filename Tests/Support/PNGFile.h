#pragma once
// Reads a PNG file back for tests of the engine's PNG writing: its size, whether it has an
// alpha channel, and its pixels as stored, top row first.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct PNGFile
{
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    // Three or four bytes a pixel, as the file stores them.
    std::vector<uint8_t> pixels;
};

// False when the file is missing or no PNG.
inline bool ReadPNGFile(const std::string& path, PNGFile& out)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    out.width = int(image.width);
    out.height = int(image.height);
    out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = out.hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    return true;
}

// The picture as red, green, blue and alpha, as the golden comparison reads it; opaque where the
// file has no alpha. Player screenshots are opaque: their alpha is set to 255 whatever they store.
inline std::vector<uint8_t> OpaqueRGBAPixels(const PNGFile& file)
{
    std::vector<uint8_t> pixels;
    const size_t channels = file.hasAlpha ? 4 : 3;
    pixels.reserve(file.pixels.size() / channels * 4);
    for (size_t i = 0; i + channels <= file.pixels.size(); i += channels)
        pixels.insert(pixels.end(), {file.pixels[i], file.pixels[i + 1], file.pixels[i + 2], 255});
    return pixels;
}
