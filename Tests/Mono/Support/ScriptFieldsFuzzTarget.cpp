/*
 * Feeds arbitrary script data to behaviours of a fixed list of scripts and checks that the result
 * has an instance and survives being written and read again. KeptScripts builds the list once, and
 * both the input reader and the seed maker use it, so a script index means the same to both. An
 * input carries no engine part: ReadScriptFieldsInput puts the kept prefix before the data, while
 * the seed functions cut that part off the streams they take. The managed runtime has to start
 * before the list can be filled.
 */
#include "Tests/Mono/Support/ScriptFieldsFuzzTarget.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/StoredObjectFuzz.h"
#include "Tools/AssetWriter/AssetFileWriter.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace ScriptFieldsFuzz
{
namespace
{
const char* const kTarget = "fuzz_script_fields";
// The script index sits above the two reader bits: a first byte of 13 is script 3 with reader 1.
const int kScriptShift = 2;
// All behaviours made here share this name, because its length is part of the engine part's size.
const char* const kStoredName = "Fuzzed";

#define FieldsCheck(condition) FuzzCheckAt(condition, kTarget, #condition)

// One script the target reads data for: its script asset, kept for the process, and the engine
// part of a stored behaviour naming it in either byte order, with the tree its data is stored under.
struct KeptScript
{
    std::string className;
    int scriptID = 0;
    // Also by pointer, which keeps the script reachable for the leak checker at exit.
    MonoScript* script = nullptr;
    // Index 0 holds the native byte order, index 1 the swapped one.
    std::vector<uint8_t> prefix[2];
    // Used by the converting readers only; the streamed ones read by the script's present fields.
    TypeTree tree;
};

// The class and the name are given separately, so an asset can carry one script's name and another
// class's fields, as Keep needs for data of an older version.
MonoScript* MakeScript(MonoClass* klass, const std::string& className, const std::string& assembly)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    script->Reset();
    script->Init("", 0, className, assembly, false);
    script->SetName(className);
    script->Rebuild(klass, mono_domain_get(), GetMonoManagerPtr());
    return script;
}

MonoBehaviour* NewBehaviour(MonoScript* script)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    behaviour->Reset();
    behaviour->SetName(kStoredName);
    if (script != nullptr)
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    return behaviour;
}

// A behaviour's whole stream in the byte order asked for; false when it cannot be swapped.
bool WriteBehaviour(MonoBehaviour& behaviour, bool swapped, std::vector<uint8_t>& bytes)
{
    bytes = WriteObjectToBytes(behaviour);
    if (!swapped)
        return true;
    // The swap needs the tree to know where each value starts and how wide it is.
    TypeTree tree;
    GenerateTypeTree(behaviour, tree);
    return SwapStreamToBigEndian(tree, bytes, 0, &behaviour);
}

// A behaviour without a script writes no script fields, so its whole stream is the engine part.
// The size holds for the others because their names are equally long and the script reference has
// a fixed size.
size_t EnginePartSize()
{
    static size_t size = 0;
    if (size == 0)
    {
        MonoBehaviour* scriptless = NewBehaviour(nullptr);
        size = WriteObjectToBytes(*scriptless).size();
        DestroyObject(scriptless);
    }
    return size;
}

void Keep(std::vector<KeptScript>& kept, MonoClass* klass, const std::string& className, const std::string& assembly,
    MonoClass* storedClass = nullptr)
{
    // A class that was not found takes no place in the list, so the scripts after it move up by
    // one index.
    if (klass == nullptr)
        return;
    KeptScript script;
    script.className = className;
    MonoScript* asset = MakeScript(klass, className, assembly);
    script.scriptID = asset->GetInstanceID();
    script.script = asset;
    MonoBehaviour* behaviour = NewBehaviour(asset);
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        std::vector<uint8_t> bytes;
        // If the stream cannot be swapped, the prefix for that order stays empty.
        if (WriteBehaviour(*behaviour, swapped != 0, bytes))
            script.prefix[swapped].assign(bytes.begin(), bytes.begin() + std::min(bytes.size(), EnginePartSize()));
    }
    // Data of another version of the script: its tree, the engine part naming this one.
    MonoScript* storedAsset = storedClass != nullptr ? MakeScript(storedClass, className, assembly) : nullptr;
    // Without a stored class the tree comes from the behaviour itself, which is why the clean-up
    // below first compares the two and does not destroy it twice.
    MonoBehaviour* stored = storedAsset != nullptr ? NewBehaviour(storedAsset) : behaviour;
    GenerateTypeTree(*stored, script.tree);
    if (stored != behaviour)
    {
        DestroyObject(stored);
        DestroyObject(storedAsset);
    }
    // Only the behaviour goes; the script asset must stay, since the prefixes refer to it.
    DestroyObject(behaviour);
    kept.push_back(std::move(script));
}

std::vector<KeptScript>& KeptScripts()
{
    static std::vector<KeptScript>* kept = nullptr;
    if (kept != nullptr)
        return *kept;
    // Set before the runtime starts, so a failed start leaves an empty list for good, and
    // ReadScriptFieldsInput then fails its check on it.
    kept = new std::vector<KeptScript>();
    EnsureEngineClassesRegistered();
    MonoManager* manager = EnsureManagedRuntime();
    if (manager == nullptr)
        return *kept;
    // The order of these calls is the numbering used in the first byte of an input. Moving or
    // inserting an entry makes inputs already kept point to other scripts.
    for (const char* name : {"AllFieldKinds", "StyledBehaviour", "VersionTwo", "DerivedWithoutAttribute"})
        Keep(*kept, GetTestScriptClass(name), name, kTestScriptsAssembly);
    // The second entry named VersionTwo: its prefix names the new class while its tree describes
    // VersionOne's fields, so the converting readers have to match old data to new fields.
    Keep(*kept, GetTestScriptClass("VersionTwo"), "VersionTwo", kTestScriptsAssembly, GetTestScriptClass("VersionOne"));
    MonoImage* engine = manager->GetAssemblyImage(0);
    Keep(*kept, engine != nullptr ? mono_class_from_name(engine, kEngineNameSpace, "GUISkin") : nullptr, "GUISkin", kEngineAssemblyIdentifier);
    // Every behaviour class of the game's scripts, by name.
    MonoImage* game = nullptr;
    for (int slot = 0; slot < manager->GetAssemblyCount() && game == nullptr; ++slot)
    {
        MonoImage* image = manager->GetAssemblyImage(slot);
        // The image's name has no extension, while the assembly constant has one.
        if (image != nullptr && std::string(mono_image_get_name(image)) + ".dll" == kGameScriptsAssembly)
            game = image;
    }
    const MonoClass* behaviourClass = manager->GetCommonClasses().monoBehaviour;
    // Sorted by name, so the numbering does not depend on the order of the rows in the assembly.
    std::map<std::string, MonoClass*> gameClasses;
    const int rows = game != nullptr ? mono_image_get_table_rows(game, MONO_TABLE_TYPEDEF) : 0;
    // Tokens count rows from 1, and the first row is the pseudo class that holds global members.
    // Starting at 1 and adding 1 skips it: 5 rows give tokens 2 to 5.
    for (int row = 1; row < rows; ++row)
    {
        MonoClass* klass = mono_class_get(game, MONO_TOKEN_TYPE_DEF | (row + 1));
        if (klass != nullptr && behaviourClass != nullptr && mono_class_is_subclass_of(klass, const_cast<MonoClass*>(behaviourClass), false)
            && *mono_class_get_namespace(klass) == '\0')
            gameClasses[mono_class_get_name(klass)] = klass;
    }
    for (const auto& entry : gameClasses)
        Keep(*kept, entry.second, entry.first, kGameScriptsAssembly);
    return *kept;
}

void ReadInto(MonoBehaviour& behaviour, const KeptScript& script, int reader, const std::vector<uint8_t>& bytes)
{
    const int length = int(bytes.size());
    MemoryCacherRead cacher(bytes.data(), length);
    if (reader == StoredObjectFuzz::kStreamed || reader == StoredObjectFuzz::kStreamedSwapped)
    {
        StoredObjectFuzz::Read(behaviour, reader, bytes);
        return;
    }
    SafeBinaryRead read;
    // The converting read walks the data by the stored tree and matches it to the fields the
    // behaviour has now.
    read.Init(script.tree, 0, length, reader == StoredObjectFuzz::kConvertingSwapped ? kSwapEndianess : 0).InitRead(cacher, 0, length);
    behaviour.VirtualRedirectTransfer(read);
    read.GetCache().End();
}

void AddSeed(std::vector<std::vector<uint8_t>>& seeds, int index, int reader, const std::vector<uint8_t>& stream, size_t prefix)
{
    std::vector<uint8_t> seed(1, uint8_t(index << kScriptShift | reader));
    // Only the script data is kept, as the reader adds the engine part again. A stream shorter
    // than the prefix gives a seed of the first byte alone.
    seed.insert(seed.end(), stream.begin() + std::min(prefix, stream.size()), stream.end());
    seeds.push_back(seed);
}

void AddLiveSeeds(std::vector<std::vector<uint8_t>>& seeds, int index, const KeptScript& script, bool fill)
{
    MonoBehaviour* behaviour = NewBehaviour(dynamic_instanceID_cast<MonoScript*>(script.scriptID));
    if (fill && behaviour->GetInstance() != nullptr)
    {
        // -1 accepts Fill with any number of parameters; a script without that method is written
        // as made.
        MonoMethod* method = mono_class_get_method_from_name(behaviour->GetClass(), "Fill", -1);
        void* nulls[] = {nullptr, nullptr};
        MonoObject* exception = nullptr;
        // An exception is taken here and not looked at; the seed then holds whatever was set
        // before it.
        if (method != nullptr)
            mono_runtime_invoke(method, behaviour->GetInstance(), nulls, &exception);
    }
    for (int reader = 0; reader < StoredObjectFuzz::kReaderCount; ++reader)
    {
        const bool swapped = reader == StoredObjectFuzz::kStreamedSwapped || reader == StoredObjectFuzz::kConvertingSwapped;
        std::vector<uint8_t> stream;
        // A stream that cannot be swapped gives no seed for that reader, and the others still get
        // theirs.
        if (WriteBehaviour(*behaviour, swapped, stream))
            AddSeed(seeds, index, reader, stream, EnginePartSize());
    }
    DestroyObject(behaviour);
}

// The class name of each script stored in the files, by the script's path ID.
std::map<SInt64, std::string> StoredScriptNames(const std::vector<std::vector<uint8_t>>& files)
{
    std::map<SInt64, std::string> names;
    for (const std::vector<uint8_t>& bytes : files)
    {
        SerializedFile file;
        if (!file.InitializeMemory("seed", bytes.data(), int(bytes.size()), 0))
            continue;
        for (const auto& object : file.GetObjects())
        {
            const SerializedFile::ObjectInfo& info = object.second;
            // The signs are tested before the conversion to size_t, where a negative number would
            // become a huge one.
            if (info.classID != ClassID(MonoScript) || info.byteStart < 0 || info.byteSize < 0 || size_t(info.byteStart) + info.byteSize > bytes.size())
                continue;
            MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
            StoredObjectFuzz::Read(*script, file.IsFileBigEndian() ? StoredObjectFuzz::kStreamedSwapped : StoredObjectFuzz::kStreamed,
                std::vector<uint8_t>(bytes.begin() + info.byteStart, bytes.begin() + info.byteStart + info.byteSize));
            // When several files use the same path ID, the name found first stays.
            names.emplace(object.first, script->GetScriptClassName());
            DestroyObject(script);
        }
    }
    return names;
}
}

void ReadScriptFieldsInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    std::vector<KeptScript>& kept = KeptScripts();
    FieldsCheck(!kept.empty());
    const int reader = data[0] & StoredObjectFuzz::kReaderMask;
    // The remainder makes every byte a valid choice: 181 is reader 1 and script 45, which in a
    // list of 10 is script 5.
    const KeptScript& script = kept[size_t(data[0] >> kScriptShift) % kept.size()];
    const bool swapped = reader == StoredObjectFuzz::kStreamedSwapped || reader == StoredObjectFuzz::kConvertingSwapped;
    // The prefix must be in the byte order the reader expects, or the script reference would not
    // lead to the kept script.
    std::vector<uint8_t> bytes = script.prefix[swapped ? 1 : 0];
    bytes.insert(bytes.end(), data + 1, data + size);
    // Refusals log; nothing else is checked of them.
    LogCapture quiet;

    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    ReadInto(*behaviour, script, reader, bytes);
    // Runs after the read and before the instance is checked, the order in which a loaded object
    // is set up.
    behaviour->AwakeFromLoad(kDidLoadFromDisk);
    FieldsCheck(behaviour->GetInstance() != nullptr);

    // Every reference of the fields is visited as the loader's remapping visits it.
    std::set<SInt32> collected;
    IDCollectorFunctor collector(collected);
    RemapPPtrTransfer collect(0);
    collect.SetGenerateIDFunctor(&collector);
    behaviour->VirtualRedirectTransfer(collect);

    // What was kept writes and reads back to the same stream.
    FieldsCheck(StoredObjectFuzz::RoundTrips(*behaviour));
    DestroyObject(behaviour);
}

std::vector<std::vector<uint8_t>> ScriptFieldsSeeds(const std::vector<std::vector<uint8_t>>& assetFiles)
{
    std::vector<KeptScript>& kept = KeptScripts();
    std::vector<std::vector<uint8_t>> seeds;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        AddLiveSeeds(seeds, int(i), kept[i], false);
        if (kept[i].className == "AllFieldKinds" || kept[i].className == "StyledBehaviour")
            AddLiveSeeds(seeds, int(i), kept[i], true);
    }
    // Gathered from all files first, because a behaviour may come before its script or lie in
    // another file.
    const std::map<SInt64, std::string> scripts = StoredScriptNames(assetFiles);
    for (const std::vector<uint8_t>& bytes : assetFiles)
    {
        SerializedFile file;
        if (!file.InitializeMemory("seed", bytes.data(), int(bytes.size()), 0))
            continue;
        const int reader = file.IsFileBigEndian() ? StoredObjectFuzz::kStreamedSwapped : StoredObjectFuzz::kStreamed;
        for (const auto& object : file.GetObjects())
        {
            const SerializedFile::ObjectInfo& info = object.second;
            if (info.classID != ClassID(MonoBehaviour) || info.byteStart < 0 || info.byteSize < 0 || size_t(info.byteStart) + info.byteSize > bytes.size())
                continue;
            const std::vector<uint8_t> stream(bytes.begin() + info.byteStart, bytes.begin() + info.byteStart + info.byteSize);
            // The engine part as files store it: the game object's reference (file and path ID), the
            // enabled flag padded to 4 bytes, the script's reference and the padded name.
            size_t enginePart = 8 + 4 + 8;
            SInt32 nameLength = 0;
            if (stream.size() < enginePart + 4)
                continue;
            std::memcpy(&nameLength, stream.data() + enginePart, 4);
            if (reader == StoredObjectFuzz::kStreamedSwapped)
                nameLength = SInt32(__builtin_bswap32(UInt32(nameLength)));
            // The name is its length and its characters padded to 4 bytes: a length of 6 gives 20
            // + 4 + 8 = 32. A negative length counts as 0.
            enginePart += 4 + ((size_t(std::max(nameLength, 0)) + 3) & ~size_t(3));
            SInt32 scriptPathID = 0;
            // The script's reference starts at 12, after the game object's 8 bytes and the flag's
            // 4; its path ID is the second half, at 16.
            std::memcpy(&scriptPathID, stream.data() + 8 + 4 + 4, 4);
            if (reader == StoredObjectFuzz::kStreamedSwapped)
                scriptPathID = SInt32(__builtin_bswap32(UInt32(scriptPathID)));
            const auto name = scripts.find(scriptPathID);
            if (name == scripts.end())
                continue;
            for (size_t i = 0; i < kept.size(); ++i)
            {
                // The first entry of that name wins, so stored VersionTwo data goes to the entry
                // with its own tree. A script whose tree is empty is passed over.
                if (kept[i].className == name->second && kept[i].tree.m_Children.size() > 0)
                {
                    AddSeed(seeds, int(i), reader, stream, enginePart);
                    break;
                }
            }
        }
    }
    return seeds;
}
}

#undef FieldsCheck
