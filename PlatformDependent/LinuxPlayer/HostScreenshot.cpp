/*
 * Drops the alpha byte of each pixel and hands the packed RGB rows to libpng's simplified writer,
 * which creates the file.
 */
#include "PlatformDependent/LinuxPlayer/HostScreenshot.h"

#include <png.h>

#include <cstring>

bool WriteFramePNG(const std::string& path, const std::vector<UInt8>& rgba, int width, int height, std::string& error)
{
    // Widening before multiplying keeps large sizes from overflowing int. A 2 by 1 frame must
    // bring exactly 8 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
    {
        error = "the frame's pixels do not match its size";
        return false;
    }
    std::vector<UInt8> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, pixels = size_t(width) * size_t(height); i < pixels; ++i)
        std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);

    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows follow one another without padding.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
    {
        error = std::string("cannot write ") + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
