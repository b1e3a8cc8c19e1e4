// The generated registration tables on the real runtime: start-up has registered every call, and the
// engine assembly's test flavour binds each of its declarations to the function of its row.
#include "Runtime/Export/Generated/BindingRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The internal-call method of the name: a record's property has a managed accessor of that name too.
MonoMethod* InternalCallMethod(MonoClass* klass, const std::string& name)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        uint32_t implementation = 0;
        mono_method_get_flags(method, &implementation);
        if ((implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) != 0 && name == mono_method_get_name(method))
            return method;
    }
    return nullptr;
}
}

TEST(BindingRegistration, EveryDeclaredCallOfTheTestFlavourBindsToTheFunctionOfItsRow)
{
    MonoManager* manager = EnsureManagedRuntime();
    ASSERT_NE(manager, nullptr);
    MonoImage* engine = manager->GetAssemblyImage(0);
    ASSERT_NE(engine, nullptr);

    size_t unitCount = 0, calls = 0, bound = 0;
    const BindingUnit* units = GetBindingUnits(&unitCount);
    ASSERT_EQ(unitCount, 12u);
    for (size_t u = 0; u < unitCount; ++u)
    {
        for (size_t i = 0; i < units[u].count; ++i, ++calls)
        {
            const ScriptingInternalCall& call = units[u].calls[i];
            SCOPED_TRACE(call.managedName);
            std::string name = call.managedName;
            size_t dot = name.find('.'), colons = name.find("::");
            ASSERT_NE(colons, std::string::npos);
            std::string className = name.substr(dot + 1, colons - dot - 1), member = name.substr(colons + 2);
            MonoClass* klass = mono_class_from_name(engine, "HalvoEngine", className.c_str());
            ASSERT_NE(klass, nullptr);
            MonoMethod* method = InternalCallMethod(klass, member);
            if (method == nullptr)
            {
                // Only constructors that are not built yet stay undeclared.
                EXPECT_EQ(member, ".ctor");
                continue;
            }
            EXPECT_EQ(mono_lookup_internal_call(method), call.function);
            ++bound;
        }
    }
    EXPECT_EQ(calls, 1376u);
    EXPECT_GE(bound, 1376u - 5u);
}

namespace
{
// The internal-call members an image declares, by managed name.
struct DeclaredInternalCall
{
    std::string name;
    MonoClass* klass;
    MonoMethod* method;
};

std::vector<DeclaredInternalCall> DeclaredInternalCalls(MonoImage* image)
{
    std::vector<DeclaredInternalCall> found;
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
        if (klass == nullptr)
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementation = 0;
            mono_method_get_flags(method, &implementation);
            if ((implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) != 0)
                found.push_back({std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) +
                    "::" + mono_method_get_name(method), klass, method});
        }
    }
    return found;
}

bool IsRecord(MonoType* type)
{
    return !mono_type_is_byref(type) && mono_type_get_type(type) == MONO_TYPE_VALUETYPE &&
           !mono_class_is_enum(mono_class_from_mono_type(type));
}

// The records a method takes or gives by value, the result last ("returns Vector3"); enumerations
// travel as numbers and do not count.
std::vector<std::string> RecordsByValue(MonoMethod* method)
{
    std::vector<std::string> records;
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
        return records;
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        if (IsRecord(type))
            records.push_back(mono_class_get_name(mono_class_from_mono_type(type)));
    MonoType* result = mono_signature_get_return_type(signature);
    if (IsRecord(result))
        records.push_back(std::string("returns ") + mono_class_get_name(mono_class_from_mono_type(result)));
    return records;
}

std::map<std::string, const void*> RegisteredFunctions()
{
    std::map<std::string, const void*> registered;
    size_t unitCount = 0;
    const BindingUnit* units = GetBindingUnits(&unitCount);
    for (size_t u = 0; u < unitCount; ++u)
        for (size_t i = 0; i < units[u].count; ++i)
            registered[units[u].calls[i].managedName] = units[u].calls[i].function;
    return registered;
}

bool IsInternalCallMember(const std::string& name)
{
    return name.find("::INTERNAL_CALL_") != std::string::npos;
}
}

// The runtime's invoke path (reflection, a delegate's DynamicInvoke) passes and returns records to
// an internal call by another convention than compiled calls do: no internal call takes or gives one
// by value.
TEST(BindingRegistration, EveryInternalCallOfTheTestFlavourIsRegisteredAndTakesAndGivesRecordsByReference)
{
    MonoManager* manager = EnsureManagedRuntime();
    ASSERT_NE(manager, nullptr);
    MonoImage* engine = manager->GetAssemblyImage(0);
    ASSERT_NE(engine, nullptr);
    const std::map<std::string, const void*> registered = RegisteredFunctions();
    const std::vector<DeclaredInternalCall> declared = DeclaredInternalCalls(engine);
    for (const DeclaredInternalCall& call : declared)
    {
        SCOPED_TRACE(call.name);
        auto found = registered.find(call.name);
        ASSERT_NE(found, registered.end());
        EXPECT_EQ(mono_lookup_internal_call(call.method), found->second);
        EXPECT_EQ(RecordsByValue(call.method), std::vector<std::string>());
    }
    EXPECT_GE(declared.size(), 1376u - 5u);
}

TEST(BindingRegistration, TheShippedEngineAssemblyDeclaresOnlyRegisteredCallsByReferenceWithTheirForwarders)
{
    ASSERT_NE(EnsureManagedRuntime(), nullptr);
    // Read for reflection only: the test flavour holds the engine assembly's name in the domain.
    const std::string path = GetBuiltAssemblyPath(kEngineAssembly);
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    MonoImage* image = mono_image_open_full(path.c_str(), &status, true);
    ASSERT_NE(image, nullptr) << path;
    ASSERT_NE(mono_assembly_load_from_full(image, path.c_str(), &status, true), nullptr) << path;
    const std::map<std::string, const void*> registered = RegisteredFunctions();
    const std::vector<DeclaredInternalCall> declared = DeclaredInternalCalls(image);
    for (const DeclaredInternalCall& call : declared)
    {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(registered.count(call.name), 1u);
        EXPECT_EQ(RecordsByValue(call.method), std::vector<std::string>());
        if (!IsInternalCallMember(call.name))
            continue;
        // Scripts call the member of the plain name, which forwards.
        const std::string plain = call.name.substr(call.name.find("::INTERNAL_CALL_") + 16);
        EXPECT_NE(mono_class_get_method_from_name(call.klass, plain.c_str(), -1), nullptr) << plain;
    }
    // The GUI's own classes declare the 37 calls they make besides the interface's, the character
    // controller the two the showcase's walker makes, the curve its constructor's and its
    // evaluation, which the showcase's bobbing script uses, web requests, bundles, resources,
    // text assets and opening addresses 25, the data folder and activation the showcase's
    // bundle loader calls 2, the configurable joint the drive target the showcase's flipper
    // sets, the wheel collider's motor torque, brake torque and steer the showcase's car sets 3,
    // the camera its field of view, which the showcase's panel sets 2, the game object's
    // renderer, the renderer's own material and a material's colour, with which the panel tints
    // the pitch 3, the texture classes every call of theirs 63 more, the light its intensity
    // and the render settings their ambient light and fog, which the showcase's dimmer sets and
    // reads 6, the line renderer its point count and points, which the showcase's waving line
    // sets 2, and the lens flare's brightness, the skybox's material and the projector's size the
    // effects probe reads 3, and the transform's local scale and the sphere and capsule colliders'
    // radii, by which the game's pieces know when they stand in the ball and where they touch it, 3.
    EXPECT_EQ(declared.size(), 87u + 2u + 2u + 37u + 25u + 2u + 1u + 3u + 2u + 3u + 63u + 6u + 2u + 3u + 3u);
}

TEST(BindingRegistration, AScriptCallingAnUnbuiltCallGetsTheEnginesExceptionNamingIt)
{
    ASSERT_NE(EnsureManagedRuntime(), nullptr);
    MonoClass* scripts = GetTestScriptClass("EngineCalls");
    ASSERT_NE(scripts, nullptr);
    // The first static call of the catalogue that is not built yet, with no signature written
    // down: the test flavour declares it without parameters.
    std::ifstream catalogue(SourceTreePath("Runtime/Export/InternalCalls.tsv"));
    std::string line, managed;
    while (managed.empty() && std::getline(catalogue, line))
    {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        if (fields.size() == 8 && fields[3] == "static" && fields[4].rfind("?", 0) == 0 && fields[7] == "-")
            managed = fields[1];
    }
    if (managed.empty())
        GTEST_SKIP() << "every call is built";
    const size_t colons = managed.find("::");
    const std::string className = managed.substr(std::strlen("HalvoEngine."), colons - std::strlen("HalvoEngine."));
    const std::string member = managed.substr(colons + 2);
    MonoObject* outcome = CallStaticScriptMethod(scripts, "UnbuiltCallOutcome", {MonoStringNew(className), MonoStringNew(member)});
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(outcome)),
        "HalvoEngine.HalvoException: " + managed + " is not implemented in this player");
}
