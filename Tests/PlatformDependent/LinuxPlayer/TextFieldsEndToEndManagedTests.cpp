// The keyboard typing into the showcase's text fields, and its toggle and toolbar, in the real
// halvo-player, headless with the fixed clock and the sample game's input file of scripted touches,
// keys and text, against a golden from our own runs (the screenshot's tolerance: its 16-bit surface
// rounds every channel).
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using TextFieldsEndToEndTest = ProbedSampleTest;

// A tap on the password field and a typed password; a tap on the name field, "Halvo" typed, the
// backspace key, shift and home selecting back to the start; the tint toolbar's second button and
// the toggle hiding the angle window. The name is logged as it changes, never the password, and
// the frame shows the masked password and the selected name with the pitch tinted gold.
TEST_F(TextFieldsEndToEndTest, TheKeyboardTypesIntoTheFocusedFieldOfTheShowcasesForm)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({}, true));
    const std::string screenshot = m_Folder.Join("form.png");
    std::string input;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("Game/Input/TypeAName.txt"), input));
    std::string output;
    ASSERT_EQ(RunPlayer(40, input, output, {"--screenshot", screenshot}), 0) << output;
    EXPECT_EQ(LogLinesAfter(output, "ShowcasePanel: "),
        (std::vector<std::string>{"name H", "name Ha", "name Hal", "name Halv", "name Halvo", "name Halv", "tint Gold",
            "window hidden"}))
        << output;
    EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
    EXPECT_EQ(output.find("Menu: level 1 loaded"), std::string::npos) << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseTextFields.png", OpaqueRGBAPixels(file), file.width,
        file.height, kScreenshotTolerance));
}
} // namespace
