#pragma once
// Pixel buffers and their conversion, and loading encoded images into textures.
#include <cstdint>
#include <string>

class Texture2D;

// A pixel buffer of one texture format.
class Image
{
public:
    Image(int width, int height, int format) : m_Width(width), m_Height(height), m_Format(format) {}

    // Converts the pixels in place to another size and format.
    void ReformatImage(int width, int height, int format, int blitMode);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }

private:
    int m_Width;
    int m_Height;
    int m_Format;
};

bool ConvertImageToPNGFile(const Image& image, const std::string& path);
// Decodes JPEG, else PNG, bytes into the texture; a placeholder when they cannot be read.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const uint8_t* data, size_t size);
