#pragma once
// PNG and JPEG files made in the tests with the libraries themselves, for the loaders' tests,
// seeds and benchmarks.
#include <cstdint>
#include <vector>

struct TestPNG
{
    int width = 0;
    int height = 0;
    // libpng's colour type and bit depth.
    int colorType = 2;
    int bitDepth = 8;
    bool interlaced = false;
    // Gamma chunk value; 0 writes none.
    double gamma = 0.0;
    // Packed rows as the file stores them, top row first, each of rowBytes bytes.
    std::vector<uint8_t> rows;
    // Palette entries as red, green, blue; transparency chunk bytes.
    std::vector<uint8_t> palette;
    std::vector<uint8_t> transparency;
};

std::vector<uint8_t> EncodeTestPNG(const TestPNG& png);
// components 3 (red, green, blue) or 1 (grey); pixels top row first.
std::vector<uint8_t> EncodeTestJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality = 95);
// A smooth picture of width x height red, green, blue bytes, top row first.
std::vector<uint8_t> GradientPixels(int width, int height);
