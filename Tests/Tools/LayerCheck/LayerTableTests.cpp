// The layer check on small source trees of its own; CTest runs it on the project's own tree.
#include "Tools/LayerCheck/LayerTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace layers;

namespace
{
const char kTable[] = "# bottom first\n"
                      "Runtime/Utilities\n"
                      "Runtime/Serialize Runtime/BaseClasses  # one floor\n"
                      "\n"
                      "Runtime/Graphics\n"
                      "PlatformDependent/Host\n";
}

// A source tree of the test's own under /tmp, and the table above.
class SourceTree : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/halvo-layers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::string error;
        ASSERT_TRUE(ParseLayerTable(kTable, m_Table, error)) << error;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }
    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories((fs::path(m_Root) / path).parent_path());
        std::ofstream(fs::path(m_Root) / path) << text;
    }

    std::string m_Root;
    LayerTable m_Table;
};

TEST(LayerTable, ReadsFloorsBottomFirstWithSharedFloorsAndComments)
{
    LayerTable table;
    std::string error;
    ASSERT_TRUE(ParseLayerTable(kTable, table, error)) << error;
    ASSERT_EQ(table.floors.size(), 4u);
    EXPECT_EQ(table.floorOfUnit.at("Runtime/Utilities"), 0);
    EXPECT_EQ(table.floorOfUnit.at("Runtime/Serialize"), 1);
    EXPECT_EQ(table.floorOfUnit.at("Runtime/BaseClasses"), 1);
    EXPECT_EQ(table.floorOfUnit.at("PlatformDependent/Host"), 3);
}

TEST(LayerTable, RefusesWhatIsNoUnitAndUnitsListedTwice)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"Runtime/Utilities\nRuntime/Utilities\n", "line 2: \"Runtime/Utilities\" is listed twice"},
        {"Runtime/Camera/RenderLayers\n", "line 1: \"Runtime/Camera/RenderLayers\" is not a folder directly under Runtime, External or PlatformDependent"},
        {"Tools/DataBuilder\n", "line 1: \"Tools/DataBuilder\" is not a folder directly under Runtime, External or PlatformDependent"},
        {"# only a comment\n\n", "the table lists no layer"},
    };
    for (const auto& c : cases)
    {
        LayerTable table;
        std::string error;
        EXPECT_FALSE(ParseLayerTable(c.text, table, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(LayerTable, UnitsAreTheFoldersDirectlyUnderTheRoots)
{
    EXPECT_EQ(UnitOfPath("Runtime/Camera/RenderLayers/GUILayer.h"), "Runtime/Camera");
    EXPECT_EQ(UnitOfPath("External/varnix/Library/parser.h"), "External/varnix");
    EXPECT_EQ(UnitOfPath("PlatformDependent/LinuxPlayer/main.cpp"), "PlatformDependent/LinuxPlayer");
    EXPECT_EQ(UnitOfPath("Tools/AssetWriter/AssetFileWriter.h"), "");
    EXPECT_EQ(UnitOfPath("Runtime/File.h"), "");
    EXPECT_EQ(UnitOfPath("gtest/gtest.h"), "");
}

TEST_F(SourceTree, AnIncludeOfAHigherLayerIsReportedWithFileLineAndBothLayers)
{
    Write("Runtime/Utilities/Log.h", "#pragma once\n");
    Write("Runtime/Graphics/Texture.h", "#pragma once\n#include \"Runtime/Utilities/Log.h\"\n");
    // Same floor both ways, the own unit, a system header and a tool are all allowed.
    Write("Runtime/Serialize/Reader.h", "#include \"Runtime/BaseClasses/Object.h\"\n#include <vector>\n");
    Write("Runtime/BaseClasses/Object.h", "#include \"Runtime/Serialize/Reader.h\"\n#include \"Runtime/BaseClasses/Other.h\"\n");
    Write("Runtime/BaseClasses/Object.cpp",
        "#include \"Runtime/BaseClasses/Object.h\"\n"
        "\n"
        "  #  include \"Runtime/Graphics/Texture.h\"\n"
        "#include \"PlatformDependent/Host/Host.h\"\n");
    Write("Runtime/Utilities/Log.cpp", "#include \"Tools/AssetWriter/Writer.h\"\n");

    const CheckResult result = CheckIncludes(m_Root, m_Table);
    ASSERT_EQ(result.violations.size(), 2u);
    EXPECT_EQ(result.violations[0].Describe(m_Table),
        "Runtime/BaseClasses/Object.cpp:3: Runtime/BaseClasses (layer 2) includes Runtime/Graphics (layer 3), which stands above it");
    EXPECT_EQ(result.violations[1].Describe(m_Table),
        "Runtime/BaseClasses/Object.cpp:4: Runtime/BaseClasses (layer 2) includes PlatformDependent/Host (layer 4), which stands above it");
    EXPECT_TRUE(result.unplacedUnits.empty());
    EXPECT_EQ(result.filesRead, 6);
}

TEST_F(SourceTree, AFolderWithoutALayerIsReportedWhetherItHoldsFilesOrIsOnlyIncluded)
{
    Write("Runtime/Utilities/Log.h", "#include \"Runtime/Newcomer/Thing.h\"\n");
    Write("External/library/lib.h", "#pragma once\n");
    const CheckResult result = CheckIncludes(m_Root, m_Table);
    EXPECT_TRUE(result.violations.empty());
    EXPECT_EQ(result.unplacedUnits, (std::vector<std::string>{"External/library", "Runtime/Newcomer"}));
}
