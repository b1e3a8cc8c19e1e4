// The keyboard typing into the showcase's text fields, and its toggle and toolbar, in the real
// halvo-player, headless with the fixed clock and the sample game's input file of scripted touches,
// keys and text, against a golden from our own runs (the screenshot's tolerance: its 16-bit surface
// rounds every channel).
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// A field keeps no scroll offset, so the showcase's name and password fields take no more
// characters than they show. Each, typed full of the widest character it shows and past its limit
// (the name "W", the built-in font's widest letter; the password any letter, shown as a star), takes
// some, the name logging each as it grows, and shows them with the cursor after them: one column of
// the skin's dark blue cursor inside the field's rim, right of every dark pixel of the characters.
// A limit wider than the field leaves the cursor beyond the field's edge, where it is cut away.
TEST_F(TextFieldsEndToEndTest, TheFormsFieldsTakeNoMoreThanTheyShowAndKeepTheirCursorsInView)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({}, true));
    const struct
    {
        const char* field;
        // The field's left edge and width (its top is at 370, its height 22).
        int left, width;
        char typed;
        bool logged;
    } fields[] = {{"name", 14, 144, 'W', true}, {"password", 164, 142, 's', false}};
    for (const auto& field : fields)
    {
        SCOPED_TRACE(field.field);
        const std::string screenshot = m_Folder.Join(std::string(field.field) + ".png");
        const std::string typed(40, field.typed);
        const std::string tap = std::to_string(field.left + field.width / 2);
        std::string output;
        ASSERT_EQ(RunPlayer(30,
                      "frame 20 touch-begin id=1 x=" + tap + " y=381\n"
                      "frame 21 touch-end id=1\n"
                      "frame 24 text \"" + typed + "\"\n",
                      output, {"--screenshot", screenshot}),
            0)
            << output;
        const std::vector<std::string> names = LogLinesAfter(output, "ShowcasePanel: name ");
        if (field.logged)
        {
            ASSERT_FALSE(names.empty()) << output;
            EXPECT_LT(names.size(), typed.size()) << "the field took every letter";
            for (size_t i = 0; i < names.size(); ++i)
                EXPECT_EQ(names[i], typed.substr(0, i + 1));
        }
        else
        {
            EXPECT_TRUE(names.empty()) << output;
            EXPECT_EQ(output.find(typed.substr(0, 4)), std::string::npos) << output;
        }

        PNGFile file;
        ASSERT_TRUE(ReadPNGFile(screenshot, file));
        const std::vector<uint8_t> pixels = OpaqueRGBAPixels(file);
        auto at = [&](int x, int y) { return &pixels[(size_t(y) * file.width + size_t(x)) * 4]; };
        auto near = [](const uint8_t* pixel, int r, int g, int b) {
            return std::abs(pixel[0] - r) <= 24 && std::abs(pixel[1] - g) <= 24 && std::abs(pixel[2] - b) <= 24;
        };
        // Inside the field's rim of 3 pixels.
        const int kTop = 373, kBottom = 389;
        int cursorColumns = 0, cursor = -1, lastInk = -1;
        for (int x = field.left + 3; x < field.left + field.width - 3; ++x)
        {
            int blue = 0;
            for (int y = kTop; y < kBottom; ++y)
            {
                blue += near(at(x, y), 25, 64, 178);
                if (near(at(x, y), 0, 0, 0))
                    lastInk = x;
            }
            if (blue >= 12)
            {
                ++cursorColumns;
                cursor = x;
            }
        }
        EXPECT_GT(lastInk, 0) << "the characters";
        EXPECT_EQ(cursorColumns, 1) << "the cursor's column";
        EXPECT_GT(cursor, lastInk) << "the cursor after the characters";
    }
}
} // namespace
