#pragma once
// Pixel buffers and their conversion, and loading encoded images into textures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/TextureFormat.h"

class Texture2D;

// A pixel buffer of one texture format, rows from the bottom up as GL keeps them. A size or
// format it cannot hold gives an empty image.
class Image
{
public:
    Image(int width, int height, int format);

    // Converts the pixels in place to another size and format, sampling the nearest pixel.
    void ReformatImage(int width, int height, int format, int blitMode);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }
    // Bytes from one row to the next.
    int GetRowBytes() const;
    uint8_t* GetImageData() { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    const uint8_t* GetImageData() const { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    bool IsEmpty() const { return m_Pixels.empty(); }

    // Bytes per pixel of a format this image can hold, else 0.
    static int GetBytesPerPixel(int format);

private:
    int m_Width;
    int m_Height;
    int m_Format;
    std::vector<uint8_t> m_Pixels;
};

// Writes the image to the path as a PNG file, top row first; false, with the reason logged,
// when the image is empty or the file cannot be written.
bool ConvertImageToPNGFile(const Image& image, const std::string& path);
// Meant to decode JPEG, else PNG, bytes into the texture. A placeholder for now: it decodes
// nothing and returns false.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const uint8_t* data, size_t size);
