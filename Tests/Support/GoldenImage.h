#pragma once
// Compares a picture drawn by a test with its golden PNG in Tests/<Folder>/Goldens/. Goldens come
// from our own runs: with HALVO_UPDATE_GOLDENS=1 the comparison writes the picture as the golden
// (look at it before committing it). A missing golden fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// How far a picture may stray: channels more than `channel` (of 255) apart make a pixel differ,
// and at most `pixels` pixels may differ. llvmpipe repeats itself exactly; the default only
// absorbs Mesa updates. A test that needs more says so.
struct GoldenTolerance
{
    int channel = 2;
    int pixels = 0;
};

// Player screenshots: an RGB565 surface rounds every channel.
const GoldenTolerance kScreenshotTolerance = {8, 0};

// golden: the path below Tests/, e.g. "GfxDevice/Goldens/Clear.png". pixels: red, green, blue,
// alpha, top row first. A failure names the worst pixel and writes the actual picture and the
// difference next to the build, under golden-failures/.
testing::AssertionResult MatchesGolden(const std::string& golden, const std::vector<uint8_t>& pixels, int width, int height,
    GoldenTolerance tolerance = GoldenTolerance());

// Where the golden of that name lies, and the folder failures write their pictures to.
std::string GetGoldenPath(const std::string& golden);
std::string GetGoldenFailureFolder();
