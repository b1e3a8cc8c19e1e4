#include "Runtime/Graphics/Image.h"

void Image::ReformatImage(int width, int height, int format, int)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
}

bool ConvertImageToPNGFile(const Image&, const std::string&)
{
    return false;
}

bool LoadMemoryBufferIntoTexture(Texture2D&, const uint8_t*, size_t)
{
    return true;
}
