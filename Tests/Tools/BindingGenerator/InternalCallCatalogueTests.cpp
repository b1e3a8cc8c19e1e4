#include "Tools/BindingGenerator/InternalCallCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace bindings;

namespace
{
const char kHeader[] = "unit\tmanaged\tnative\tkind\tsignature\tdeclared\towner\tbuilt\ttransition\n";

std::vector<InternalCall> ReadCheckedInCatalogue()
{
    std::vector<InternalCall> calls;
    std::string error;
    EXPECT_TRUE(ReadCatalogue(std::string(HALVO_SOURCE_DIR) + "/Runtime/Export/InternalCalls.tsv", calls, error)) << error;
    return calls;
}

bool HasProblemContaining(const std::vector<std::string>& problems, const std::string& text)
{
    for (const std::string& p : problems)
        if (p.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(InternalCallCatalogue, TheCheckedInCatalogueHoldsEveryCallOnceInItsUnit)
{
    std::vector<InternalCall> calls = ReadCheckedInCatalogue();
    for (const std::string& problem : CheckCatalogue(calls))
        ADD_FAILURE() << problem;

    EXPECT_EQ(calls.size(), 1376u);
    const std::map<std::string, size_t> expected = {
        {"ExportBaseClass", 279}, {"ExportAnimations", 86}, {"ExportGraphics", 498}, {"ExportGUI", 4},
        {"ExportGUIUtility", 44}, {"ExportHandles", 14}, {"ExportMath", 26}, {"ExportNetworking", 107},
        {"ExportNewDynamics", 281}, {"ExportScriptAssets", 2}, {"ExportUtils", 18}, {"ExportiPhoneInput", 17}};
    std::map<std::string, size_t> counts;
    std::set<std::string> names;
    for (const InternalCall& call : calls)
    {
        ++counts[call.unit];
        names.insert(call.managedName);
    }
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(names.size(), calls.size());
}

TEST(InternalCallCatalogue, KnownRowsKeepTheirShape)
{
    std::map<std::string, const InternalCall*> byName;
    std::vector<InternalCall> calls = ReadCheckedInCatalogue();
    for (const InternalCall& call : calls)
        byName[call.managedName] = &call;

    struct Case
    {
        const char* managed;
        const char* unit;
        bool isStatic;
        const char* native;
    } cases[] = {
        {"HalvoEngine.Object::INTERNAL_CALL_CompareBaseObjects", "ExportBaseClass", true, "Object_CUSTOM_CompareBaseObjects"},
        {"HalvoEngine.Transform::get_position", "ExportBaseClass", false, "Transform_Get_Custom_PropPosition"},
        {"HalvoEngine.Time::get_deltaTime", "ExportBaseClass", true, "Time_Get_Custom_PropDeltaTime"},
        {"HalvoEngine.AnimationClip::.ctor", "ExportAnimations", false, "AnimationClip_CUSTOM_ctor"},
        {"HalvoEngine.Camera::get_current", "ExportGraphics", true, "Camera_Get_Custom_PropCurrent"},
        {"HalvoEngine.GUIClip::INTERNAL_CALL_EndThroughException", "ExportGUIUtility", true, "GUIClip_CUSTOM_EndThroughException"},
        {"HalvoEngine.Event::INTERNAL_CALL_ConvertCStringToString", "ExportHandles", true, "Event_CUSTOM_ConvertCStringToString"},
        {"HalvoEngine.Mathf::INTERNAL_CALL_PerlinNoise", "ExportMath", true, "Mathf_CUSTOM_PerlinNoise"},
        {"HalvoEngine.Ping::.ctor", "ExportNetworking", false, "Ping_CUSTOM_ctor"},
        {"HalvoEngine.ConfigurableJoint::set_configuredInWorldSpace", "ExportNewDynamics", false,
         "ConfigurableJoint_Set_Custom_PropConfiguredInWorldSpace"},
        {"HalvoEngine.TextAsset::get_bytes", "ExportScriptAssets", false, "TextAsset_Get_Custom_PropBytes"},
        {"HalvoEngine.WWW::get_assetBundle", "ExportUtils", false, "WWW_Get_Custom_PropAssetBundle"},
        {"HalvoEngine.iPhoneSettings::get_systemVersion", "ExportiPhoneInput", true, "iPhoneSettings_Get_Custom_PropSystemVersion"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.managed);
        auto found = byName.find(c.managed);
        ASSERT_NE(found, byName.end());
        EXPECT_EQ(found->second->unit, c.unit);
        EXPECT_EQ(found->second->isStatic, c.isStatic);
        EXPECT_EQ(found->second->native, c.native);
    }
    // The engine assembly declares exactly the interface's internal-call members, the character
    // controller's two the showcase's walker calls, the curve's constructor call and evaluation,
    // which the showcase's bobbing script uses, the 25 of web requests, bundles, resources, text
    // assets and opening addresses that scripts fetching bundles call, the data folder and
    // activation the showcase's bundle loader calls, the configurable joint's drive target, which
    // the showcase's flipper sets, the motor torque, brake torque and steer angle the showcase's
    // car sets, the camera's field of view the showcase's panel sets, the game object's renderer,
    // the renderer's own material and the material's colour, with which the panel tints the
    // pitch, the 63 more of the texture classes, whose every call scripts reach, the light's
    // intensity and the scene's ambient light and fog the showcase's dimmer sets and reads, the
    // lens flare's brightness, the skybox's material and the projector's size the showcase's
    // effects probe reads, the line renderer's point count and points the showcase's waving line
    // sets, the transform's local scale and the sphere and capsule colliders' radii, by which the
    // game's pieces know when they stand in the ball and where they touch it, and the members its
    // own GUI classes call, which the interface's list leaves to the GUI.
    size_t declared = 0, gui = 0;
    for (const InternalCall& call : calls)
        (call.owner == "gui" ? gui : declared) += call.declared ? 1 : 0;
    EXPECT_EQ(declared, 87u + 2u + 2u + 25u + 2u + 1u + 3u + 2u + 3u + 63u + 6u + 3u + 2u + 3u);
    // The GUI's: colours, enabled flag and depth (4), the utility's manager flags, copy buffer and
    // skin (11), the style's default font (1), the settings' cursor flash speed (1), the clip
    // stack's members (11) and the managed style's record calls (9).
    EXPECT_EQ(gui, 37u);
    // Entered without the collector-safe switch: the calls that neither block nor call back into
    // managed code and that scripts make by the hundred a frame (the maths, a transform's
    // placement, the touches and accelerometer, the clock); a call that hands back an engine
    // object (its twin may be made by a managed constructor), sends script messages or reads
    // files keeps the switch.
    std::set<std::string> withoutTransition;
    for (const InternalCall& call : calls)
    {
        if (call.withoutTransition)
        {
            withoutTransition.insert(call.owner);
            EXPECT_TRUE(call.IsBuilt()) << call.managedName;
        }
    }
    EXPECT_EQ(withoutTransition, std::set<std::string>({"math", "transform", "input", "application"}));
    EXPECT_TRUE(byName.at("HalvoEngine.Transform::set_position")->withoutTransition);
    EXPECT_TRUE(byName.at("HalvoEngine.Time::get_deltaTime")->withoutTransition);
    for (const char* keeps : {"HalvoEngine.Transform::get_parent", "HalvoEngine.Transform::set_parent", "HalvoEngine.Transform::INTERNAL_CALL_Find",
             "HalvoEngine.iPhoneSettings::get_uniqueIdentifier", "HalvoEngine.Time::set_timeScale", "HalvoEngine.Object::INTERNAL_CALL_Destroy"})
        EXPECT_FALSE(byName.at(keeps)->withoutTransition) << keeps;
    // The landed input calls are the built ones.
    for (const InternalCall& call : calls)
    {
        if (call.unit == "ExportiPhoneInput")
        {
            EXPECT_TRUE(call.IsBuilt()) << call.managedName;
        }
    }
}

TEST(InternalCallCatalogue, SignaturesReadTheirParametersOrSayWhatIsMissing)
{
    struct Case
    {
        const char* text;
        bool parses;
        bool known;
        size_t parameters;
    } cases[] = {
        {"void()", true, true, 0},
        {"?", true, false, 0},
        {"?()", true, false, 0},
        {"bool(Collider self, ref Ray ray, out RaycastHit hitInfo, float distance)", true, true, 4},
        {"GameObject[](string tag)", true, true, 1},
        {"void(? value)", true, false, 1},
        {"?(AssetUtility self, ? path, ...)", true, false, 2},
        {"Object(System.Type type)", true, true, 1},
        {"void(int)", false, false, 0},
        {"void(in int value)", false, false, 0},
        {"void(int value", false, false, 0},
        {"(int value)", false, false, 0},
        {"void(int 3d)", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Signature signature;
        std::string error;
        EXPECT_EQ(ParseSignature(c.text, signature, error), c.parses) << error;
        if (!c.parses)
        {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(signature.known, c.known);
        EXPECT_EQ(signature.parameters.size(), c.parameters);
    }
    Signature raycast;
    std::string error;
    ASSERT_TRUE(ParseSignature("bool(Collider self, ref Ray ray, out RaycastHit hitInfo, float distance)", raycast, error));
    EXPECT_EQ(raycast.returnType, "bool");
    EXPECT_EQ(raycast.parameters[1].modifier, "ref");
    EXPECT_EQ(raycast.parameters[1].type, "Ray");
    EXPECT_EQ(raycast.parameters[2].modifier, "out");
    EXPECT_EQ(raycast.parameters[2].name, "hitInfo");
}

TEST(InternalCallCatalogue, UnreadableRowsNameTheirLine)
{
    struct Case
    {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "empty"},
        {"unit\tmanaged\n", "line 1"},
        {"unit\tmanaged\tnative\tkind\tsignature\tdeclared\tpart\tbuilt\ttransition\n", "instead of \"owner\""},
        {std::string(kHeader) + "ExportGUI\tHalvoEngine.GUI::get_depth\tGUI_Get\tstatic\t?()\t-\t-\tgc-safe\n", "line 2"},
        {std::string(kHeader) + "ExportGUI\tHalvoEngine.GUI::get_depth\tGUI_Get\tvirtual\t?()\t-\tx\t-\tgc-safe\n", "kind \"virtual\""},
        {std::string(kHeader) + "ExportGUI\tHalvoEngine.GUI::get_depth\tGUI_Get\tstatic\tint(\t-\tx\t-\tgc-safe\n", "signature"},
        {std::string(kHeader) + "ExportGUI\tHalvoEngine.GUI::get_depth\tGUI_Get\tstatic\t?()\tno\tx\t-\tgc-safe\n", "declared \"no\""},
        {std::string(kHeader) + "ExportGUI\tHalvoEngine.GUI::get_depth\tGUI_Get\tstatic\t?()\t-\tx\t-\traw\n", "transition \"raw\""},
    };
    for (const Case& c : cases)
    {
        std::vector<InternalCall> calls;
        std::string error;
        EXPECT_FALSE(ParseCatalogue(c.text, calls, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(InternalCallCatalogue, TheCheckFindsEveryKindOfBrokenRow)
{
    // Each case damages one row of a copy of the real catalogue.
    std::vector<InternalCall> original = ReadCheckedInCatalogue();
    ASSERT_GT(original.size(), 300u);
    struct Case
    {
        const char* what;
        void (*damage)(std::vector<InternalCall>&);
        const char* problem;
    } cases[] = {
        {"repeated name", [](std::vector<InternalCall>& c) { c[1].managedName = c[0].managedName; }, "registered twice"},
        {"shared native", [](std::vector<InternalCall>& c) { c[1].native = c[0].native; }, "already serves line"},
        {"native not an identifier", [](std::vector<InternalCall>& c) { c[2].native = "Object::Destroy"; }, "not an identifier"},
        {"malformed member", [](std::vector<InternalCall>& c) { c[3].member = "Destroy"; }, "not a name of the form"},
        {"unknown unit", [](std::vector<InternalCall>& c) { c[4].unit = "ExportTerrain"; }, "no binding unit"},
        {"unit out of order", [](std::vector<InternalCall>& c) { c[0].unit = "ExportAnimations"; }, "ExportBaseClass comes after"},
        {"missing row", [](std::vector<InternalCall>& c) { c.erase(c.begin() + 5); }, "ExportBaseClass has 278 calls, not 279"},
        {"instance internal call", [](std::vector<InternalCall>& c) { c[0].isStatic = false; }, "are static"},
        {"built without signature", [](std::vector<InternalCall>& c) { c[6].header = "Runtime/X.h"; c[6].signature.known = false; },
         "built, but"},
        {"declared without signature", [](std::vector<InternalCall>& c) { c[7].declared = true; c[7].header.clear(); c[7].signature.known = false; },
         "declared, but"},
        {"owner by number", [](std::vector<InternalCall>& c) { c[8].owner = "13.102"; }, "owner \"13.102\" is not an area name"},
        {"owner missing", [](std::vector<InternalCall>& c) { c[9].owner = ""; }, "owner \"\" is not"},
        {"owner capitalised", [](std::vector<InternalCall>& c) { c[10].owner = "Physics"; }, "owner \"Physics\" is not"},
        {"owner dangling dash", [](std::vector<InternalCall>& c) { c[11].owner = "physics-"; }, "owner \"physics-\" is not"},
    };
    EXPECT_TRUE(CheckCatalogue(original).empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<InternalCall> damaged = original;
        c.damage(damaged);
        std::vector<std::string> problems = CheckCatalogue(damaged);
        EXPECT_TRUE(HasProblemContaining(problems, c.problem)) << (problems.empty() ? "no problem" : problems[0]);
    }
}
