#include "Tools/BindingGenerator/BindingWriter.h"
#include "Tools/BindingGenerator/DeclaredCall.h"
#include "Tools/BindingGenerator/RecordCallCases.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

using namespace bindings;

namespace
{
std::map<std::string, std::string> GenerateFromCheckedInCatalogue(std::vector<InternalCall>* calls = nullptr)
{
    std::vector<InternalCall> rows;
    std::string error;
    EXPECT_TRUE(ReadCatalogue(std::string(HALVO_SOURCE_DIR) + "/Runtime/Export/InternalCalls.tsv", rows, error)) << error;
    std::map<std::string, std::string> files;
    for (const GeneratedFile& file : GenerateBindingFiles(rows))
        EXPECT_TRUE(files.emplace(file.path, file.text).second) << file.path << " written twice";
    if (calls != nullptr)
        *calls = rows;
    return files;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}
} // namespace

TEST(BindingWriter, EveryUnitRegistersItsRowsInOrderWithBuiltFunctionsOrRaisingStandIns)
{
    std::vector<InternalCall> calls;
    std::map<std::string, std::string> files = GenerateFromCheckedInCatalogue(&calls);
    ASSERT_EQ(files.size(), GetBindingUnitShapes().size() + 4);

    std::map<std::string, size_t> lastPosition;
    for (const InternalCall& call : calls)
    {
        SCOPED_TRACE(call.managedName);
        const std::string& unit = files["Runtime/Export/Generated/" + call.unit + ".gen.cpp"];
        std::string entry = "{\"" + call.managedName + "\", ";
        size_t at = unit.find(entry);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, lastPosition[call.unit]) << "out of registration order";
        lastPosition[call.unit] = at;
        std::string function = unit.substr(at + entry.size(), unit.find('\n', at) - at - entry.size());
        if (call.IsBuilt())
        {
            const std::string registered = DeclareInternalCall(call).Adapted() ? "RecordsByReference<&" + call.native + ", "
                                                                                 : "(&" + call.native + ")";
            EXPECT_NE(function.find(registered), std::string::npos) << function;
            EXPECT_NE(unit.find("#include \"" + call.header + "\""), std::string::npos);
        }
        else
            EXPECT_NE(function.find("(&" + call.unit + "NotBuilt<"), std::string::npos) << function;
        // The runtime enters it with the collector-safe switch unless the row says it needs none.
        EXPECT_NE(function.find(call.withoutTransition ? ", kWithoutTransition}," : ", kGCSafeTransition},"), std::string::npos) << function;
    }
    for (const BindingUnitShape& shape : GetBindingUnitShapes())
    {
        const std::string& unit = files["Runtime/Export/Generated/" + std::string(shape.name) + ".gen.cpp"];
        EXPECT_NE(unit.find("void " + std::string(shape.name) + "()\n"), std::string::npos) << shape.name;
        EXPECT_NE(unit.find(", " + std::to_string(shape.callCount) + ");"), std::string::npos) << shape.name;
        EXPECT_NE(files["Runtime/Export/Generated/BindingUnits.gen.cpp"].find(
                      "{\"" + std::string(shape.name) + "\", &" + shape.name + ","),
                  std::string::npos);
    }
}

TEST(BindingWriter, TheOwnerColumnNeverShapesGeneratedText)
{
    std::vector<InternalCall> calls;
    std::map<std::string, std::string> files = GenerateFromCheckedInCatalogue(&calls);
    for (InternalCall& call : calls)
        call.owner = "owner-of-" + call.native;
    std::map<std::string, std::string> reowned;
    for (const GeneratedFile& file : GenerateBindingFiles(calls))
        reowned[file.path] = file.text;
    EXPECT_EQ(reowned, files);
}

TEST(BindingWriter, TheEngineAssemblyDeclaresItsOwnCallsAndTheTestFlavourEveryCall)
{
    std::vector<InternalCall> calls;
    std::map<std::string, std::string> files = GenerateFromCheckedInCatalogue(&calls);
    const std::string& engine = files["Managed/InternalCalls.gen.cs"];
    const std::string& test = files["Managed/InternalCallsTest.gen.cs"];
    // Methods are declared under their own name, accessors as the property of their name.
    auto declares = [](const std::string& text, const InternalCall& call) {
        std::string cls = "class " + call.className, strct = "struct " + call.className;
        size_t start = text.find("public partial " + cls + "\n");
        if (start == std::string::npos)
            start = text.find("public partial " + cls + " :");
        if (start == std::string::npos)
            start = text.find("public partial " + strct + "\n");
        if (start == std::string::npos)
            return false;
        std::string body = text.substr(start, text.find("\n}\n", start) - start);
        if (call.member == ".ctor")
            return body.find("extern " + call.className + "(") != std::string::npos;
        if (call.member.compare(0, 4, "get_") == 0 || call.member.compare(0, 4, "set_") == 0)
        {
            // A record's property has managed accessors beside the internal calls of their names.
            if (IsRecordAccessor(call))
                return body.find(" " + call.member.substr(4) + "\n    {\n") != std::string::npos &&
                       body.find("static extern void " + call.member + "(") != std::string::npos;
            std::regex property(" " + call.member.substr(4) + "\\n    \\{\\n[^}]*" + call.member.substr(0, 3) + ";");
            return std::regex_search(body, property);
        }
        return body.find(" " + call.member + "(") != std::string::npos;
    };
    size_t constructors = 0, guiDeclared = 0;
    for (const InternalCall& call : calls)
    {
        SCOPED_TRACE(call.managedName);
        guiDeclared += call.owner == "gui" && call.declared ? 1 : 0;
        if (call.member == ".ctor" && !call.IsBuilt())
        {
            // A raising constructor would break every class derived from it.
            EXPECT_FALSE(declares(engine, call));
            EXPECT_FALSE(declares(test, call));
            ++constructors;
            continue;
        }
        EXPECT_EQ(declares(engine, call), call.declared);
        EXPECT_TRUE(declares(test, call));
    }
    // Every constructor is built.
    EXPECT_EQ(constructors, 0u);
    // The interface's, the walker's two character controller calls, the showcase curve's two, the
    // 25 of web requests, bundles, resources, text assets and opening addresses, the bundle
    // loader's data folder and activation, the drive flipper's configurable joint target, the
    // car's three wheel settings, the camera's field of view the showcase's panel sets (2), the game
    // object's renderer, the renderer's own material and a material's colour with which the panel
    // tints the pitch (3), the 63 more of the texture classes, the light's intensity and the
    // scene's ambient light and fog the showcase's dimmer sets and reads (6), the lens flare's
    // brightness, skybox's material and projector's size the effects probe reads (3), the line
    // renderer's point count and points the showcase's waving line sets (2), the transform's local
    // scale and the sphere and capsule colliders' radii the game's pieces read (3) and the GUI's.
    EXPECT_EQ(Count(engine, "[MethodImpl(MethodImplOptions.InternalCall)]"), 87u + 2u + 2u + 25u + 2u + 1u + 3u + 2u + 3u + 63u + 6u + 3u + 2u + 3u + guiDeclared);
    EXPECT_EQ(Count(test, "[MethodImpl(MethodImplOptions.InternalCall)]"), 1376u - constructors);
}

TEST(BindingWriter, ForwardersPassValueTypesByReferenceAndReturnWhatTheCallWrites)
{
    std::vector<InternalCall> calls;
    std::map<std::string, std::string> files = GenerateFromCheckedInCatalogue(&calls);
    struct Case
    {
        const char* declaration;
        const char* body;
    } cases[] = {
        {"public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s)",
         "Matrix4x4 result;\n        INTERNAL_CALL_TRS(ref pos, ref q, ref s, out result);\n        return result;"},
        {"public Ray ScreenPointToRay(Vector3 position)",
         "Ray result;\n        INTERNAL_CALL_ScreenPointToRay(this, ref position, out result);\n        return result;"},
        {"internal bool Internal_Raycast(Ray ray, out RaycastHit hitInfo, float distance)",
         "return INTERNAL_CALL_Internal_Raycast(this, ref ray, out hitInfo, distance);"},
        {"public static iPhoneTouch GetTouch(int index)", "INTERNAL_CALL_GetTouch(index, out result);"},
        {"public bool CompareTag(string tag)", "return INTERNAL_CALL_CompareTag(this, tag);"},
        {"public static void Destroy(Object obj, float t)", "INTERNAL_CALL_Destroy(obj, t);"},
        {"internal static void Internal_CreateGameObject(GameObject mono, string name)",
         "INTERNAL_CALL_Internal_CreateGameObject(mono, name);"},
    };
    for (const char* flavour : {"Managed/InternalCalls.gen.cs", "Managed/InternalCallsTest.gen.cs"})
        for (const Case& c : cases)
        {
            const std::string& text = files[flavour];
            size_t at = text.find(c.declaration);
            ASSERT_NE(at, std::string::npos) << flavour << ": " << c.declaration;
            EXPECT_NE(text.substr(at, 300).find(c.body), std::string::npos) << flavour << ": " << c.declaration;
        }
    const std::string& engine = files["Managed/InternalCalls.gen.cs"];
    // The GUI's own classes call some of theirs through forwarders too.
    size_t guiForwarders = 0;
    for (const InternalCall& call : calls)
        guiForwarders += call.owner == "gui" && call.declared && call.member.compare(0, 14, "INTERNAL_CALL_") == 0 ? 1 : 0;
    // The interface's, the walker's SimpleMove, the showcase curve's two, the ten of web requests,
    // bundles, resources and opening addresses, the material's colour the showcase's panel sets,
    // the 29 of the texture classes, the line renderer's two the showcase's waving line calls, and
    // the GUI's.
    EXPECT_EQ(Count(engine, "\n        INTERNAL_CALL_") + Count(engine, "\n        return INTERNAL_CALL_"), 42u + 1u + 2u + 10u + 1u + 29u + 2u + guiForwarders)
        << "one forwarder per declared INTERNAL_CALL_ member";
}

TEST(BindingWriter, TheShippedInterfaceKeepsTheCallsAndTheRecordsLifetimesToItself)
{
    std::vector<InternalCall> calls;
    std::map<std::string, std::string> files = GenerateFromCheckedInCatalogue(&calls);
    const std::string& engine = files["Managed/InternalCalls.gen.cs"];
    const std::string& test = files["Managed/InternalCallsTest.gen.cs"];
    // Scripts call the forwarders; the calls behind them are the forwarders' own.
    for (const InternalCall& call : calls)
    {
        if (!call.declared || call.member.compare(0, 14, "INTERNAL_CALL_") != 0)
            continue;
        SCOPED_TRACE(call.managedName);
        const std::string returnType = DeclareInternalCall(call).returnType;
        EXPECT_EQ(Count(engine, "public static extern " + returnType + " " + call.member + "("), 0u);
        EXPECT_GE(Count(engine, "private static extern " + returnType + " " + call.member + "("), 1u);
        EXPECT_GE(Count(test, "public static extern " + returnType + " " + call.member + "("), 1u);
    }
    // A script that released a record itself could release it twice; the finalizers do it once.
    const char* const lifetimes[] = {"internal void ReleaseCoroutine()", "internal void Internal_ReleaseRefCounted()",
        "internal void Init()", "internal void Cleanup()", "internal void Destroy()", "internal void DestroyPing()"};
    for (const char* declaration : lifetimes)
        EXPECT_NE(engine.find(declaration), std::string::npos) << declaration;
    for (const char* member : {"ReleaseCoroutine()", "Cleanup()", "DestroyPing()"})
        EXPECT_EQ(Count(engine, std::string("public void ") + member), 0u) << member;
    // What scripts use stays theirs.
    for (const char* declaration : {"public static void Destroy(Object obj, float t)", "public Component AddComponent(string className)",
             "public Coroutine StartCoroutine_Auto(IEnumerator routine)", "public static void LoadLevel(int index)"})
        EXPECT_NE(engine.find(declaration), std::string::npos) << declaration;
}

TEST(BindingWriter, RecordsCrossToTheInternalCallsByReferenceBothWays)
{
    std::vector<InternalCall> calls;
    std::map<std::string, std::string> files = GenerateFromCheckedInCatalogue(&calls);
    size_t adapted = 0;
    for (const InternalCall& call : calls)
    {
        SCOPED_TRACE(call.managedName);
        const DeclaredCall declared = DeclareInternalCall(call);
        EXPECT_FALSE(IsRecord(declared.returnType));
        for (const Parameter& p : declared.parameters)
            EXPECT_FALSE(p.modifier.empty() && IsRecord(p.type)) << p.name;
        // The binding still takes and gives its records by value: the adapter knows which.
        unsigned records = 0;
        const size_t first = call.isStatic ? 0 : 1;
        for (size_t i = 0; i < call.signature.parameters.size(); ++i)
        {
            const Parameter& p = call.signature.parameters[i];
            if (p.modifier.empty() && IsRecord(p.type))
                records |= 1u << (first + i);
        }
        EXPECT_EQ(declared.recordParameters, records);
        EXPECT_EQ(declared.recordResult, IsRecord(call.signature.returnType));
        if (!declared.Adapted())
            continue;
        ++adapted;
        const std::string& unit = files["Runtime/Export/Generated/" + call.unit + ".gen.cpp"];
        EXPECT_NE(unit.find("{\"" + call.managedName + "\", reinterpret_cast<const void*>(&RecordsByReference<&" + call.native + ", " +
                      std::to_string(records) + "u, " + (declared.recordResult ? "true" : "false") + ">::Call), "),
                  std::string::npos);
    }
    // The 80 setters and 97 getters of record properties, and the 43 other calls giving a record.
    EXPECT_EQ(adapted, 80u + 97u + 43u);

    // Scripts see a record's property as ever; its accessors hand the record on by reference.
    struct Case
    {
        const char* flavour;
        const char* text;
    } cases[] = {
        {"Managed/InternalCalls.gen.cs", "    public Vector3 position\n    {\n"
                                         "        get { Vector3 value; get_position(this, out value); return value; }\n"
                                         "        set { set_position(this, ref value); }\n    }\n"},
        {"Managed/InternalCalls.gen.cs", "private static extern void set_position(Transform self, ref Vector3 value);"},
        {"Managed/InternalCalls.gen.cs", "private static extern void get_position(Transform self, out Vector3 value);"},
        {"Managed/InternalCallsTest.gen.cs", "internal static extern void set_position(Transform self, ref Vector3 value);"},
        {"Managed/InternalCallsTest.gen.cs", "    public static Vector3 gravity\n    {\n"
                                             "        get { Vector3 value; get_gravity(out value); return value; }\n"
                                             "        set { set_gravity(ref value); }\n    }\n"},
        {"Managed/InternalCallsTest.gen.cs", "internal static extern void get_gravity(out Vector3 value);"},
        {"Managed/InternalCallsTest.gen.cs", "public static extern void INTERNAL_CALL_TransformDirection(Transform self, ref Vector3 direction, out Vector3 result);"},
    };
    for (const Case& c : cases)
        EXPECT_NE(files[c.flavour].find(c.text), std::string::npos) << c.flavour << ": " << c.text;
}

TEST(BindingWriter, TheTableOfRecordCallsHoldsEveryCallThatTakesOrGivesARecord)
{
    std::vector<InternalCall> calls;
    std::map<std::string, std::string> files = GenerateFromCheckedInCatalogue(&calls);
    const std::string& table = files["Managed/RecordCallCases.gen.cs"];
    size_t members = 0, forms = 0;
    for (const InternalCall& call : calls)
    {
        bool holds = IsRecord(call.signature.returnType) || (!call.isStatic && IsRecord(call.className));
        for (const Parameter& p : call.signature.parameters)
            holds = holds || IsRecord(p.type);
        SCOPED_TRACE(call.managedName);
        const bool accessor = call.member.compare(0, 4, "get_") == 0 || call.member.compare(0, 4, "set_") == 0;
        // Each member as scripts reach it, and the internal call behind an accessor of a record or
        // a forwarder.
        const size_t expected = !holds ? 0 : accessor ? (IsRecordAccessor(call) ? 2 : 1) : (call.declared ? 2 : 1);
        const size_t found = Count(table, "    // " + call.managedName + ", ");
        EXPECT_EQ(found, expected);
        members += holds ? 1 : 0;
        forms += found;
    }
    EXPECT_EQ(members, 342u);
    EXPECT_NE(table.find("public const int kCount = " + std::to_string(forms) + ";"), std::string::npos);
}
