// The layer check on small source trees of its own; CTest runs it on the project's own tree.
#include "Tools/LayerCheck/LayerTable.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace layers;

namespace
{
// Six lines make four floors: the comment line and the blank one take none, and the two units
// sharing a line share floor 1. Floors are stored counting from zero, while the reports below
// print them counting from one, so floor 1 reads "layer 2".
const char kTable[] = "# bottom first\n"
                      "Runtime/Utilities\n"
                      "Runtime/Serialize Runtime/BaseClasses  # one floor\n"
                      "\n"
                      "Runtime/Graphics\n"
                      "PlatformDependent/Host\n";

// A folder inside a unit with a line of its own, and system headers kept to some units.
const char kRuledTable[] = "Runtime/Utilities\n"
                           "Runtime/Graphics/Kit\n"
                           "Runtime/Graphics\n"
                           "PlatformDependent/Host\n"
                           "<kit*> <KitMath/*>   Runtime/Graphics/Kit\n"
                           "<window.h> <GL/*> PlatformDependent/Host Runtime/Graphics  # two units\n";
}

// A source tree of the test's own in a temporary folder, and the table above.
class SourceTree : public testing::Test
{
protected:
    // The assertions here are fatal on purpose: when one fails, the test body is skipped instead
    // of running on a missing folder or a half-read table.
    void SetUp() override
    {
        m_Root = MakeTestFolder("layers");
        ASSERT_FALSE(m_Root.empty());
        std::string error;
        ASSERT_TRUE(ParseLayerTable(kTable, m_Table, error)) << error;
    }
    void TearDown() override
    {
        // The overload taking an error code does not throw, so a folder that can't be removed does
        // not turn a passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }
    // Takes a path relative to the tree's root, with forward slashes, and replaces a file already
    // there.
    void Write(const std::string& path, const std::string& text)
    {
        // Folders that already exist are accepted, so several files can be written into one unit.
        fs::create_directories((fs::path(m_Root) / path).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before CheckIncludes reads the tree.
        std::ofstream(fs::path(m_Root) / path) << text;
    }

    std::string m_Root;
    // Filled from kTable before each test; a test that needs header rules parses another table
    // into it.
    LayerTable m_Table;
};

TEST(LayerTable, ReadsFloorsBottomFirstWithSharedFloorsAndComments)
{
    LayerTable table;
    std::string error;
    ASSERT_TRUE(ParseLayerTable(kTable, table, error)) << error;
    // A fatal check on the count comes first; the lookups below use at(), which throws for a unit
    // that was not read and so fails the test too.
    ASSERT_EQ(table.floors.size(), 4u);
    EXPECT_EQ(table.floorOfUnit.at("Runtime/Utilities"), 0);
    EXPECT_EQ(table.floorOfUnit.at("Runtime/Serialize"), 1);
    EXPECT_EQ(table.floorOfUnit.at("Runtime/BaseClasses"), 1);
    EXPECT_EQ(table.floorOfUnit.at("PlatformDependent/Host"), 3);
}

// Each text breaks one rule, and the whole message is compared, line number included. Only the
// table without layers has no line to blame, so its message names none.
TEST(LayerTable, RefusesWhatIsNoUnitAndUnitsListedTwice)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"Runtime/Utilities\nRuntime/Utilities\n", "line 2: \"Runtime/Utilities\" is listed twice"},
        {"Runtime/Camera/RenderLayers\n", "line 1: \"Runtime/Camera/RenderLayers\" lies inside no folder listed above it"},
        // A folder inside a unit stands below it, never beside or above.
        {"Runtime/Dynamics\nRuntime/Dynamics/Kit\n", "line 2: \"Runtime/Dynamics/Kit\" lies inside no folder listed above it"},
        {"Runtime/Dynamics Runtime/Dynamics/Kit\n", "line 1: \"Runtime/Dynamics/Kit\" lies inside no folder listed above it"},
        {"Tools/DataBuilder\n", "line 1: \"Tools/DataBuilder\" is not a folder under Runtime, External or PlatformDependent"},
        {"# only a comment\n\n", "the table lists no layer"},
        {"Runtime/Utilities\n<mono/*>\n", "line 2: the headers name no unit that may include them"},
        {"Runtime/Utilities\n<mono/* Runtime/Utilities\n", "line 2: \"<mono/*\" is not a header in angle brackets"},
        {"<mono/*> Runtime/Mono\nRuntime/Utilities\n", "line 1: \"Runtime/Mono\" is not a unit of the table"},
    };
    for (const auto& c : cases)
    {
        // A new table for each case keeps units read before one refusal from causing the next.
        LayerTable table;
        std::string error;
        EXPECT_FALSE(ParseLayerTable(c.text, table, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// UnitOfPath needs no table: it keeps the root and the one folder below it, so
// "Runtime/Camera/RenderLayers/GUILayer.h" gives "Runtime/Camera". A file directly under a root,
// or a path under another root, belongs to no unit and gives an empty string.
TEST(LayerTable, UnitsAreTheFoldersDirectlyUnderTheRoots)
{
    EXPECT_EQ(UnitOfPath("Runtime/Camera/RenderLayers/GUILayer.h"), "Runtime/Camera");
    EXPECT_EQ(UnitOfPath("External/varnix/Library/parser.h"), "External/varnix");
    EXPECT_EQ(UnitOfPath("PlatformDependent/LinuxPlayer/main.cpp"), "PlatformDependent/LinuxPlayer");
    EXPECT_EQ(UnitOfPath("Tools/AssetWriter/AssetFileWriter.h"), "");
    EXPECT_EQ(UnitOfPath("Runtime/File.h"), "");
    EXPECT_EQ(UnitOfPath("gtest/gtest.h"), "");
}

// Unlike UnitOfPath, UnitOf knows the folders listed inside units and picks the deepest one. Whole
// folder names must match: "Kitchen" begins with "Kit" but stays in Runtime/Graphics.
// Runtime/Camera is not in this table and still gets its name, as a unit without a floor must be
// nameable in a report.
TEST(LayerTable, AFileBelongsToTheDeepestUnitThatHoldsIt)
{
    LayerTable table;
    std::string error;
    ASSERT_TRUE(ParseLayerTable(kRuledTable, table, error)) << error;
    EXPECT_EQ(table.floorOfUnit.at("Runtime/Graphics/Kit"), 1);
    // The two lines that begin with angle brackets become header rules and take no floor.
    ASSERT_EQ(table.headerRules.size(), 2u);
    const struct
    {
        const char* path;
        const char* unit;
    } cases[] = {
        {"Runtime/Graphics/Kit/Body.h", "Runtime/Graphics/Kit"},
        {"Runtime/Graphics/Kit/Inner/Shape.h", "Runtime/Graphics/Kit"},
        {"Runtime/Graphics/Mesh/Mesh.h", "Runtime/Graphics"},
        {"Runtime/Graphics/Kitchen.h", "Runtime/Graphics"},
        {"Runtime/Graphics/Kitchen/Sink.h", "Runtime/Graphics"},
        {"Runtime/Camera/Camera.h", "Runtime/Camera"},
        {"Tools/AssetWriter/AssetFileWriter.h", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.UnitOf(c.path), c.unit) << c.path;
}

TEST_F(SourceTree, AnIncludeOfAHigherLayerIsReportedWithFileLineAndBothLayers)
{
    Write("Runtime/Utilities/Log.h", "#pragma once\n");
    Write("Runtime/Graphics/Texture.h", "#pragma once\n#include \"Runtime/Utilities/Log.h\"\n");
    // Same floor both ways, the own unit, a system header and a tool are all allowed.
    Write("Runtime/Serialize/Reader.h", "#include \"Runtime/BaseClasses/Object.h\"\n#include <vector>\n");
    // Object.h and Reader.h include each other, which a shared floor allows. Other.h is never
    // written: an include is judged by its path alone, whether or not the file exists.
    Write("Runtime/BaseClasses/Object.h", "#include \"Runtime/Serialize/Reader.h\"\n#include \"Runtime/BaseClasses/Other.h\"\n");
    Write("Runtime/BaseClasses/Object.cpp",
        "#include \"Runtime/BaseClasses/Object.h\"\n"
        "\n"
        "  #  include \"Runtime/Graphics/Texture.h\"\n"
        "#include \"PlatformDependent/Host/Host.h\"\n");
    // A path under Tools has no unit, hence no floor to compare, even when the lowest layer
    // includes it.
    Write("Runtime/Utilities/Log.cpp", "#include \"Tools/AssetWriter/Writer.h\"\n");

    const CheckResult result = CheckIncludes(m_Root, m_Table);
    // Fatal, because the next checks index both entries.
    ASSERT_EQ(result.violations.size(), 2u);
    EXPECT_EQ(result.violations[0].Describe(m_Table),
        "Runtime/BaseClasses/Object.cpp:3: Runtime/BaseClasses (layer 2) includes Runtime/Graphics (layer 3), which stands above it");
    EXPECT_EQ(result.violations[1].Describe(m_Table),
        "Runtime/BaseClasses/Object.cpp:4: Runtime/BaseClasses (layer 2) includes PlatformDependent/Host (layer 4), which stands above it");
    EXPECT_TRUE(result.unplacedUnits.empty());
    // The six files written above, each counted once however often it is included.
    EXPECT_EQ(result.filesRead, 6);
}

// A unit without a floor can't be above or below another, so it goes to unplacedUnits and not to
// the violations. Runtime/Newcomer exists only as an include and External/library only as a
// folder; both must be found, and they are expected in alphabetical order, not in the order
// written.
TEST_F(SourceTree, AFolderWithoutALayerIsReportedWhetherItHoldsFilesOrIsOnlyIncluded)
{
    Write("Runtime/Utilities/Log.h", "#include \"Runtime/Newcomer/Thing.h\"\n");
    Write("External/library/lib.h", "#pragma once\n");
    const CheckResult result = CheckIncludes(m_Root, m_Table);
    EXPECT_TRUE(result.violations.empty());
    EXPECT_EQ(result.unplacedUnits, (std::vector<std::string>{"External/library", "Runtime/Newcomer"}));
}

TEST_F(SourceTree, ASystemHeaderOutsideItsUnitsIsReportedWithFileLineAndTheUnitsThatMayIncludeIt)
{
    std::string error;
    // Parsed over the fixture's table, so the layers in the reports are this table's: the kit is 2
    // and Runtime/Graphics 3.
    ASSERT_TRUE(ParseLayerTable(kRuledTable, m_Table, error)) << error;
    // The kit and the units a header's rule names may include it, and anyone a header no rule names.
    Write("Runtime/Graphics/Kit/Body.cpp", "#include <kitWorld.h>\n#include <KitMath/Vector.h>\n#include <vector>\n");
    Write("Runtime/Graphics/Texture.cpp",
        "#include \"Runtime/Graphics/Kit/Body.h\"\n"
        "#include <GL/gl.h>\n"
        "  #  include <kitWorld.h>\n"
        "#include <KitMathematics.h>\n");
    Write("PlatformDependent/Host/Window.cpp", "#include <window.h>\n#include <GL/glext.h>\n#include <KitMath/Vector.h>\n");
    // The kit cannot reach back up into the folder that holds it, nor see the window's headers.
    Write("Runtime/Graphics/Kit/Shape.cpp", "#include \"Runtime/Graphics/Texture.h\"\n#include <window.h>\n#include <windows.h>\n");
    Write("Runtime/Utilities/Log.cpp", "#include <GL/gl.h>\n");

    const CheckResult result = CheckIncludes(m_Root, m_Table);
    std::vector<std::string> reports;
    for (const Violation& violation : result.violations)
        reports.push_back(violation.Describe(m_Table));
    // Reports come sorted by path and then by line, whatever order the files were written in.
    // Those about header rules give no layers, since only the named units count:
    // PlatformDependent/Host is refused <KitMath/Vector.h> although it stands on the top floor.
    // <windows.h> is missing from the list because the rule for <window.h> matches that exact
    // name.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "PlatformDependent/Host/Window.cpp:3: PlatformDependent/Host includes <KitMath/Vector.h>, which only Runtime/Graphics/Kit may include",
                           "Runtime/Graphics/Kit/Shape.cpp:1: Runtime/Graphics/Kit (layer 2) includes Runtime/Graphics (layer 3), which stands above it",
                           "Runtime/Graphics/Kit/Shape.cpp:2: Runtime/Graphics/Kit includes <window.h>, which only PlatformDependent/Host and Runtime/Graphics may include",
                           "Runtime/Graphics/Texture.cpp:3: Runtime/Graphics includes <kitWorld.h>, which only Runtime/Graphics/Kit may include",
                           "Runtime/Utilities/Log.cpp:1: Runtime/Utilities includes <GL/gl.h>, which only PlatformDependent/Host and Runtime/Graphics may include",
                       }));
    EXPECT_TRUE(result.unplacedUnits.empty());
}
