/*
 * Owns pixel buffers, decodes JPEG and PNG bytes into textures and encodes images as PNG. Image
 * rows run from the bottom while both file formats start at the top, so each codec path flips the
 * rows. Both libraries leave on an error by a long jump, so each path has an outer function that
 * owns the library's state and an inner one that calls setjmp; the outer one cleans up after
 * either outcome. LoadMemoryBufferIntoTexture tries JPEG, then PNG, and puts a question mark in
 * the texture when neither decodes.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// The JPEG library's header needs the standard types declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace
{
// Keeps width * height * bytes per pixel inside an int, so that row arithmetic cannot overflow.
bool FitsAnImage(int width, int height, int bytesPerPixel)
{
    // The extra bytesPerPixel is the spare pixel the Image constructor allocates along with the
    // rows. At 4 bytes a pixel 23170 x 23170 is accepted and 23171 x 23171 is not.
    return width > 0 && height > 0 && bytesPerPixel > 0
        && SInt64(width) * SInt64(height) * bytesPerPixel + bytesPerPixel <= SInt64(std::numeric_limits<int>::max());
}

// Rows from the bottom, as in the table of the question mark: R is red, anything else white.
const char* const kQuestionMarkRows[8] = {
    "...RR...",
    "...RR...",
    "........",
    "...RR...",
    "....RR..",
    ".RR..RR.",
    ".RR..RR.",
    "..RRRR..",
};
}

// Three bytes a pixel and 24 a row without padding; the fallback in LoadMemoryBufferIntoTexture
// describes the array with these same numbers, so the two must change together.
const UInt8 kDummyErrorImage[8 * 8 * 3] = {
#define HALVO_QM_PIXEL(row, column) 255, UInt8(kQuestionMarkRows[row][column] == 'R' ? 0 : 255), UInt8(kQuestionMarkRows[row][column] == 'R' ? 0 : 255)
#define HALVO_QM_ROW(row)                                                                                                                            \
    HALVO_QM_PIXEL(row, 0), HALVO_QM_PIXEL(row, 1), HALVO_QM_PIXEL(row, 2), HALVO_QM_PIXEL(row, 3), HALVO_QM_PIXEL(row, 4), HALVO_QM_PIXEL(row, 5), \
        HALVO_QM_PIXEL(row, 6), HALVO_QM_PIXEL(row, 7)
    HALVO_QM_ROW(0), HALVO_QM_ROW(1), HALVO_QM_ROW(2), HALVO_QM_ROW(3), HALVO_QM_ROW(4), HALVO_QM_ROW(5), HALVO_QM_ROW(6), HALVO_QM_ROW(7),
#undef HALVO_QM_ROW
#undef HALVO_QM_PIXEL
};

int Image::GetBytesPerPixel(TextureFormat format)
{
    // A format outside this range gives 0, which FitsAnImage refuses, so an Image of such a format
    // gets no buffer.
    return format >= kTexFormatAlpha8 && format <= kTexFormatRGB24Alt ? GetBytesFromTextureFormat(format) : 0;
}

Image::Image(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    const int bytesPerPixel = GetBytesPerPixel(format);
    if (!FitsAnImage(width, height, bytesPerPixel))
        return;
    m_RowBytes = width * bytesPerPixel;
    // Zeroed memory, so pixels that are not written later read as 0. If the allocation fails the
    // image is empty, as with a refused size.
    m_Image = static_cast<UInt8*>(std::calloc(size_t(bytesPerPixel) + size_t(m_RowBytes) * size_t(height), 1));
}

Image::Image(Image&& other) noexcept : ImageReference(other)
{
    // The base copy took the pointer; clearing it here leaves one owner, or both destructors would
    // free the same buffer.
    other.m_Image = nullptr;
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other)
    {
        // The old buffer goes first, since the base assignment overwrites the pointer to it. The
        // self test above is needed because an image moved to itself would lose its pixels here.
        Release();
        ImageReference::operator=(other);
        other.m_Image = nullptr;
    }
    return *this;
}

Image::~Image()
{
    Release();
}

void Image::Release()
{
    std::free(m_Image);
    m_Image = nullptr;
}

void Image::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // The new pixels are built in a separate image because the old ones are the source of the
    // blit; if it cannot be made, this image keeps its contents.
    Image reformatted(width, height, format);
    if (reformatted.IsEmpty())
    {
        ErrorString("Can't reformat an image to " + std::to_string(width) + " x " + std::to_string(height) + " in format "
            + std::to_string(format));
        return;
    }
    reformatted.BlitImage(*this, mode);
    *this = std::move(reformatted);
}

// ---------------------------------------------------------------------------------------------
// JPEG

namespace
{
struct JpegError
{
    // Has to stay the first member: the library keeps a pointer to the manager, and the exit
    // handler casts it back to JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Jumps back to the loader without the library printing: an image that is no JPEG is expected
// (PNG bytes are tried as JPEG first) and the loader's answer says all there is to say.
void halvo_jpeg_error_exit(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

void SilentJpegMessage(j_common_ptr)
{
}

void SilentJpegEmit(j_common_ptr, int)
{
}

// The memory source: the buffer, then an end-of-image marker for as long as the library asks
// for more, so a truncated file ends the image instead of reading past the buffer.
struct JpegMemorySource
{
    // First for the same reason as in JpegError. The marker bytes sit beside it because the
    // library goes on reading them after the fill function returns.
    jpeg_source_mgr manager;
    JOCTET endOfImage[2];
};

void InitMemorySource(j_decompress_ptr)
{
}

void TermMemorySource(j_decompress_ptr)
{
}

boolean FillMemorySource(j_decompress_ptr info)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    // The warning goes to the silent emit handler and does not stop decoding, so a truncated file
    // can still count as decoded.
    WARNMS(info, JWRN_JPEG_EOF);
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->manager.next_input_byte = source->endOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void SkipMemorySource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *info->src;
    // Each refill supplies two bytes, so a skip past the end finishes too: skipping 100 with 30
    // left uses those, then takes the other 70 out of repeated markers.
    while (size_t(count) > source.bytes_in_buffer)
    {
        count -= long(source.bytes_in_buffer);
        FillMemorySource(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= size_t(count);
}

// Points the library at the bytes; the source record comes from the library's permanent pool,
// once per decompressor.
void jpeg_memory_src(j_decompress_ptr info, const UInt8* data, size_t size)
{
    // A new decompressor has no source yet. Memory from the permanent pool is released by
    // jpeg_destroy_decompress, so nothing here frees it.
    if (info->src == nullptr)
        info->src = static_cast<jpeg_source_mgr*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    source->manager.init_source = InitMemorySource;
    source->manager.fill_input_buffer = FillMemorySource;
    source->manager.skip_input_data = SkipMemorySource;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermMemorySource;
    source->manager.next_input_byte = data;
    source->manager.bytes_in_buffer = size;
}

// Everything the jump back may meet lives here, outside the frame that calls setjmp.
struct JpegDecode
{
    jpeg_decompress_struct info;
    JpegError error;
    bool created = false;
};

bool DecodeJpeg(JpegDecode& decode, Texture2D& texture, const UInt8* data, size_t size)
{
    // Set before the first library call, as an error needs a valid place to jump to. A later
    // failure can leave the texture resized or partly written.
    if (setjmp(decode.error.jump))
        return false;
    jpeg_create_decompress(&decode.info);
    decode.created = true;
    jpeg_memory_src(&decode.info, data, size);
    jpeg_read_header(&decode.info, TRUE);
    // Grey files stay at one component and are spread to three below. Other files are asked for as
    // RGB, and one the library cannot convert, such as CMYK, ends in the error handler.
    decode.info.out_color_space = decode.info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    const int width = int(decode.info.image_width);
    const int height = int(decode.info.image_height);
    // A texture cannot take more; refusing here keeps the library from allocating for it.
    if (width > 10000 || height > 10000)
        return false;
    jpeg_start_decompress(&decode.info);
    const int components = decode.info.output_components;
    if (components != 3 && components != 1)
        return false;
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != kTexFormatRGB24)
    {
        if (!texture.InitTexture(width, height, kTexFormatRGB24, texture.HasMipMap(), 1))
            return false;
    }
    ImageReference view;
    if (!texture.GetWriteImageReference(&view, 0, 0) || view.GetWidth() != int(decode.info.output_width)
        || view.GetHeight() != int(decode.info.output_height))
        return false;
    // Taken from the library's image pool, so it is released with the decompressor even when an
    // error jumps out of the loop.
    JSAMPARRAY line = (*decode.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decode.info), JPOOL_IMAGE,
        decode.info.output_width * JDIMENSION(components), 1);
    while (decode.info.output_scanline < decode.info.output_height)
    {
        // Computed before the read, which advances output_scanline. With a height of 4, scanline 0
        // goes to row 3.
        const int y = height - 1 - int(decode.info.output_scanline);
        jpeg_read_scanlines(&decode.info, line, 1);
        UInt8* out = view.GetRowPtr(y);
        const JSAMPLE* in = line[0];
        if (components == 3)
            std::memcpy(out, in, size_t(width) * 3);
        else
        {
            for (int x = 0; x < width; ++x)
                out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = in[x];
        }
    }
    jpeg_finish_decompress(&decode.info);
    return true;
}
}

bool LoadJpegIntoTexture(Texture2D& texture, const UInt8* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    JpegDecode decode;
    // jpeg_std_error fills in the default handlers, so the silent ones are set after it. Both
    // steps come before the decompressor is created, which can already report an error.
    decode.info.err = jpeg_std_error(&decode.error.manager);
    decode.error.manager.error_exit = halvo_jpeg_error_exit;
    decode.error.manager.output_message = SilentJpegMessage;
    decode.error.manager.emit_message = SilentJpegEmit;
    const bool decoded = DecodeJpeg(decode, texture, data, size);
    if (decode.created)
        jpeg_destroy_decompress(&decode.info);
    return decoded;
}

// ---------------------------------------------------------------------------------------------
// PNG

namespace
{
struct PngBuffer
{
    const UInt8* data;
    size_t size;
    size_t position;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    PngBuffer* buffer = static_cast<PngBuffer*>(png_get_io_ptr(png));
    // The position stays at or below the size, so this cannot wrap. png_error does not return, so
    // an oversized request does not reach the copy.
    const size_t left = buffer->size - buffer->position;
    if (count > left)
        png_error(png, "read past the end of the data");
    std::memcpy(out, buffer->data + buffer->position, count);
    buffer->position += count;
}

void IgnorePngWarning(png_structp, png_const_charp)
{
}

// Jumps back without printing: the loader's answer is the report.
void SilentPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

struct PngDecode
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    // The vector belongs to LoadPngIntoTexture, so it is destroyed normally after a jump out of
    // DecodePng.
    std::vector<png_bytep>* rows = nullptr;
};

bool DecodePng(PngDecode& decode, Texture2D& texture, PngBuffer& buffer)
{
    if (setjmp(png_jmpbuf(decode.png)))
        return false;
    png_set_read_fn(decode.png, &buffer, ReadPngBytes);
    png_read_info(decode.png, decode.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(decode.png, decode.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (width > 10000 || height > 10000)
        return false;
    // From here to png_read_update_info the png_set calls register conversions that bring the
    // file's colour type to four bytes a pixel, alpha first. A 4-bit grey value of 8 becomes 136,
    // is copied to red, green and blue, and gets 255 as its alpha.
    png_set_strip_16(decode.png);
    png_set_packing(decode.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(decode.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(decode.png);
    if (png_get_valid(decode.png, decode.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(decode.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(decode.png);
    // Files with alpha have it moved to the front; files without it get an opaque byte there from
    // the filler, which does nothing to rows that have alpha.
    png_set_swap_alpha(decode.png);
    png_set_filler(decode.png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Corrects for a display gamma of 2.0 when the file states its own; a file gamma of 0.5 times
    // 2.0 is 1 and changes nothing.
    if (png_get_gAMA(decode.png, decode.info, &fileGamma))
        png_set_gamma(decode.png, 2.0, fileGamma);
    png_set_interlace_handling(decode.png);
    png_read_update_info(decode.png, decode.info);
    // Every row must now hold alpha, red, green and blue bytes; anything else would not fit.
    if (png_get_rowbytes(decode.png, decode.info) != png_size_t(width) * 4)
        return false;

    if (texture.GetDataWidth() != int(width) || texture.GetDataHeight() != int(height) || texture.GetTextureFormat() != kTexFormatARGB32)
    {
        if (!texture.InitTexture(int(width), int(height), kTexFormatARGB32, texture.HasMipMap(), 1))
            return false;
    }
    ImageReference view;
    if (!texture.GetWriteImageReference(&view, 0, 0) || view.GetWidth() != int(width) || view.GetHeight() != int(height))
        return false;
    // The rows of an interlaced file are filled over several passes, so png_read_image needs the
    // whole table of row pointers at once. Row 0 of the file points at the last row of the view.
    decode.rows->resize(height);
    for (png_uint_32 i = 0; i < height; ++i)
        (*decode.rows)[i] = view.GetRowPtr(int(height - 1 - i));
    png_read_image(decode.png, decode.rows->data());
    png_read_end(decode.png, nullptr);
    return true;
}
}

bool LoadPngIntoTexture(Texture2D& texture, const UInt8* data, size_t size)
{
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    PngDecode decode;
    std::vector<png_bytep> rows;
    decode.rows = &rows;
    decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentPngError, IgnorePngWarning);
    if (decode.png == nullptr)
        return false;
    decode.info = png_create_info_struct(decode.png);
    if (decode.info == nullptr)
    {
        png_destroy_read_struct(&decode.png, nullptr, nullptr);
        return false;
    }
    // Reading starts at 0, since png_sig_cmp looked at the signature without consuming it.
    PngBuffer buffer = {data, size, 0};
    const bool decoded = DecodePng(decode, texture, buffer);
    png_destroy_read_struct(&decode.png, &decode.info, nullptr);
    return decoded;
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size)
{
    bool loaded = LoadJpegIntoTexture(texture, data, size) || LoadPngIntoTexture(texture, data, size);
    if (!loaded)
    {
        // The question mark in the texture's place; the answer still says nothing was decoded.
        if (texture.InitTexture(8, 8, kTexFormatRGB24, false, 1))
        {
            ImageReference view;
            if (texture.GetWriteImageReference(&view, 0, 0))
                view.BlitImage(ImageReference(8, 8, 24, kTexFormatRGB24, const_cast<UInt8*>(kDummyErrorImage)));
        }
    }
    texture.UpdateImageData();
    return loaded;
}

// ---------------------------------------------------------------------------------------------
// PNG encoding

namespace
{
void AppendPngBytes(png_structp png, png_bytep data, png_size_t count)
{
    std::vector<UInt8>* out = static_cast<std::vector<UInt8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// Nothing is buffered, but a function has to be given: with a null one libpng uses its own, which
// treats the io pointer as a FILE.
void FlushPngBytes(png_structp)
{
}

struct PngEncode
{
    png_structp png = nullptr;
    png_infop info = nullptr;
};

bool EncodePng(PngEncode& encode, const Image& pixels, bool hasAlpha, std::vector<UInt8>& out)
{
    if (setjmp(png_jmpbuf(encode.png)))
        return false;
    out.reserve(4096);
    png_set_write_fn(encode.png, &out, AppendPngBytes, FlushPngBytes);
    png_set_compression_level(encode.png, 1);
    // The colour type must match the pixels' format, because png_write_row takes 3 or 4 bytes a
    // pixel from the row on the strength of it.
    png_set_IHDR(encode.png, encode.info, png_uint_32(pixels.GetWidth()), png_uint_32(pixels.GetHeight()), 8,
        hasAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(encode.png, encode.info);
    // The picture's top row first: the image's last row.
    for (int y = pixels.GetHeight() - 1; y >= 0; --y)
        png_write_row(encode.png, pixels.GetRowPtr(y));
    png_write_end(encode.png, encode.info);
    return true;
}
}

bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<UInt8>& out)
{
    out.clear();
    if (image.IsEmpty() || image.GetFormat() == kTexFormatARGBFloat)
        return false;
    // Whatever is not RGB24 or RGB565 is written with alpha, as four bytes a pixel.
    const bool hasAlpha = image.GetFormat() != kTexFormatRGB24 && image.GetFormat() != kTexFormatRGB565;
    Image pixels(image.GetWidth(), image.GetHeight(), hasAlpha ? kTexFormatRGBA32 : kTexFormatRGB24);
    if (pixels.IsEmpty())
        return false;
    pixels.BlitImage(image, ImageReference::kBlitCopy);

    PngEncode encode;
    encode.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentPngError, IgnorePngWarning);
    if (encode.png == nullptr)
        return false;
    encode.info = png_create_info_struct(encode.png);
    if (encode.info == nullptr)
    {
        png_destroy_write_struct(&encode.png, nullptr);
        return false;
    }
    const bool encoded = EncodePng(encode, pixels, hasAlpha, out);
    png_destroy_write_struct(&encode.png, &encode.info);
    // An error midway leaves the bytes written so far in the vector, so they are dropped and the
    // caller gets an empty one.
    if (!encoded)
        out.clear();
    return encoded && !out.empty();
}

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    // Encoded before the file is opened: a failure leaves whatever was at the path untouched.
    std::vector<UInt8> bytes;
    if (!ConvertImageToPNGBuffer(image, bytes))
    {
        ErrorString("Can't encode the image as PNG for the file " + path);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        ErrorString("Failed to write PNG file " + path + ": it cannot be opened");
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing writes out what the stream still buffers, so a full disk may show up here and not in
    // fwrite. It runs whatever fwrite returned, so the file is closed before the removal below.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        std::remove(path.c_str());
        ErrorString("Failed to write PNG file " + path + ": the disk took only part of it");
        return false;
    }
    return true;
}
