#include "Runtime/Graphics/Image.h"

#include "Runtime/Utilities/LogAssert.h"

#include <png.h>

#include <cstring>

namespace
{
// Large enough for any screen or texture; keeps width * height * 4 well inside an int.
const int kMaxImageSide = 16384;

bool IsValidSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}
}

int Image::GetBytesPerPixel(int format)
{
    switch (format)
    {
    case kTexFormatRGB24: return 3;
    case kTexFormatRGBA32: return 4;
    default: return 0;
    }
}

Image::Image(int width, int height, int format)
    : m_Width(0)
    , m_Height(0)
    , m_Format(format)
{
    const int bytesPerPixel = GetBytesPerPixel(format);
    if (bytesPerPixel == 0 || !IsValidSize(width, height))
        return;
    m_Width = width;
    m_Height = height;
    m_Pixels.assign(size_t(width) * size_t(height) * size_t(bytesPerPixel), 0);
}

int Image::GetRowBytes() const
{
    return m_Width * GetBytesPerPixel(m_Format);
}

void Image::ReformatImage(int width, int height, int format, int)
{
    const int toBytes = GetBytesPerPixel(format);
    if (toBytes == 0 || !IsValidSize(width, height))
    {
        ErrorString("Unsupported image size or format for reformatting");
        return;
    }
    const int fromBytes = GetBytesPerPixel(m_Format);
    std::vector<uint8_t> converted(size_t(width) * size_t(height) * size_t(toBytes), 0);
    if (!m_Pixels.empty())
    {
        for (int y = 0; y < height; ++y)
        {
            const int sourceY = int(int64_t(y) * m_Height / height);
            for (int x = 0; x < width; ++x)
            {
                const int sourceX = int(int64_t(x) * m_Width / width);
                const uint8_t* from = &m_Pixels[(size_t(sourceY) * size_t(m_Width) + size_t(sourceX)) * size_t(fromBytes)];
                uint8_t* to = &converted[(size_t(y) * size_t(width) + size_t(x)) * size_t(toBytes)];
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                // Pixels without alpha become opaque.
                if (toBytes == 4)
                    to[3] = fromBytes == 4 ? from[3] : 255;
            }
        }
    }
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_Pixels.swap(converted);
}

bool ConvertImageToPNGFile(const Image& image, const std::string& path)
{
    if (image.IsEmpty())
    {
        ErrorString("Can't write an empty image as PNG file " + path);
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.GetWidth());
    png.height = png_uint_32(image.GetHeight());
    png.format = image.GetFormat() == kTexFormatRGBA32 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The image's rows run bottom-up; a negative stride makes the file's first row its top one.
    const png_int_32 rowStride = -png_int_32(image.GetWidth() * (image.GetFormat() == kTexFormatRGBA32 ? 4 : 3));
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.GetImageData(), rowStride, nullptr))
    {
        ErrorString("Failed to write PNG file " + path + ": " + png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

bool LoadMemoryBufferIntoTexture(Texture2D&, const uint8_t*, size_t)
{
    // A placeholder until textures decode images: nothing is decoded, so nothing is claimed.
    return false;
}
