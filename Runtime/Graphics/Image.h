#pragma once
// Images that own their pixels, and the image files: JPEG and PNG bytes decoded into textures,
// images encoded as PNG.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Graphics/ImageReference.h"

class Texture2D;

// A view that owns its memory: rows from the bottom up as GL keeps them, one spare pixel after
// the last row. A size below 1, a format outside 1 to 8 or a buffer that cannot be had gives an
// empty image.
class Image : public ImageReference
{
public:
    Image() {}
    Image(int width, int height, TextureFormat format);
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    // Converts the pixels in place to another size and format with the blit mode. A size or
    // format no image can hold is refused with an error and the pixels stay as they were.
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = kBlitCopy);

    // Bytes per pixel of a format an image can hold, else 0.
    static int GetBytesPerPixel(TextureFormat format);

private:
    void Release();
};

// The 8 x 8 RGB24 question mark shown where an image could not be decoded, bottom row first.
extern const UInt8 kDummyErrorImage[8 * 8 * 3];

// Decodes JPEG bytes, else PNG bytes, into the texture and uploads it. When neither decodes, the
// texture becomes the 8 x 8 question mark without mip maps, is uploaded all the same, and the
// answer is false.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size);
// JPEG bytes into level 0 of image 0 as RGB24 (grey in all three channels); the texture is
// reinitialised only when its size or format differ. False, with the texture as it was, for bytes
// that do not decode; the library says nothing.
bool LoadJpegIntoTexture(Texture2D& texture, const UInt8* data, size_t size);
// PNG bytes (any depth, palette, grey, transparency, interlace) into level 0 of image 0 as
// ARGB32, gamma corrected for a screen gamma of 2.0 where the file has a gamma.
bool LoadPngIntoTexture(Texture2D& texture, const UInt8* data, size_t size);

// PNG bytes of the image at compression level 1, top row first: RGB for RGB24 and RGB565
// images, RGBA for the others. False, with out empty, when the image cannot be encoded.
bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<UInt8>& out);
// Writes the image to the path as a PNG file. False, with the reason logged, when it cannot be
// encoded or written; no file is then left at the path.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);
