/*
 * Checks a test's picture against a stored PNG and reports the result as a gtest assertion. The
 * picture's size is checked first; then the run either writes it as the new golden and succeeds,
 * or reads the golden and compares pixel by pixel. The comparison fills an expected picture and a
 * difference picture as it goes, so a failure can quote the worst pixel and write both images
 * without a second pass. Pixel arrays here run top row first with four bytes per pixel, and are
 * flipped just before they are written.
 */
#include "Tests/Support/GoldenImage.h"

#include "Runtime/Graphics/Image.h"
#include "Tests/Support/PNGFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

std::string GetGoldenPath(const std::string& golden)
{
    return std::string(HALVO_SOURCE_DIR) + "/Tests/" + golden;
}

std::string GetGoldenFailureFolder()
{
    return std::string(HALVO_BINARY_DIR) + "/golden-failures/";
}

namespace
{
// Creates each folder on the way to a file: "/a/b/c.png" makes "/a" and then "/a/b", and the part
// after the last slash is left alone. The search starts at index 1 so that a leading slash does
// not yield an empty name. The result of mkdir is ignored because most of the folders usually
// exist already.
void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

// Through the engine's own PNG writer, whose images run bottom-up.
bool WritePNG(const std::string& path, const std::vector<uint8_t>& topFirst, int width, int height)
{
    MakeFolders(path);
    Image image(width, height, kTexFormatRGBA32);
    if (image.IsEmpty())
        return false;
    const size_t rowBytes = size_t(width) * 4;
    // Row 0 of the input lands in the image's last row, height - 1, which turns the top-first
    // picture into the bottom-up order.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.GetImageData() + size_t(height - 1 - y) * rowBytes, topFirst.data() + size_t(y) * rowBytes, rowBytes);
    return ConvertImageToPNGFile(image, path);
}

std::string Pixel(const uint8_t* p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
}
}

testing::AssertionResult MatchesGolden(const std::string& golden, const std::vector<uint8_t>& pixels, int width, int height,
    GoldenTolerance tolerance)
{
    // The loops below index by width and height alone, so this check is what keeps them inside the
    // pixel array.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4)
        return testing::AssertionFailure() << "the picture for " << golden << " has " << pixels.size() << " bytes, not " << width << " x "
                                           << height << " x 4";
    const std::string goldenPath = GetGoldenPath(golden);
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    // The value must be exactly "1"; any other setting still compares.
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        if (!WritePNG(goldenPath, pixels, width, height))
            return testing::AssertionFailure() << "cannot write the golden " << goldenPath;
        std::printf("golden written: %s\n", goldenPath.c_str());
        return testing::AssertionSuccess();
    }

    PNGFile file;
    if (!ReadPNGFile(goldenPath, file))
        return testing::AssertionFailure() << "no golden " << goldenPath << " (run with HALVO_UPDATE_GOLDENS=1, look at it, commit it)";
    if (file.width != width || file.height != height)
        return testing::AssertionFailure() << "the golden " << golden << " is " << file.width << " x " << file.height << ", the picture "
                                           << width << " x " << height;
    const int goldenChannels = file.hasAlpha ? 4 : 3;

    // Starting worst at -1 lets the first pixel set it, even with no difference at all.
    int differing = 0, worst = -1, worstX = 0, worstY = 0;
    std::vector<uint8_t> expected(pixels.size());
    std::vector<uint8_t> difference(pixels.size());
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            uint8_t* want = &expected[index * 4];
            std::memcpy(want, &file.pixels[index * goldenChannels], size_t(goldenChannels));
            // A golden without alpha counts as opaque, so the picture's alpha must then be close
            // to 255 as well.
            if (goldenChannels == 3)
                want[3] = 255;
            const uint8_t* got = &pixels[index * 4];
            int largest = 0;
            for (int c = 0; c < 4; ++c)
            {
                const int delta = std::abs(int(want[c]) - int(got[c]));
                // A delta of 3 is stored as 24, and from 32 upwards it saturates at 255. Alpha
                // stays 255 so the difference picture is not transparent.
                largest = std::max(largest, delta);
                // Small differences made visible.
                difference[index * 4 + c] = c == 3 ? 255 : uint8_t(std::min(255, delta * 8));
            }
            // A pixel counts once, by its largest channel delta: with a tolerance of 2, a delta of
            // 2 passes and 3 counts.
            if (largest > tolerance.channel)
                ++differing;
            if (largest > worst)
            {
                worst = largest;
                worstX = x;
                worstY = y;
            }
        }
    }
    if (differing <= tolerance.pixels)
        return testing::AssertionSuccess();

    std::string name = golden;
    // Flattens the path into one file name: "GfxDevice/Goldens/Clear.png" becomes
    // "GfxDevice_Goldens_Clear", so goldens of the same name in different folders keep separate
    // failure pictures.
    std::replace(name.begin(), name.end(), '/', '_');
    name = name.substr(0, name.rfind('.'));
    const std::string folder = GetGoldenFailureFolder();
    const std::string actualPath = folder + name + ".actual.png";
    const std::string differencePath = folder + name + ".difference.png";
    WritePNG(actualPath, pixels, width, height);
    WritePNG(differencePath, difference, width, height);
    const size_t worstIndex = (size_t(worstY) * size_t(width) + size_t(worstX)) * 4;
    return testing::AssertionFailure() << golden << ": " << differing << " pixels differ by more than " << tolerance.channel << " (allowed "
                                       << tolerance.pixels << "); the worst, at x " << worstX << ", y " << worstY
                                       << " from the top, should be " << Pixel(&expected[worstIndex]) << " and is "
                                       << Pixel(&pixels[worstIndex]) << ". Written: " << actualPath << ", " << differencePath;
}
