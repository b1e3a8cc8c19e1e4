#include "Runtime/Mono/MonoManager.h"

#include "Runtime/Mono/ManagedAssemblyCheck.h"

#include "Runtime/Mono/AssemblyVerdict.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StoredObjectFaults.h"
#include "Runtime/Utilities/CrashHandler.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Sha256.h"
#include "Runtime/Utilities/TimedSections.h"
#include "Runtime/Utilities/Word.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/row-indexes.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// Exported by the runtime without a declaration in its embedding headers.
extern "C" void mono_set_defaults(int verboseLevel, uint32_t optimizations);
extern "C" uint32_t mono_parse_default_optimizations(const char* text);

IMPLEMENT_CLASS(MonoManager)

const char* const kEngineAssemblyIdentifier = "Halvo Engine Special";
const char* const kEditorAssemblyIdentifier = "Halvo Editor Special";
const char* const kEngineNameSpace = "HalvoEngine";
const char* const kEditorNameSpace = "HalvoEditor";

MonoClass** gClassIDToClass = nullptr;
MonoVTable** gClassIDToVTable = nullptr;
int gClassIDToClassCount = 0;

namespace
{
// The two start-up folders, the runtime's assembly search path.
std::vector<std::string> gAssemblyPaths;
std::string gHalvoEngineDLL;
std::string gMonoDomainLoadDLL;
MonoDomain* gCreatedDomain = nullptr;
bool gRuntimeRunning = false;
// Kept for leaving child domains, whose unloader lives in it.
MonoImage* gDomainLoadImage = nullptr;

// Filled during static initialisation, so created on first use; released by CleanupMono.
std::vector<MonoManager::RegisterInternalCallsFunction*>* gRegisterInternalCalls = nullptr;

MonoBindingRegistration* const* NoRegistrations(size_t* count)
{
    if (count != nullptr)
        *count = 0;
    return nullptr;
}

void NoScriptRecords()
{
}

// Installed by the bindings layer before the runtime starts.
const ScriptBindingHooks kNoBindings = {&NoRegistrations, &NoScriptRecords};
LayerHook<ScriptBindingHooks> gScriptBindings(kNoBindings);

// "m_Scripts" is the registry of every script asset of the project.
const int kScriptRegistryMetaFlag = 0x20000;
// The mode of the failed-assembly line: a log line flagged as an assembly error.
const int kAssemblyLoadFailedMode = kLogAssemblyError | kLogLog;
const char* const kDomainLoadClass = "HalvoDomainLoad";

typedef CommonMonoClassEntry Entry;
#define CLASS_MAP(member, classID) {Entry::kClassIDMap, nullptr, nullptr, nullptr, classID, &CommonMonoClasses::member, nullptr}
#define ENGINE_CLASS(member, name) {Entry::kEngineClass, "HalvoEngine", name, nullptr, -1, &CommonMonoClasses::member, nullptr}
#define CORLIB_CLASS(member, nameSpace, name) {Entry::kCorlibClass, nameSpace, name, nullptr, -1, &CommonMonoClasses::member, nullptr}
#define REQUIRED_METHOD(member, className, name) {Entry::kRequiredMethod, "HalvoEngine", className, name, -1, nullptr, &CommonMonoClasses::member}
#define OPTIONAL_METHOD(member, className, name) {Entry::kOptionalMethod, "HalvoEngine", className, name, -1, nullptr, &CommonMonoClasses::member}

const CommonMonoClassEntry kCommonEntries[] = {
    CLASS_MAP(monoBehaviour, 114),
    ENGINE_CLASS(component, "Component"),
    ENGINE_CLASS(scriptableObject, "ScriptableObject"),
    ENGINE_CLASS(vector2, "Vector2"),
    ENGINE_CLASS(vector3, "Vector3"),
    ENGINE_CLASS(vector4, "Vector4"),
    ENGINE_CLASS(rect, "Rect"),
    ENGINE_CLASS(quaternion, "Quaternion"),
    ENGINE_CLASS(matrix4x4, "Matrix4x4"),
    ENGINE_CLASS(resolution, "Resolution"),
    ENGINE_CLASS(particle, "Particle"),
    ENGINE_CLASS(color, "Color"),
    ENGINE_CLASS(raycastHit, "RaycastHit"),
    ENGINE_CLASS(animationState, "AnimationState"),
    ENGINE_CLASS(refCounted, "RefCounted"),
    ENGINE_CLASS(collider, "Collider"),
    ENGINE_CLASS(camera, "Camera"),
    ENGINE_CLASS(renderTexture, "RenderTexture"),
    ENGINE_CLASS(layerMask, "LayerMask"),
    {Entry::kEnumClass, nullptr, nullptr, nullptr, -1, &CommonMonoClasses::enumClass, nullptr},
    CORLIB_CLASS(iEnumerator, "System.Collections", "IEnumerator"),
    CORLIB_CLASS(uInt16, "System", "UInt16"),
    CORLIB_CLASS(uInt32, "System", "UInt32"),
    CORLIB_CLASS(int16, "System", "Int16"),
    CORLIB_CLASS(int32, "System", "Int32"),
    CORLIB_CLASS(byteClass, "System", "Byte"),
    CORLIB_CLASS(stringClass, "System", "String"),
    CORLIB_CLASS(floatSingle, "System", "Single"),
    CORLIB_CLASS(floatDouble, "System", "Double"),
    ENGINE_CLASS(waitForSeconds, "WaitForSeconds"),
    ENGINE_CLASS(waitForFixedUpdate, "WaitForFixedUpdate"),
    ENGINE_CLASS(waitForEndOfFrame, "WaitForEndOfFrame"),
    ENGINE_CLASS(www, "WWW"),
    ENGINE_CLASS(mesh, "Mesh"),
    ENGINE_CLASS(coroutine, "Coroutine"),
    ENGINE_CLASS(collision, "Collision"),
    ENGINE_CLASS(contactPoint, "ContactPoint"),
    ENGINE_CLASS(controllerColliderHit, "ControllerColliderHit"),
    ENGINE_CLASS(controllerControllerHit, "ControllerControllerHit"),
    ENGINE_CLASS(event, "Event"),
    ENGINE_CLASS(engineObject, "Object"),
    ENGINE_CLASS(hideInInspector, "HideInInspector"),
    ENGINE_CLASS(serializePrivateVariables, "SerializePrivateVariables"),
    ENGINE_CLASS(rpc, "RPC"),
    ENGINE_CLASS(hostData, "HostData"),
    ENGINE_CLASS(bitStream, "BitStream"),
    ENGINE_CLASS(networkPlayer, "NetworkPlayer"),
    ENGINE_CLASS(guiStyle, "GUIStyle"),
    ENGINE_CLASS(networkViewID, "NetworkViewID"),
    ENGINE_CLASS(networkMessageInfo, "NetworkMessageInfo"),
    ENGINE_CLASS(animationCurve, "AnimationCurve"),
    ENGINE_CLASS(keyframe, "Keyframe"),
    ENGINE_CLASS(boneWeight, "BoneWeight"),
    REQUIRED_METHOD(invokeMember, "SetupCoroutine", "InvokeMember"),
    REQUIRED_METHOD(invokeStatic, "SetupCoroutine", "InvokeStatic"),
    REQUIRED_METHOD(getRequiredComponents, "AttributeHelperEngine", "GetRequiredComponents"),
    REQUIRED_METHOD(checkIsEditorScript, "AttributeHelperEngine", "CheckIsEditorScript"),
    REQUIRED_METHOD(extractStackTrace, "StackTraceUtility", "ExtractStackTrace"),
    REQUIRED_METHOD(extractStringFromException, "StackTraceUtility", "ExtractStringFromException"),
    OPTIONAL_METHOD(beginGUI, "GUIUtility", "BeginGUI"),
    OPTIONAL_METHOD(endGUI, "GUIUtility", "EndGUI"),
    OPTIONAL_METHOD(beginWindows, "GUI", "BeginWindows"),
    OPTIONAL_METHOD(endWindows, "GUI", "EndWindows"),
    OPTIONAL_METHOD(cullAllTerrains, "Terrain", "CullAllTerrains"),
    OPTIONAL_METHOD(cullAllTerrainsShadowCaster, "Terrain", "CullAllTerrainsShadowCaster"),
    ENGINE_CLASS(detailPrototype, "DetailPrototype"),
    ENGINE_CLASS(treePrototype, "TreePrototype"),
    ENGINE_CLASS(treeInstance, "TreeInstance"),
    ENGINE_CLASS(splatPrototype, "SplatPrototype"),
    ENGINE_CLASS(renderBeforeQueues, "RenderBeforeQueues"),
    ENGINE_CLASS(animationEvent, "AnimationEvent"),
};

#undef CLASS_MAP
#undef ENGINE_CLASS
#undef CORLIB_CLASS
#undef REQUIRED_METHOD
#undef OPTIONAL_METHOD

static_assert(sizeof(kCommonEntries) / sizeof(kCommonEntries[0]) == 71, "the common record has 71 entries");

std::vector<MonoManager::RegisterInternalCallsFunction*>& RegisterInternalCallsList()
{
    if (gRegisterInternalCalls == nullptr)
        gRegisterInternalCalls = new std::vector<MonoManager::RegisterInternalCallsFunction*>();
    return *gRegisterInternalCalls;
}

bool IsSelected(const dynamic_bitset& mask, int slot)
{
    return slot >= 0 && uint32_t(slot) < mask.size() && mask.test(uint32_t(slot));
}

// An assembly left unused, named with why: what continues "The assembly '<path>' ".
MonoAssembly* RefuseAssembly(const std::string& path, const std::string& why)
{
    ErrorString("The assembly '" + EscapeForLog(path) + "' " + why);
    printf_console("Failed loading assembly %s\n", path.c_str());
    return nullptr;
}

// The runtime's instruction verifier. Its header needs the runtime's list type from a library the
// player does not otherwise build against; the two calls and the list's public layout suffice.
extern "C" {
struct VerifierMessageList
{
    void* data;
    VerifierMessageList* next;
};
VerifierMessageList* mono_method_verify(MonoMethod* method, int level);
void mono_free_verify_list(VerifierMessageList* list);
}

struct VerifierMessage
{
    char* message;
    int status;
};

const int kVerifyError = 1;
// Errors, warnings and portability, as lenient as the runtime itself and blind to visibility.
const int kVerifyLevel = 7 | 32 | 64;

// Empty when every method of the image verifies, else the first that does not, as a phrase.
std::string FindDamagedMethod(MonoImage* image)
{
    const int methods = mono_image_get_table_rows(image, MONO_TABLE_METHOD);
    for (int row = 1; row <= methods; ++row)
    {
        MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | uint32_t(row), nullptr);
        if (method == nullptr)
            return "its method " + std::to_string(row) + " cannot be read";
        VerifierMessageList* messages = mono_method_verify(method, kVerifyLevel);
        std::string problem;
        for (VerifierMessageList* entry = messages; entry != nullptr && problem.empty(); entry = entry->next)
        {
            const VerifierMessage* message = static_cast<const VerifierMessage*>(entry->data);
            // A member or type another assembly lacks is no damage here: the runtime raises its
            // missing-member exception when the call is made, as it does for any such script.
            const bool unresolved = message != nullptr && message->message != nullptr && std::strncmp(message->message, "Cannot load ", 12) == 0;
            if (message != nullptr && message->status == kVerifyError && !unresolved)
                problem = "its method " + std::string(mono_class_get_name(mono_method_get_class(method))) + "." + mono_method_get_name(method)
                    + " cannot be run as written (" + EscapeForLog(message->message != nullptr ? message->message : "") + ")";
        }
        mono_free_verify_list(messages);
        if (!problem.empty())
            return problem;
    }
    return std::string();
}

// The class a type reference of the image names, found by name in the assembly it names, through
// the types it is nested in; null when that assembly holds no such type. The runtime's own lookup
// by token stops the process on a reference it cannot resolve. assembly receives the name of the
// assembly the reference names (empty for the image's own modules), and stays null when the chain
// of enclosing types never ends; found tells whether that assembly is there to look in.
MonoClass* FindReferencedType(MonoImage* image, uint32_t row, const char*& assembly, bool& found)
{
    const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEREF);
    const int rows = mono_table_info_get_rows(types);
    // The reference and the types it is nested in, innermost first.
    std::vector<uint32_t> chain;
    assembly = nullptr;
    MonoImage* scope = nullptr;
    while (assembly == nullptr && int(chain.size()) <= rows)
    {
        chain.push_back(row);
        uint32_t columns[MONO_TYPEREF_SIZE];
        mono_metadata_decode_row(types, int(row), columns, MONO_TYPEREF_SIZE);
        const uint32_t kind = columns[MONO_TYPEREF_SCOPE] & MONO_RESOLUTION_SCOPE_MASK;
        const uint32_t index = columns[MONO_TYPEREF_SCOPE] >> MONO_RESOLUTION_SCOPE_BITS;
        if (kind == MONO_RESOLUTION_SCOPE_TYPEREF && index != 0)
        {
            row = index - 1;
            continue;
        }
        if (kind == MONO_RESOLUTION_SCOPE_ASSEMBLYREF && index != 0)
        {
            uint32_t reference[MONO_ASSEMBLYREF_SIZE];
            mono_metadata_decode_row(mono_image_get_table_info(image, MONO_TABLE_ASSEMBLYREF), int(index - 1), reference, MONO_ASSEMBLYREF_SIZE);
            assembly = mono_metadata_string_heap(image, reference[MONO_ASSEMBLYREF_NAME]);
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoAssembly* loaded = mono_assembly_load_with_partial_name(assembly, &status);
            scope = loaded != nullptr ? mono_assembly_get_image(loaded) : nullptr;
        }
        else
        {
            assembly = "";
            scope = image;
        }
    }
    found = scope != nullptr;
    if (assembly == nullptr || scope == nullptr)
        return nullptr;
    MonoClass* type = nullptr;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link)
    {
        uint32_t columns[MONO_TYPEREF_SIZE];
        mono_metadata_decode_row(types, int(*link), columns, MONO_TYPEREF_SIZE);
        const char* name = mono_metadata_string_heap(image, columns[MONO_TYPEREF_NAME]);
        if (type == nullptr)
            type = mono_class_from_name(scope, mono_metadata_string_heap(image, columns[MONO_TYPEREF_NAMESPACE]), name);
        else
        {
            MonoClass* outer = type;
            type = nullptr;
            void* iterator = nullptr;
            while (MonoClass* nested = mono_class_get_nested_types(outer, &iterator))
            {
                if (std::strcmp(mono_class_get_name(nested), name) == 0)
                    type = nested;
            }
        }
        if (type == nullptr)
            return nullptr;
    }
    return type;
}

// Empty when every type the image names in another assembly is there, else the first that is
// not, as a phrase. The runtime would otherwise fail each method that uses it every time the
// method is called. Any assembly the runtime can open is looked in, its own class library too;
// types of assemblies that are not there are the missing assembly's to name.
std::string FindMissingReferencedType(MonoImage* image, const std::vector<std::string>& absent)
{
    const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEREF);
    const int rows = mono_table_info_get_rows(types);
    for (int row = 0; row < rows; ++row)
    {
        uint32_t columns[MONO_TYPEREF_SIZE];
        mono_metadata_decode_row(types, row, columns, MONO_TYPEREF_SIZE);
        const std::string space = mono_metadata_string_heap(image, columns[MONO_TYPEREF_NAMESPACE]);
        const std::string name = (space.empty() ? "" : space + ".") + mono_metadata_string_heap(image, columns[MONO_TYPEREF_NAME]);
        const char* assembly = nullptr;
        bool there = false;
        if (FindReferencedType(image, uint32_t(row), assembly, there) != nullptr)
            continue;
        if (assembly == nullptr)
            return "its type reference '" + EscapeForLog(name) + "' lies in an endless chain of enclosing types";
        if (!there && std::find(absent.begin(), absent.end(), assembly) != absent.end())
            continue;
        return "its type reference '" + EscapeForLog(name) + "' names no type of the assembly '"
            + EscapeForLog(*assembly != '\0' ? std::string(assembly) : std::string(mono_image_get_name(image))) + "'";
    }
    return std::string();
}

// The identity of the image's module, which its symbol file names; null when it has none.
const unsigned char* ModuleGuid(MonoImage* image)
{
    const MonoTableInfo* modules = mono_image_get_table_info(image, MONO_TABLE_MODULE);
    if (modules == nullptr || mono_table_info_get_rows(modules) < 1)
        return nullptr;
    uint32_t columns[MONO_MODULE_SIZE];
    mono_metadata_decode_row(modules, 0, columns, MONO_MODULE_SIZE);
    if (columns[MONO_MODULE_MVID] == 0)
        return nullptr;
    return reinterpret_cast<const unsigned char*>(mono_metadata_guid_heap(image, columns[MONO_MODULE_MVID]));
}

// The runtime reads an assembly's symbol file (which gives its exceptions their files and lines)
// itself as the assembly loads, and would wait for ever on a named pipe there. The engine reads
// it instead, as it reads the assembly, and hands it over. One that is there but is no file it
// can read, or not the assembly's symbols, is skipped with a line: the runtime then gets a table
// of no methods, which keeps it from looking for the file itself.
void LoadSymbols(MonoImage* image, const std::string& absolute)
{
    const std::string path = absolute + ".mdb";
    bool missing = false;
    std::string why = DescribeUnreadableFile(path, &missing);
    if (missing)
        return;
    std::string bytes;
    if (why.empty() && (!ReadStringFromFile(&bytes, path) || bytes.size() > size_t(INT_MAX)))
        why = "cannot be read";
    if (why.empty())
        why = CheckSymbolFile(bytes, ModuleGuid(image));
    if (!why.empty())
    {
        // An assembly opened again (once for each that needs it) names it once.
        static std::set<std::string> s_Skipped;
        if (s_Skipped.insert(path).second)
            ErrorString("The symbol file '" + EscapeForLog(path) + "' " + why + ": it is skipped, and the assembly's exceptions name no file or line");
        bytes = MakeEmptySymbolFile(ModuleGuid(image));
    }
    mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(bytes.data()), int(bytes.size()));
}

// The runtime reads its search path as one list separated like PATH, and complains on the
// console about every folder of it that does not exist: those are left out.
void SetScriptAssemblySearchPath(const std::vector<std::string>& folders)
{
    std::string joined;
    for (const std::string& folder : folders)
    {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        if (!joined.empty())
            joined += ':';
        joined += folder;
    }
    mono_set_assemblies_path(joined.c_str());
}

// The file of an assembly a reference names, where the runtime would look for it: the data
// folders, then the folder of the assembly that refers to it. Empty when there is none, or when
// the name, read from an assembly, is no plain file name.
std::string FindReferencedAssembly(const std::string& name, const std::string& referrerFolder)
{
    if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos)
        return std::string();
    std::vector<std::string> folders = gAssemblyPaths;
    folders.push_back(referrerFolder);
    for (const std::string& folder : folders)
    {
        for (const char* extension : {".dll", ".exe"})
        {
            const std::string path = AppendPathName(folder, name + extension);
            if (IsFileCreated(path))
                return path;
        }
    }
    return std::string();
}

// Whether the runtime has an assembly of that name of its own, the class library's.
bool IsRuntimeAssembly(const std::string& name)
{
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    return mono_assembly_load_with_partial_name(name.c_str(), &status) != nullptr;
}

// The assemblies named as missing (or as no file) by the last load and by the scripts since, by
// assembly name: one that several assemblies or scripts need is named once, by whichever needs it
// first.
std::set<std::string> gAssembliesNamedMissing;

// True the first time the assembly is named as missing or as no file.
bool NoteMissingAssembly(const std::string& name)
{
    return gAssembliesNamedMissing.insert(name).second;
}

std::string AssemblyNameOfFile(const std::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

// The assemblies being loaded right now: references load first, and may run in a circle.
std::set<std::string> gAssembliesBeingLoaded;

// The files refused while one load is under way, by absolute path: one that several assemblies
// need is named with its damage once, and each that needs it is then refused for it. A later load
// reads and checks the files afresh.
std::set<std::string> gAssembliesRefused;
int gAssemblyLoadDepth = 0;

struct AssemblyLoadPass
{
    AssemblyLoadPass()
    {
        if (gAssemblyLoadDepth++ == 0)
            gAssembliesNamedMissing.clear();
    }
    ~AssemblyLoadPass()
    {
        if (--gAssemblyLoadDepth == 0)
            gAssembliesRefused.clear();
    }
    AssemblyLoadPass(const AssemblyLoadPass&) = delete;
    AssemblyLoadPass& operator=(const AssemblyLoadPass&) = delete;
};

MonoAssembly* LoadCheckedAssembly(const void* data, size_t size, const std::string& path, const std::string& absolute);

// Set by the data builder: each assembly the check finds sound gets its verdict kept beside it.
bool gKeepAssemblyVerdicts = false;

// The bytes each image was opened from and their digest: what the check reads when it checks the
// assembly or another that uses it.
struct ImageBytes
{
    std::string digest;
    std::string bytes;
};
std::map<MonoImage*, ImageBytes> gImageBytes;
// The keys of the verdicts found sound in this process, by a kept verdict or by running the
// verifier: an assembly loaded again (once for each assembly that uses it, and again into each
// domain) is not checked over again.
std::set<std::string> gSoundKeys;

// The digest of bytes an image was opened from: that of another image opened from the same bytes
// when there is one, so that an assembly opened again is not hashed again.
std::string DigestOfOpenedBytes(const void* data, size_t size)
{
    for (const auto& opened : gImageBytes)
    {
        if (opened.second.bytes.size() == size && std::memcmp(opened.second.bytes.data(), data, size) == 0)
            return opened.second.digest;
    }
    return Sha256Hex(data, size);
}

const std::string& RuntimeBuild()
{
    static const std::string s_Build = [] {
        char* build = mono_get_runtime_build_info();
        const std::string text = build != nullptr ? build : "";
        mono_free(build);
        return text;
    }();
    return s_Build;
}

// What identifies the bytes of an assembly the check read: the digest of those the engine opened
// it from, else the module identity of one of the runtime's own, which its build covers.
std::string AssemblyIdentity(MonoAssembly* assembly)
{
    if (assembly == nullptr)
        return "absent";
    MonoImage* image = mono_assembly_get_image(assembly);
    const auto known = gImageBytes.find(image);
    if (known != gImageBytes.end())
        return "sha256 " + known->second.digest;
    const char* module = mono_image_get_guid(image);
    return std::string("module ") + (module != nullptr ? module : "");
}

// Whether the verdict kept at that path holds for the key. A verdict file that is there and does
// not hold is named once and set aside: the assembly is then checked as if it had none.
bool HoldsKeptVerdict(const std::string& path, const AssemblyVerdictKey& key)
{
    bool missing = false;
    std::string why = DescribeUnreadableFile(path, &missing);
    if (missing)
        return false;
    // A verdict is a few lines; anything far larger is no verdict and is not read.
    const int kLargestVerdict = 64 * 1024;
    std::string text;
    if (why.empty() && GetFileLength(path) > kLargestVerdict)
        why = "is larger than a verdict file can be";
    if (why.empty() && !ReadStringFromFile(&text, path))
        why = "cannot be read";
    if (why.empty())
        why = DescribeAssemblyVerdictMismatch(text, key);
    if (why.empty())
        return true;
    // An assembly loaded again (once for each that uses it) names it once.
    static std::set<std::string> s_Named;
    if (s_Named.insert(path).second)
        ErrorString("The verdict file '" + EscapeForLog(path) + "' " + why + ": it is ignored, and the assembly is checked again");
    return false;
}

void KeepVerdict(const std::string& path, const AssemblyVerdictKey& key)
{
    const std::string text = FormatAssemblyVerdict(key);
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && std::fclose(file) != 0)
        ErrorString("The verdict file '" + EscapeForLog(path) + "' cannot be written: " + std::strerror(errno));
    else if (!written)
        ErrorString("The verdict file '" + EscapeForLog(path) + "' cannot be written" + (file == nullptr ? std::string(": ") + std::strerror(errno) : std::string()));
}
}

void KeepAssemblyVerdicts(bool keep)
{
    gKeepAssemblyVerdicts = keep;
}

const CommonMonoClassEntry* GetCommonMonoClassEntries(size_t* count)
{
    if (count != nullptr)
        *count = sizeof(kCommonEntries) / sizeof(kCommonEntries[0]);
    return kCommonEntries;
}

void SetScriptBindingHooks(const ScriptBindingHooks* hooks)
{
    gScriptBindings.Install(hooks);
}

MonoBindingRegistration* const* GetMonoBindingsRegistration(size_t* count)
{
    return gScriptBindings->registrations(count);
}

bool IsMonoRuntimeRunning()
{
    return gRuntimeRunning;
}

const std::string& GetHalvoEngineAssemblyPath()
{
    return gHalvoEngineDLL;
}

const std::string& GetDomainLoadAssemblyPath()
{
    return gMonoDomainLoadDLL;
}

const std::vector<std::string>& GetAssemblySearchPath()
{
    return gAssemblyPaths;
}

MonoImage* GetDomainLoadImage()
{
    return gDomainLoadImage;
}

MonoDomain* GetCreatedDomain()
{
    return gCreatedDomain;
}

void RegisterDomainAndLoadAssemblies(int)
{
    gCreatedDomain = mono_domain_get();
}

MonoAssembly* LoadAssemblyWrapper(const void* data, size_t size, const std::string& path)
{
    AssemblyLoadPass pass;
    // The image is named by its absolute path: the runtime finds its symbols beside it, and
    // frames of its code then carry their files and lines.
    const std::string absolute = PathToAbsolutePath(path);
    // Bytes handed in may differ from the file's: only what was read from the file is remembered.
    if (data == nullptr && gAssembliesRefused.count(absolute) != 0)
        return nullptr;
    MonoAssembly* assembly = LoadCheckedAssembly(data, size, path, absolute);
    if (assembly == nullptr && data == nullptr)
        gAssembliesRefused.insert(absolute);
    return assembly;
}

namespace
{
MonoAssembly* LoadCheckedAssembly(const void* data, size_t size, const std::string& path, const std::string& absolute)
{
    std::string bytes;
    if (data == nullptr)
    {
        if (!ReadStringFromFile(&bytes, absolute))
        {
            bool missing = false;
            const std::string why = DescribeUnreadableFile(absolute, &missing);
            if (missing)
                NoteMissingAssembly(AssemblyNameOfFile(absolute));
            ErrorString("The assembly '" + EscapeForLog(missing ? absolute : path) + "' " + (why.empty() ? "cannot be read" : why));
            return nullptr;
        }
        data = bytes.data();
        size = bytes.size();
    }
    // The runtime trusts an image's headers and tables, and would open what they say is there.
    std::vector<std::string> references;
    std::string problem;
    {
        ScopedTimedSection section(kSectionAssemblyCheck);
        problem = size > 0xFFFFFFFFu ? std::string("it is larger than an image can be") : CheckManagedAssemblyImage(data, size, &references);
    }
    if (!problem.empty())
        return RefuseAssembly(path, "is damaged and is not loaded: " + problem);
    // The data folders' assemblies it refers to are loaded first, through this same check: the
    // runtime then finds them loaded, and never opens a damaged one itself.
    gAssembliesBeingLoaded.insert(absolute);
    std::string unloaded;
    // References found nowhere: the runtime takes the assembly anyway and fails on the first use
    // of one, unless it is one of the runtime's own.
    std::vector<std::string> absent;
    // What the verdict stands on besides the assembly's own bytes: each reference as loaded.
    AssemblyVerdictKey key;
    key.runtime = RuntimeBuild();
    for (const std::string& reference : references)
    {
        const std::string referencePath = FindReferencedAssembly(reference, DeleteLastPathNameComponent(absolute));
        if (referencePath.empty())
        {
            absent.push_back(reference);
            key.references.emplace_back(reference, "");
        }
        else if (gAssembliesBeingLoaded.count(PathToAbsolutePath(referencePath)) != 0)
            key.references.emplace_back(reference, "being loaded");
        else if (MonoAssembly* loaded = LoadAssemblyWrapper(nullptr, 0, referencePath))
            key.references.emplace_back(reference, AssemblyIdentity(loaded));
        else
        {
            unloaded = reference;
            break;
        }
    }
    gAssembliesBeingLoaded.erase(absolute);
    if (!unloaded.empty())
        return RefuseAssembly(path, "is not loaded: it needs the assembly '" + EscapeForLog(unloaded) + "', which is not loaded");

    MonoImageOpenStatus status = MONO_IMAGE_OK;
    MonoImage* image = mono_image_open_from_data_with_name(static_cast<char*>(const_cast<void*>(data)), uint32_t(size), true, &status,
        false, absolute.c_str());
    if (image == nullptr || status != MONO_IMAGE_OK)
    {
        if (image != nullptr)
            mono_image_close(image);
        printf_console("Failed loading assembly %s\n", path.c_str());
        return nullptr;
    }
    LoadSymbols(image, absolute);
    MonoAssembly* assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, false);
    // The assembly holds its own reference on the image.
    mono_image_close(image);
    if (assembly == nullptr || status != MONO_IMAGE_OK)
    {
        printf_console("Failed loading assembly %s\n", path.c_str());
        return nullptr;
    }
    // The runtime hands back the assembly of that name it has loaded already, if any: the bytes
    // its image was opened from are the ones any check reads.
    MonoImage* loadedImage = mono_assembly_get_image(assembly);
    if (loadedImage == image)
    {
        ScopedTimedSection section(kSectionAssemblyCheck);
        const std::string digest = DigestOfOpenedBytes(data, size);
        ImageBytes& opened = gImageBytes[loadedImage];
        opened.bytes.assign(static_cast<const char*>(data), size);
        opened.digest = digest;
    }
    const auto loadedBytes = gImageBytes.find(loadedImage);
    const bool sameBytes = loadedBytes != gImageBytes.end() && loadedBytes->second.bytes.size() == size
        && std::memcmp(loadedBytes->second.bytes.data(), data, size) == 0;
    key.assembly = loadedBytes != gImageBytes.end() ? loadedBytes->second.digest : std::string("unknown");
    // The runtime's own assemblies, which the engine does not open, by their module identity.
    for (auto& reference : key.references)
    {
        if (!reference.second.empty())
            continue;
        MonoImageOpenStatus found = MONO_IMAGE_OK;
        reference.second = AssemblyIdentity(mono_assembly_load_with_partial_name(reference.first.c_str(), &found));
    }
    // Compiled code trusts the instructions it was made from: an assembly with a method that
    // cannot be run as written, or that names a type its assemblies do not hold, is left unused
    // before any of its code runs.
    std::string missingType;
    {
        ScopedTimedSection section(kSectionAssemblyCheck);
        missingType = FindMissingReferencedType(mono_assembly_get_image(assembly), absent);
    }
    if (!missingType.empty())
        return RefuseAssembly(path, "is not loaded: " + missingType);
    // Running the runtime's verifier over every method is most of the check's cost: a verdict kept
    // for exactly these bytes stands in for it.
    const std::string keyText = FormatAssemblyVerdict(key);
    if (sameBytes && gSoundKeys.count(keyText) != 0)
        return assembly;
    const std::string verdictPath = absolute + kAssemblyVerdictExtension;
    std::string damage;
    {
        ScopedTimedSection section(kSectionAssemblyCheck);
        if (HoldsKeptVerdict(verdictPath, key))
        {
            gSoundKeys.insert(keyText);
            return assembly;
        }
        damage = FindDamagedMethod(loadedImage);
    }
    if (damage.empty())
    {
        gSoundKeys.insert(keyText);
        if (gKeepAssemblyVerdicts)
            KeepVerdict(verdictPath, key);
        return assembly;
    }
    // Methods whose types live in an assembly that is not there cannot be read either: that
    // assembly is to blame, not this one.
    for (const std::string& reference : absent)
    {
        if (!IsRuntimeAssembly(reference))
            return RefuseAssembly(path, "is not loaded: it needs the assembly '" + EscapeForLog(reference) + "', which "
                + (NoteMissingAssembly(reference) ? "does not exist" : "is not loaded"));
    }
    return RefuseAssembly(path, "is damaged and is not loaded: " + damage);
}
}

bool InitializeMonoFromMain(const std::string& first, const std::string& second, int, const char**)
{
    if (mono_get_root_domain() != nullptr)
    {
        ErrorString("The managed runtime is running already; it starts once per process");
        return false;
    }
    // The runtime keeps its installed folders (pointed at the data folder it exits at start-up)
    // and finds the assemblies of the data folder through its search path.
    gAssemblyPaths.assign({first, second});
    SetScriptAssemblySearchPath(gAssemblyPaths);
    gHalvoEngineDLL = AppendPathName(second, "HalvoEngine.dll");
    gMonoDomainLoadDLL = AppendPathName(first, "HalvoDomainLoad.exe");

    // In the runtime's default suspend mode formatting an exception from native code aborts the
    // process, and internal calls cost several times more.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    SetCollectorSafeRegionsNeeded(false);
    // Without its configuration the class library's native parts are not found.
    mono_config_parse(nullptr);
    // Frames carry files and lines only with the symbol reader on before start-up.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    // The runtime's default optimisations without inlining: a method inlined into the thunk
    // that calls it loses its frame, and a script exception would then name no file or line.
    // Nor its lookup of native compiled code: it would load any library that lies beside an
    // assembly under the assembly's name and ".so" and run it, and a bundle holds managed code only.
    mono_set_defaults(0, mono_parse_default_optimizations("-inline,-aot"));

    // The runtime opens the domain's assembly itself, as it starts.
    std::string domainBytes;
    if (!ReadStringFromFile(&domainBytes, PathToAbsolutePath(gMonoDomainLoadDLL)))
    {
        const std::string why = DescribeUnreadableFile(gMonoDomainLoadDLL);
        ErrorString("The assembly '" + EscapeForLog(gMonoDomainLoadDLL) + "' " + (why.empty() ? "cannot be read" : why));
        return false;
    }
    const std::string domainProblem = CheckManagedAssemblyImage(domainBytes.data(), domainBytes.size());
    if (!domainProblem.empty())
    {
        RefuseAssembly(gMonoDomainLoadDLL, "is damaged and is not loaded: " + domainProblem);
        return false;
    }
    // The runtime's fault handlers hand the faults that are not its own to the ones they replace:
    // a crash in native code then reaches the crash handler instead of the runtime's own report,
    // which can stop on an assertion and hang the process.
    if (IsCrashHandlerInstalled())
        mono_set_signal_chaining(true);
    MonoDomain* domain = mono_jit_init(gMonoDomainLoadDLL.c_str());
    KeepCrashHandlerFirst();
    if (domain == nullptr)
        return false;
    // From here on objects hold their script twins and script passes reach their scripts.
    gRuntimeRunning = true;
    // The runtime starts whether or not its assembly exists: the start stands on opening it.
    MonoAssembly* domainLoad = LoadAssemblyWrapper(nullptr, 0, gMonoDomainLoadDLL);
    if (domainLoad == nullptr)
        return false;
    gDomainLoadImage = mono_assembly_get_image(domainLoad);

    mono_add_internal_call("HalvoEngine.HalvoDomainLoad::RegisterDomainAndLoadAssemblies",
        reinterpret_cast<const void*>(&RegisterDomainAndLoadAssemblies));
    size_t count = 0;
    MonoBindingRegistration* const* registrations = GetMonoBindingsRegistration(&count);
    for (size_t i = 0; i < count; ++i)
        registrations[i]();
    return true;
}

void DoUnloadDomain(MonoDomain* domain)
{
    MonoDomain* root = mono_get_root_domain();
    if (domain == nullptr || domain == root)
        return;
    mono_domain_set(root, false);
    MonoClass* unloader = gDomainLoadImage != nullptr ? mono_class_from_name(gDomainLoadImage, kEngineNameSpace, kDomainLoadClass) : nullptr;
    MonoMethod* unload = unloader != nullptr ? mono_class_get_method_from_name(unloader, "UnloadDomain", 0) : nullptr;
    if (unload == nullptr)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(unload, nullptr, nullptr, &exception);
    if (exception != nullptr)
        printf_console("Exception unloading domain\n");
}

void CleanupMono()
{
    delete gRegisterInternalCalls;
    gRegisterInternalCalls = nullptr;
    RegisterLogPreprocessor(nullptr);
    DoUnloadDomain(mono_domain_get());
    // Handles of the root domain are never finalized, and the finalizers of the unloaded domain's
    // only queued their releases for a frame that will not come.
    Coroutine::ReleaseScriptHandles();
    if (MonoDomain* root = mono_get_root_domain())
        mono_jit_cleanup(root);
    // Twins of objects that outlive the runtime have nothing left to release.
    gRuntimeRunning = false;
    // Unloading the scripts' domain finalized what it held; the root domain's objects are never
    // finalized, and no script can reach their records any more.
    gScriptBindings->releaseScriptRecords();
    // Script curves keep their records here, below the bindings.
    ReleaseScriptCurveRecords();
    // Records such as animation states that scripts still held.
    RefCounted::ReleaseScriptReferences();
    gAssemblyPaths.clear();
    gDomainLoadImage = nullptr;
    gImageBytes.clear();
    gSoundKeys.clear();
}

MonoManager::MonoManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_HasCompileErrors(false)
{
    std::memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
    RebuildClassIDToMonoClass(nullptr, nullptr);
}

MonoManager::~MonoManager()
{
    // Another manager (a data builder's, say) may own the exported map.
    if (gClassIDToClass == m_ClassIDToMonoClass.data())
    {
        gClassIDToClass = nullptr;
        gClassIDToVTable = nullptr;
        gClassIDToClassCount = 0;
    }
    RegisterLogPreprocessor(nullptr);
}

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Scripts, "m_Scripts", kScriptRegistryMetaFlag);
    transfer.Transfer(m_HasCompileErrors, "m_HasCompileErrors");
    transfer.Align();
    transfer.Transfer(m_EngineDllModDate, "m_EngineDllModDate");
    transfer.Transfer(m_CustomDlls, "m_CustomDlls");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_AssemblyIdentifiers, "m_AssemblyIdentifiers");
    if (transfer.IsReading())
        RefuseAssemblyNamesLeavingData();
}

// Stored names are opened relative to the Data folder, the current folder: one that is absolute or
// climbs out of it would load and run code from anywhere on the machine.
void MonoManager::RefuseAssemblyNamesLeavingData()
{
    const std::string data = File::GetCurrentDirectory();
    m_RefusedSlots.clear();
    const auto refuse = [](const std::string& field, const std::string& name, const std::string& why) {
        const std::string what = "names the assembly '" + EscapeForLog(name) + "', which " + why
            + ": the player opens assemblies only inside its Data folder, and loads none for it";
        if (!NoteStoredFieldFault(field, what))
            ErrorString("The field '" + field + "' of the MonoManager " + what);
    };
    // Slot 0 is the engine's, set on awakening, and slot 1 is never opened; a slot that names
    // neither a file nor an identifier is unused.
    for (size_t slot = 2; slot < m_AssemblyNames.size(); ++slot)
    {
        std::string& name = m_AssemblyNames[slot];
        if (name.empty() && (slot >= m_AssemblyIdentifiers.size() || m_AssemblyIdentifiers[slot].empty()))
            continue;
        const std::string why = DescribeNameLeavingFolder(name, data);
        if (why.empty())
            continue;
        refuse("m_AssemblyNames[" + std::to_string(slot) + "]", name, why);
        name.clear();
        m_RefusedSlots.insert(int(slot));
    }
    for (std::set<std::string>::iterator it = m_CustomDlls.begin(); it != m_CustomDlls.end();)
    {
        const std::string why = DescribeNameLeavingFolder(*it, data);
        if (why.empty())
        {
            ++it;
            continue;
        }
        refuse("m_CustomDlls", *it, why);
        it = m_CustomDlls.erase(it);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::AwakeFromLoad(AwakeFromLoadMode)
{
    SetAssemblyName(0, gHalvoEngineDLL, kEngineAssemblyIdentifier);
    LoadAllNecessaryAssemblies();
}

int MonoManager::LoadAllNecessaryAssemblies()
{
    dynamic_bitset mask(uint32_t(m_AssemblyNames.size()));
    if (mask.size() > 0)
        mask.set_(0, true);
    // Slot 1 is never loaded by the player. A script assembly that is not there was not built.
    for (int slot = 2; slot < int(m_AssemblyNames.size()); ++slot)
        mask.set_(uint32_t(slot), IsFileCreated(GetAssemblyPath(slot)));
    return ReloadAssembly(mask);
}

int MonoManager::ReloadAssembly(const dynamic_bitset& mask)
{
    RemoveErrorWithIdentifierFromConsole(GetInstanceID());
    if (!m_AssemblyImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Nothing made by the old assemblies may outlive them.
    std::vector<int> behaviours;
    Object::FindAllDerivedObjects(ClassID(MonoBehaviour), &behaviours);
    for (int id : behaviours)
    {
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id)))
            behaviour->ReleaseMonoInstance();
    }
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Object), &objects);
    for (Object* object : objects)
    {
        if (object->GetCachedMonoObject() != nullptr)
            object->SetCachedMonoObject(nullptr);
    }

    DoUnloadDomain(mono_domain_get());
    // Whatever the frame remembers of the old classes goes with them, also on the root domain,
    // whose assemblies a reload loads again.
    ForgetRememberedTwinClass();
    MonoDomain* domain = mono_domain_get();
    if (domain == nullptr)
        return kNoEngineAssembly;

    int result = kAllAssembliesLoaded;
    LoadAssemblies(mask);
    // Without the engine's assembly the others were not tried.
    const int tried = IsSelected(mask, 0) && GetAssemblyImage(0) == nullptr ? 1 : int(m_AssemblyNames.size());
    for (int slot = 0; slot < tried; ++slot)
    {
        if (IsSelected(mask, slot) && GetAssemblyImage(slot) == nullptr)
        {
            DebugStringToFile("Loading script assembly \"" + GetAssemblyPath(slot) + "\" failed!", 0, __FILE__, __LINE__,
                kAssemblyLoadFailedMode, nullptr, GetInstanceID());
            result = kSomeAssemblyFailed;
        }
    }
    mono_gc_collect(mono_gc_max_generation());

    MonoImage* engineImage = GetAssemblyImage(0);
    if (engineImage == nullptr)
    {
        ClearImages();
        RebuildClassIDToMonoClass(nullptr, nullptr);
        std::memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
        return kNoEngineAssembly;
    }

    RebuildClassIDToMonoClass(engineImage, GetAssemblyImage(1));
    RebuildCommonMonoClasses();
    std::vector<Object*> scripts;
    Object::FindObjectsOfType(ClassID(MonoScript), &scripts);
    for (Object* object : scripts)
    {
        MonoScript& script = static_cast<MonoScript&>(*object);
        MonoClass* klass = GetMonoClassWithAssemblyIdentifier(script.GetScriptClassName(), script.GetNameSpace(), script.GetAssemblyIdentifier());
        script.Rebuild(klass, domain, this);
    }
    for (int id : behaviours)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        if (behaviour == nullptr)
            continue;
        behaviour->RebuildMonoInstance(nullptr);
        if (Halvo::GameObject* gameObject = behaviour->GetGameObjectPtr())
            gameObject->SetSupportedMessagesDirty();
    }
    return result;
}

void MonoManager::LoadAssemblies(const dynamic_bitset& mask)
{
    // The engine's assembly and the script assemblies that need it make one load.
    AssemblyLoadPass pass;
    // The player's scripts are C#: the runtime libraries of the other script languages do not
    // ship, and nothing asks for them.
    for (int slot = 0; slot < int(m_AssemblyNames.size()); ++slot)
    {
        if (IsSelected(mask, slot))
        {
            if (int(m_AssemblyImages.size()) < slot + 1)
                m_AssemblyImages.resize(size_t(slot) + 1, nullptr);
            m_AssemblyImages[slot] = nullptr;
            if (MonoAssembly* assembly = LoadAssemblyWrapper(nullptr, 0, GetAssemblyPath(slot)))
                m_AssemblyImages[slot] = mono_assembly_get_image(assembly);
        }
        else if (slot < int(m_AssemblyImages.size()))
        {
            m_AssemblyImages[slot] = nullptr;
        }
        if (slot == 1)
        {
            for (const std::string& path : m_CustomDlls)
                LoadAssemblyWrapper(nullptr, 0, path);
        }
        // Every script assembly needs the engine's: without it they would only be refused for it.
        if (slot == 0 && IsSelected(mask, 0) && GetAssemblyImage(0) == nullptr)
        {
            std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);
            return;
        }
    }
}

void MonoManager::ClearImages()
{
    std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);
}

void MonoManager::RebuildClassIDToMonoClass(MonoImage* engineImage, MonoImage*)
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), &classIDs, false);
    int largest = 0;
    for (int classID : classIDs)
        largest = std::max(largest, classID);
    m_ClassIDToMonoClass.assign(size_t(largest) + 1, nullptr);
    m_ClassIDToVTable.assign(size_t(largest) + 1, nullptr);
    // A manager that loads assemblies takes over the exported map; a new one only when none is.
    if (engineImage != nullptr || gClassIDToClass == nullptr)
    {
        gClassIDToClass = m_ClassIDToMonoClass.data();
        gClassIDToVTable = m_ClassIDToVTable.data();
        gClassIDToClassCount = int(m_ClassIDToMonoClass.size());
    }
    if (engineImage == nullptr)
        return;

    MonoClass* root = mono_class_from_name(engineImage, kEngineNameSpace, "Object");
    MonoDomain* domain = mono_domain_get();
    for (int classID : classIDs)
    {
        // The nearest class along the engine's base classes that has a managed counterpart.
        MonoClass* found = nullptr;
        for (int candidate = classID;;)
        {
            MonoClass* klass = mono_class_from_name(engineImage, kEngineNameSpace, Object::ClassIDToString(candidate).c_str());
            if (klass != nullptr && root != nullptr && mono_class_is_subclass_of(klass, root, false))
            {
                found = klass;
                break;
            }
            if (candidate == 0)
                break;
            candidate = Object::GetSuperCassID(candidate);
        }
        m_ClassIDToMonoClass[size_t(classID)] = found;
        m_ClassIDToVTable[size_t(classID)] = found != nullptr ? mono_class_vtable(domain, found) : nullptr;
    }
}

void MonoManager::RebuildCommonMonoClasses()
{
    for (const CommonMonoClassEntry& entry : kCommonEntries)
    {
        switch (entry.source)
        {
        case CommonMonoClassEntry::kClassIDMap:
            m_CommonClasses.*entry.klass = ClassIDToMonoClass(entry.classID);
            break;
        case CommonMonoClassEntry::kEngineClass:
            m_CommonClasses.*entry.klass = GetBuiltinMonoClass(entry.className);
            break;
        case CommonMonoClassEntry::kEnumClass:
            m_CommonClasses.*entry.klass = mono_get_enum_class();
            break;
        case CommonMonoClassEntry::kCorlibClass:
            m_CommonClasses.*entry.klass = mono_class_from_name(mono_get_corlib(), entry.nameSpace, entry.className);
            break;
        case CommonMonoClassEntry::kRequiredMethod:
            m_CommonClasses.*entry.method = GetStaticMonoMethodRequire(entry.className, entry.methodName);
            break;
        case CommonMonoClassEntry::kOptionalMethod:
        {
            MonoClass* klass = GetMonoClass(entry.className, kEngineNameSpace);
            m_CommonClasses.*entry.method = klass != nullptr ? mono_class_get_method_from_name(klass, entry.methodName, -1) : nullptr;
            break;
        }
        }
    }

    // Stack traces show the project's files relative to it.
    if (MonoMethod* setProjectFolder = GetStaticMonoMethodRequire("StackTraceUtility", "SetProjectFolder"))
    {
        void* arguments[] = {mono_string_new(mono_domain_get(), File::GetCurrentDirectory().c_str())};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setProjectFolder, nullptr, arguments, &exception);
        if (exception != nullptr)
            LogException(exception, nullptr);
    }
}

MonoClass* MonoManager::ClassIDToMonoClass(int classID) const
{
    if (classID < 0 || classID >= int(m_ClassIDToMonoClass.size()))
        return nullptr;
    return m_ClassIDToMonoClass[size_t(classID)];
}

MonoVTable* MonoManager::ClassIDToVTable(int classID) const
{
    if (classID < 0 || classID >= int(m_ClassIDToVTable.size()))
        return nullptr;
    return m_ClassIDToVTable[size_t(classID)];
}

MonoImage* MonoManager::GetAssemblyImage(int slot) const
{
    if (slot < 0 || slot >= int(m_AssemblyImages.size()))
        return nullptr;
    return m_AssemblyImages[size_t(slot)];
}

std::string MonoManager::FindUnloadedScriptAssembly(const std::string& identifier)
{
    const int slot = GetAssemblyIndexFromIdentifier(identifier);
    const std::string path = GetAssemblyPath(slot);
    // Its stored name was named as it was read; the identifier is what the scripts know it by.
    if (path.empty() && m_RefusedSlots.count(slot) != 0)
        return identifier;
    if (path.empty() || GetAssemblyImage(slot) != nullptr)
        return std::string();
    // No file to load (missing, or a folder in its place), which the loader never tried: said once.
    const std::string why = IsFileCreated(path) ? std::string() : DescribeUnreadableFile(path);
    if (!why.empty() && NoteMissingAssembly(AssemblyNameOfFile(path)))
        ErrorString("The assembly '" + EscapeForLog(PathToAbsolutePath(path)) + "' " + why);
    return GetLastPathNameComponent(path);
}

MonoClass* MonoManager::GetMonoClass(const char* className, const char* nameSpace) const
{
    if (className == nullptr)
        return nullptr;
    for (MonoImage* image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace != nullptr ? nameSpace : "", className))
            return klass;
    }
    return nullptr;
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* className) const
{
    MonoImage* engineImage = GetAssemblyImage(0);
    MonoClass* klass = engineImage != nullptr ? mono_class_from_name(engineImage, kEngineNameSpace, className) : nullptr;
    if (klass == nullptr)
        ErrorString(Format("Mono Class %s couldn't be found! This might lead to random crashes later on!", className));
    return klass;
}

MonoMethod* MonoManager::GetStaticMonoMethodRequire(const char* className, const char* methodName) const
{
    MonoClass* klass = GetMonoClass(className, kEngineNameSpace);
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
            className, methodName));
    }
    return method;
}

int MonoManager::GetAssemblyIndexFromIdentifier(const std::string& identifier) const
{
    for (size_t i = 0; i < m_AssemblyIdentifiers.size(); ++i)
    {
        if (m_AssemblyIdentifiers[i] == identifier)
            return int(i);
    }
    return -1;
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        if (m_AssemblyImages[i] == image)
            return int(i);
    }
    return -1;
}

MonoClass* MonoManager::GetMonoClassWithAssemblyIdentifier(const std::string& className, const std::string& nameSpace,
    const std::string& assemblyIdentifier) const
{
    MonoImage* image = GetAssemblyImage(GetAssemblyIndexFromIdentifier(assemblyIdentifier));
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace.c_str(), className.c_str());
}

std::string MonoManager::GetAssemblyPath(int index) const
{
    if (index < 0 || index >= int(m_AssemblyNames.size()))
        return std::string();
    return m_AssemblyNames[size_t(index)];
}

void MonoManager::SetAssemblyName(int index, const std::string& path, const std::string& identifier)
{
    if (index < 0)
        return;
    if (int(m_AssemblyNames.size()) < index + 1)
        m_AssemblyNames.resize(size_t(index) + 1);
    if (int(m_AssemblyIdentifiers.size()) < index + 1)
        m_AssemblyIdentifiers.resize(size_t(index) + 1);
    m_AssemblyNames[size_t(index)] = path;
    m_AssemblyIdentifiers[size_t(index)] = identifier;
    m_RefusedSlots.erase(index);
}

template <class Matches>
MonoScript* MonoManager::FindRuntimeScriptIf(Matches matches)
{
    for (ScriptRegistry::iterator it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        MonoScript* script = dynamic_instanceID_cast<MonoScript*>(it->GetInstanceID());
        if (script == nullptr)
        {
            it = m_Scripts.erase(it);
            SetDirty();
            continue;
        }
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}

MonoScript* MonoManager::FindRuntimeScript(const std::string& className)
{
    return FindRuntimeScriptIf([&](const MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScript* MonoManager::FindRuntimeScript(MonoClass* klass)
{
    return FindRuntimeScriptIf([&](const MonoScript& script) { return script.GetClass() == klass; });
}

MonoObject* MonoManager::CreateInstance(const char* className, const char* nameSpace)
{
    MonoClass* klass = GetMonoClass(className, nameSpace);
    if (klass == nullptr)
        return nullptr;
    return mono_object_new(mono_domain_get(), klass);
}

void MonoManager::SetRegisterInternalCalls(RegisterInternalCallsFunction* function)
{
    RegisterInternalCallsList().push_back(function);
}

const std::vector<MonoManager::RegisterInternalCallsFunction*>& MonoManager::GetRegisterInternalCalls()
{
    return RegisterInternalCallsList();
}

MonoManager* GetMonoManager()
{
    return static_cast<MonoManager*>(GetManagerFromContext(ManagerContext::kMonoManager));
}

MonoManager* GetMonoManagerPtr()
{
    return GetMonoManager();
}

const CommonMonoClasses* GetCommonMonoClassesPtr()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}
