// The script host on the real runtime: start-up, the assembly slots and their reloads, the class
// map and the classes and methods the engine needs by name.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/Generated/BindingRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Drives the script host against a live Mono runtime and checks what it loads, maps and reports.
// The ScriptHost tests share one manager and one Data folder: a test renames slots or writes
// files, triggers a load, then compares images, mapped classes, log messages and console text.
// Because that state outlives a test, one that alters it raises m_Changed, and TearDown reloads
// the normal set. The ScriptHostProcess tests need a runtime that has not started or that gets
// shut down, so they run the host in a child process and read the outcome from its exit status.
const int kAssemblyFailedMode = 68;

class ScriptHost : public testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime can start once per process, so the tests of this fixture work on the same
        // manager and must not assume a fresh one.
        m_Manager = EnsureManagedRuntime();
        ASSERT_NE(m_Manager, nullptr);
    }
    // Whatever a test loaded, the next one finds the shared slots.
    void TearDown() override
    {
        // Skipped for tests that left the slots alone, which spares them a full reload. A test
        // that changes slots without raising the flag would hand its assemblies to the next one.
        if (m_Changed)
            ReloadManagedRuntime();
    }

    // Writes a file into the shared Data folder.
    void WriteDataFile(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps the bytes exactly as given, and truncation replaces a file of the same
        // name. The stream is a local, so the data is flushed and closed before the caller loads
        // the file.
        std::ofstream out(AppendPathName(GetManagedTestDataFolder(), name), std::ios::binary | std::ios::trunc);
        out << bytes;
        // Raised here so that a test writing a file gets the reload in TearDown without asking for
        // it.
        m_Changed = true;
    }

    static std::string ReadBuiltAssembly(const std::string& name)
    {
        std::ifstream in(GetBuiltAssemblyPath(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Builds the selection for ReloadAssembly: one bit for each slot, set for those to load. Each
    // slot must be below size. Mask({0, 2}, 3) gives bits 1, 0, 1, so slot 1 is within the mask
    // but not selected.
    static dynamic_bitset Mask(std::initializer_list<int> slots, int size)
    {
        dynamic_bitset mask{uint32_t(size)};
        for (int slot : slots)
            mask.set_(uint32_t(slot), true);
        return mask;
    }

    MonoManager* m_Manager = nullptr;
    // Set it before the first change rather than after: a failing ASSERT leaves the test body at
    // once, and TearDown still has to know that a reload is due.
    bool m_Changed = false;
};

// Drops each message equal to skipped and keeps the rest in order, so a test can compare the
// remainder exactly. The match is on the whole text; a message that merely contains skipped stays.
std::vector<std::string> MessagesOtherThan(const LogCapture& log, const std::string& skipped)
{
    std::vector<std::string> messages;
    for (const std::string& message : log.Messages())
    {
        if (message != skipped)
            messages.push_back(message);
    }
    return messages;
}

// Reloading while the player runs logs this line, so the tests either expect it or filter it out.
// It is compared as a whole string and has to match the host's wording exactly.
const char kSecondReload[] = "Reload Assembly may not be called multiple times in the player";

// The engine assembly's classes the sparse engine interface declares.
bool InSparseEngine(const char* className)
{
    // This list must agree with what the sparse assembly declares. A class added there but not
    // here would still be expected as a missing-class message, and the comparison of the log would
    // fail.
    for (const char* name : {"Object", "Component", "Behaviour", "MonoBehaviour", "Vector3", "StackTraceUtility"})
    {
        if (std::strcmp(name, className) == 0)
            return true;
    }
    return false;
}

// The remove-log hook takes a plain function, which cannot carry a test's own state, so the
// identifiers are collected in a global. A test has to clear it before registering the hook.
std::vector<int> g_RemovedIdentifiers;
void RecordRemovedIdentifier(int identifier)
{
    g_RemovedIdentifiers.push_back(identifier);
}
}

TEST_F(ScriptHost, StartsOnTheDataFolderAndRegistersTheBindingUnitsInOrder)
{
    const std::string& data = GetManagedTestDataFolder();
    EXPECT_EQ(GetHalvoEngineAssemblyPath(), data + "/HalvoEngine.dll");
    EXPECT_EQ(GetDomainLoadAssemblyPath(), data + "/HalvoDomainLoad.exe");
    // The same folder is expected twice: the search path keeps both entries and does not merge
    // equal ones.
    EXPECT_EQ(GetAssemblySearchPath(), (std::vector<std::string>{data, data}));
    ASSERT_NE(mono_get_root_domain(), nullptr);
    EXPECT_EQ(mono_domain_get(), mono_get_root_domain());

    size_t count = 0;
    MonoBindingRegistration* const* registrations = GetMonoBindingsRegistration(&count);
    // Comparing the pointers as a vector checks the length, the identity and the order of the
    // units together. A new binding unit has to be added here at its place in the registration
    // order.
    const std::vector<MonoBindingRegistration*> expected = {&ExportBaseClass, &ExportAnimations, &ExportGraphics, &ExportGUI,
        &ExportGUIUtility, &ExportHandles, &ExportMath, &ExportNetworking, &ExportNewDynamics, &ExportScriptAssets, &ExportUtils,
        &ExportiPhoneInput};
    EXPECT_EQ(std::vector<MonoBindingRegistration*>(registrations, registrations + count), expected);

    // The domain-load assembly's one internal call records the calling domain.
    ASSERT_NE(GetDomainLoadImage(), nullptr);
    MonoClass* domainLoad = mono_class_from_name(GetDomainLoadImage(), "HalvoEngine", "HalvoDomainLoad");
    ASSERT_NE(domainLoad, nullptr);
    // The last argument is the number of parameters, which Mono uses together with the name to
    // pick the method.
    MonoMethod* registerDomain = mono_class_get_method_from_name(domainLoad, "RegisterDomainAndLoadAssemblies", 1);
    ASSERT_NE(registerDomain, nullptr);
    int unused = 5;
    // mono_runtime_invoke takes value-type arguments by address, hence the pointer to the int. A
    // managed exception is handed back through the last parameter instead of being thrown, so it
    // has to be checked separately.
    void* arguments[] = {&unused};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(registerDomain, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(GetCreatedDomain(), mono_domain_get());
}

// Reloads the normal set and walks the table that drives the lookup by name, checking the member
// each entry fills. The table and the resolved structure are read side by side, so a wrong name or
// a wrong member shows up at its own entry.
TEST_F(ScriptHost, ALoadFindsEveryEntryTheEngineNeedsByName)
{
    LogCapture log;
    ReloadManagedRuntime();
    // The reload of a running player is reported, and nothing else is.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kSecondReload});
    EXPECT_NE(m_Manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyImage(1), nullptr);
    EXPECT_NE(m_Manager->GetAssemblyImage(2), nullptr);
    EXPECT_NE(m_Manager->GetAssemblyImage(3), nullptr);

    size_t count = 0;
    const CommonMonoClassEntry* entries = GetCommonMonoClassEntries(&count);
    // Pins the size of the table, so an entry that is added or lost has to be acknowledged here.
    ASSERT_EQ(count, 71u);
    const CommonMonoClasses& common = m_Manager->GetCommonClasses();
    for (size_t i = 0; i < count; ++i)
    {
        const CommonMonoClassEntry& entry = entries[i];
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        if (entry.klass != nullptr)
        {
            // An entry holds a pointer to the member it fills, either a class or a method. When
            // klass is null the entry describes a method, and entry.method is used in the branches
            // below.
            MonoClass* klass = common.*entry.klass;
            ASSERT_NE(klass, nullptr);
            // An entry without a class name has no name to compare, so it is checked for being
            // non-null alone.
            if (entry.className != nullptr)
            {
                EXPECT_STREQ(mono_class_get_name(klass), entry.className);
                EXPECT_STREQ(mono_class_get_namespace(klass), entry.nameSpace);
            }
        }
        else if (entry.source == CommonMonoClassEntry::kOptionalMethod && std::string(entry.className) == "Terrain")
        {
            // The terrain's methods arrive with their subsystem.
            EXPECT_EQ(common.*entry.method, nullptr);
        }
        else
        {
            MonoMethod* method = common.*entry.method;
            ASSERT_NE(method, nullptr);
            EXPECT_STREQ(mono_method_get_name(method), entry.methodName);
            // The method must belong to the named class itself. One of the same name found on a
            // base class would pass the name check above and fail here.
            EXPECT_STREQ(mono_class_get_name(mono_method_get_class(method)), entry.className);
        }
    }
    // These are compared with an independent source: the class map, the runtime's own enum and
    // string classes, and a lookup by name.
    EXPECT_EQ(common.monoBehaviour, m_Manager->ClassIDToMonoClass(ClassID(MonoBehaviour)));
    EXPECT_EQ(common.enumClass, mono_get_enum_class());
    EXPECT_EQ(common.stringClass, mono_get_string_class());
    EXPECT_EQ(common.engineObject, m_Manager->GetBuiltinMonoClass("Object"));
}

TEST_F(ScriptHost, EveryEngineClassMapsToItsNearestManagedCounterpart)
{
    const struct
    {
        const char* engineClass;
        const char* managedClass;
    } cases[] = {
        {"Object", "Object"},
        {"GameObject", "GameObject"},
        {"Transform", "Transform"},
        {"MonoBehaviour", "MonoBehaviour"},
        {"Camera", "Camera"},
        {"Texture2D", "Texture2D"},
        {"SphereCollider", "SphereCollider"},
        // No managed class of their own: the nearest base that has one (the tests' engine
        // assembly declares every class that owns an internal call).
        {"MeshRenderer", "Renderer"},
        {"TimeManager", "Object"},
        {"MonoManager", "Object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.engineClass);
        const int classID = Object::StringToClassID(c.engineClass);
        // StringToClassID gives -1 for an unknown name. Stopping here keeps a misspelt case from
        // being looked up as a class.
        ASSERT_NE(classID, -1);
        MonoClass* klass = m_Manager->ClassIDToMonoClass(classID);
        ASSERT_NE(klass, nullptr);
        EXPECT_STREQ(mono_class_get_name(klass), c.managedClass);
        EXPECT_STREQ(mono_class_get_namespace(klass), "HalvoEngine");
        // A vtable belongs to a class in one domain, so the expected one is taken from the current
        // domain.
        EXPECT_EQ(m_Manager->ClassIDToVTable(classID), mono_class_vtable(mono_domain_get(), klass));
        // Wrapper creation reads the same map without the manager.
        ASSERT_LT(classID, gClassIDToClassCount);
        // The bound is asserted just before because these are raw arrays, with no range check of
        // their own.
        EXPECT_EQ(gClassIDToClass[classID], klass);
        EXPECT_EQ(gClassIDToVTable[classID], m_Manager->ClassIDToVTable(classID));
    }
    // Walks up from 1 to the first ID that no engine class uses. Together with the next two calls
    // this covers a gap in the IDs, the first index past the end of the map and a negative one;
    // each must give null.
    int unregistered = 1;
    while (Object::IsClassRegistered(unregistered))
        ++unregistered;
    EXPECT_EQ(m_Manager->ClassIDToMonoClass(unregistered), nullptr);
    EXPECT_EQ(m_Manager->ClassIDToMonoClass(gClassIDToClassCount), nullptr);
    EXPECT_EQ(m_Manager->ClassIDToMonoClass(-7), nullptr);
}

TEST_F(ScriptHost, AwakeningLoadsTheEngineAndOnlyTheScriptAssembliesThatExist)
{
    m_Changed = true;
    // Slot 1 is never loaded, whatever it names; a script assembly that was not built is skipped.
    m_Manager->SetAssemblyName(1, kTestScriptsAssembly, "slot one");
    m_Manager->SetAssemblyName(4, "NotBuilt.dll", "not built");
    // A stale path in slot 0 must not matter: awakening puts the real engine path and identifier
    // back, as the checks on slot 0 below confirm.
    m_Manager->SetAssemblyName(0, "Elsewhere/HalvoEngine.dll", "stale");
    LogCapture log;
    // Load failures are printed to the console as well as logged, so both are captured. Slot 4
    // names a file that was not built, and neither place may mention a failure for it.
    testing::internal::CaptureStdout();
    m_Manager->AwakeFromLoad(kDidLoadFromDisk);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find("Failed loading assembly"), std::string::npos) << console;
    EXPECT_EQ(MessagesOtherThan(log, kSecondReload), std::vector<std::string>());
    EXPECT_EQ(m_Manager->GetAssemblyPath(0), GetHalvoEngineAssemblyPath());
    EXPECT_EQ(m_Manager->GetAssemblyIndexFromIdentifier("Halvo Engine Special"), 0);
    EXPECT_NE(m_Manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyImage(1), nullptr);
    EXPECT_NE(m_Manager->GetAssemblyImage(3), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyImage(4), nullptr);
    // A skipped file does not count as a failure, so the result is still complete success with
    // slot 4 empty.
    EXPECT_EQ(m_Manager->LoadAllNecessaryAssemblies(), MonoManager::kAllAssembliesLoaded);
}

TEST_F(ScriptHost, AnAssemblyTheRuntimeRefusesIsReportedAndTheOthersLoad)
{
    const std::string scripts = ReadBuiltAssembly(kTestScriptsAssembly);
    // Keeps the cuts below apart: with more than 2000 bytes, half the file is over 1000 and so
    // lies well beyond the 200 kept for Headers.dll.
    ASSERT_GT(scripts.size(), 2000u);
    // Cut inside the headers, inside the metadata, and by the last byte: the runtime itself would
    // open all but the first and read past their ends.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"Garbage.dll", std::string(300, 'x')},
        {"Empty.dll", ""},
        {"Headers.dll", scripts.substr(0, 200)},
        {"Half.dll", scripts.substr(0, scripts.size() / 2)},
        {"LastByte.dll", scripts.substr(0, scripts.size() - 1)},
    };
    // The five files take slots 4 to 8, after the assemblies that must survive. The counter is
    // reset to 4 for the checks and ends at 9, the free slot that Vanished.dll uses later.
    int slot = 4;
    for (const auto& file : broken)
    {
        WriteDataFile(file.first, file.second);
        m_Manager->SetAssemblyName(slot++, file.first, file.first);
    }

    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Manager->LoadAllNecessaryAssemblies(), MonoManager::kSomeAssemblyFailed);
    const std::string console = testing::internal::GetCapturedStdout();
    slot = 4;
    for (const auto& file : broken)
    {
        SCOPED_TRACE(file.first);
        EXPECT_NE(console.find("Failed loading assembly " + file.first + "\n"), std::string::npos) << console;
        // Counts the exact message for this file, so a failure reported twice is caught as well as
        // one not reported. The mode, context and identifier are checked on each match, which ties
        // the report to the manager.
        int reports = 0;
        for (const LoggedReport& report : log.Reports())
        {
            if (report.message != "Loading script assembly \"" + file.first + "\" failed!")
                continue;
            ++reports;
            EXPECT_EQ(report.mode, kAssemblyFailedMode);
            EXPECT_EQ(report.context, nullptr);
            EXPECT_EQ(report.identifier, m_Manager->GetInstanceID());
        }
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(m_Manager->GetAssemblyImage(slot++), nullptr);
    }
    for (int loaded : {0, 2, 3})
        EXPECT_NE(m_Manager->GetAssemblyImage(loaded), nullptr) << loaded;
    EXPECT_NE(m_Manager->GetCommonClasses().invokeMember, nullptr);

    // A selected assembly whose file cannot be read fails without a console line.
    m_Manager->SetAssemblyName(slot, "Vanished.dll", "vanished");
    log.Clear();
    testing::internal::CaptureStdout();
    // Here the mask selects the slot explicitly, so the absent file counts as a failure, whereas
    // LoadAllNecessaryAssemblies skips files that do not exist. With slot at 9 the mask has ten
    // bits, with 0 and 9 set.
    EXPECT_EQ(m_Manager->ReloadAssembly(Mask({0, slot}, slot + 1)), MonoManager::kSomeAssemblyFailed);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Failed loading assembly"), std::string::npos);
    EXPECT_EQ(log.CountContaining("Loading script assembly \"Vanished.dll\" failed!"), 1);
    // Slots left out of the mask are emptied.
    EXPECT_EQ(m_Manager->GetAssemblyImage(3), nullptr);
}

TEST_F(ScriptHost, WithoutTheEngineAssemblyNothingIsMapped)
{
    m_Changed = true;
    // Created and checked while the assemblies are still loaded, so the script holds a valid class
    // when the failed reload takes the engine assembly away.
    MonoScript* script = NewScriptAsset("AllSlots");
    ASSERT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
    m_Manager->SetAssemblyName(0, "NoEngine.dll", "Halvo Engine Special");
    LogCapture log;
    EXPECT_EQ(m_Manager->ReloadAssembly(Mask({0, 2, 3}, m_Manager->GetAssemblyCount())), MonoManager::kNoEngineAssembly);
    EXPECT_EQ(log.CountContaining("Loading script assembly \"NoEngine.dll\" failed!"), 1);
    EXPECT_EQ(log.CountContaining("NoEngine.dll' does not exist"), 1);
    // Every script assembly needs the engine's: none is tried without it, and none is named for it.
    EXPECT_EQ(log.CountContaining("Loading script assembly"), 1) << testing::PrintToString(log.Messages());
    EXPECT_EQ(log.CountContaining(kTestScriptsAssembly), 0) << testing::PrintToString(log.Messages());
    for (int slot = 0; slot < m_Manager->GetAssemblyCount(); ++slot)
        EXPECT_EQ(m_Manager->GetAssemblyImage(slot), nullptr) << slot;
    EXPECT_EQ(m_Manager->ClassIDToMonoClass(ClassID(Transform)), nullptr);
    EXPECT_EQ(gClassIDToClass[ClassID(Transform)], nullptr);
    const CommonMonoClasses none = {};
    // Comparing the whole structure with a zeroed one covers each class and method at once,
    // including members added later.
    EXPECT_EQ(std::memcmp(&m_Manager->GetCommonClasses(), &none, sizeof(none)), 0);
    EXPECT_EQ(m_Manager->GetMonoClassWithAssemblyIdentifier("AllSlots", "", kTestScriptsAssembly), nullptr);
    DestroyObject(script);
}

// A script whose class is missing because its assembly is not loaded blames the assembly, never
// its own file name. An assembly that does not exist, skipped as never built, is named as missing
// once, by the first script that needs it, and one with a folder in its file's place as a folder;
// one refused as it was loaded was named then.
TEST_F(ScriptHost, AScriptOfAnAssemblyThatIsNotLoadedBlamesItAndAMissingOneIsNamedOnce)
{
    m_Changed = true;
    // The file exists but is no assembly, so it is refused during the load. That sets it apart
    // from Gone.dll, which is absent, and Folder.dll, whose path exists but is a directory.
    WriteDataFile("Refused.dll", "not an assembly");
    const std::string folder = AppendPathName(GetManagedTestDataFolder(), "Folder.dll");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    m_Manager->SetAssemblyName(4, "Gone.dll", "gone");
    m_Manager->SetAssemblyName(5, "Refused.dll", "refused");
    m_Manager->SetAssemblyName(6, "Folder.dll", "folder");
    {
        LogCapture refusal;
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_Manager->LoadAllNecessaryAssemblies(), MonoManager::kSomeAssemblyFailed);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(refusal.CountContaining("Gone.dll"), 0) << "named before any script needs it";
        EXPECT_EQ(refusal.CountContaining("Folder.dll"), 0) << "named before any script needs it";
    }
    const struct
    {
        const char* identifier;
        const char* file;
        // What the first script that needs it says of the file; null when it was named at the load.
        const char* why;
    } cases[] = {
        {"gone", "Gone.dll", "does not exist"},
        {"refused", "Refused.dll", nullptr},
        {"folder", "Folder.dll", "is a folder, not a file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        LogCapture log;
        // Lists the full log of both scripts in order. For Gone.dll that is three messages: the
        // reason the file is missing, then one for each script. For Refused.dll it is two, as its
        // reason was logged at the load.
        std::vector<std::string> expected;
        if (c.why != nullptr)
            expected.push_back("The assembly '" + AppendPathName(GetManagedTestDataFolder(), c.file) + "' " + c.why);
        for (const char* className : {"AllSlots", "BaseScript"})
        {
            MonoScript* script = NewScriptAsset(className, c.identifier);
            EXPECT_EQ(script->GetScriptType(), kScriptTypeClassNotFound);
            expected.push_back(std::string("Couldn't load the script \"") + className + "\": its assembly '" + c.file + "' is not loaded.");
            // Stops the test before back() is called on an empty list, which would be undefined.
            ASSERT_FALSE(log.Reports().empty());
            EXPECT_EQ(log.Reports().back().context, script);
            DestroyObject(script);
        }
        EXPECT_EQ(log.Messages(), expected);
    }
    // The folder sits in the shared Data folder, and create_directory returns false for one that
    // already exists, so a leftover would fail the assertion above on another run there.
    std::filesystem::remove(folder);
}

TEST_F(ScriptHost, AnEngineAssemblyWithoutSomeClassesReportsEachOneMissing)
{
    m_Changed = true;
    m_Manager->SetAssemblyName(0, kSparseEngineAssembly, "Halvo Engine Special");
    LogCapture log;
    EXPECT_EQ(m_Manager->ReloadAssembly(Mask({0, 2, 3}, m_Manager->GetAssemblyCount())), MonoManager::kAllAssembliesLoaded);

    // Rebuilds the expected log from the same table, in table order. Only engine classes and
    // required methods are reported when missing; entries of other kinds must stay silent, since
    // the comparison is exact.
    std::vector<std::string> expected;
    size_t count = 0;
    const CommonMonoClassEntry* entries = GetCommonMonoClassEntries(&count);
    for (size_t i = 0; i < count; ++i)
    {
        const CommonMonoClassEntry& entry = entries[i];
        if (entry.source == CommonMonoClassEntry::kEngineClass && !InSparseEngine(entry.className))
            expected.push_back(std::string("Mono Class ") + entry.className + " couldn't be found! This might lead to random crashes later on!");
        if (entry.source == CommonMonoClassEntry::kRequiredMethod && std::strcmp(entry.methodName, "ExtractStackTrace") != 0)
        {
            expected.push_back(std::string("Mono Class ") + entry.className + " and method " + entry.methodName
                + " couldn't be found! This might lead to random crashes later on!");
        }
    }
    // This method is expected after all the table's messages, so its lookup has to come after the
    // table has been walked.
    expected.push_back("Mono Class StackTraceUtility and method SetProjectFolder couldn't be found! This might lead to random crashes later on!");
    EXPECT_EQ(MessagesOtherThan(log, kSecondReload), expected);
    for (const LoggedReport& report : log.Reports())
        EXPECT_EQ(report.mode, kLogError) << report.message;

    const CommonMonoClasses& common = m_Manager->GetCommonClasses();
    EXPECT_STREQ(mono_class_get_name(common.monoBehaviour), "MonoBehaviour");
    // The class must come from the image now in slot 0. A pointer kept from the engine assembly
    // loaded before would have the right name but the wrong image.
    EXPECT_EQ(mono_class_get_image(common.monoBehaviour), m_Manager->GetAssemblyImage(0));
    EXPECT_NE(common.extractStackTrace, nullptr);
    EXPECT_EQ(common.extractStringFromException, nullptr);
    EXPECT_EQ(common.scriptableObject, nullptr);
    // Engine classes without a managed class of their own fall back to the sparse root.
    EXPECT_STREQ(mono_class_get_name(m_Manager->ClassIDToMonoClass(ClassID(Transform))), "Component");
    EXPECT_STREQ(mono_class_get_name(m_Manager->ClassIDToMonoClass(ClassID(GameObject))), "Object");
}

TEST_F(ScriptHost, AReloadDropsEveryTwinAndRebuildsEveryScriptAsset)
{
    m_Changed = true;
    MonoScript* script = NewScriptAsset("AllSlots");
    // Broken on purpose: only the reload can mend it.
    {
        LogCapture quiet;
        // Rebuilding without a class leaves the script at kScriptTypeClassNotFound. The log is
        // captured in its own scope so that the resulting report stays out of the one checked
        // after the reload.
        script->Rebuild(nullptr, mono_domain_get(), m_Manager);
    }
    ASSERT_EQ(script->GetScriptType(), kScriptTypeClassNotFound);
    Object* transform = Object::Produce(ClassID(Transform));
    MonoObject* twin = mono_object_new(mono_domain_get(), m_Manager->ClassIDToMonoClass(ClassID(Transform)));
    // Gives the native object a managed twin from the current load. The reload must clear both the
    // cached pointer and the GC handle, or the object would keep referring to a class that has
    // been replaced.
    transform->SetCachedMonoObject(twin);

    g_RemovedIdentifiers.clear();
    RegisterRemoveLog(&RecordRemovedIdentifier);
    LogCapture log;
    ReloadManagedRuntime();
    // Unhooked before the objects are destroyed, so that the recorded list holds what the reload
    // itself removed.
    RegisterRemoveLog(nullptr);
    // The manager's earlier reports are withdrawn before it reloads.
    EXPECT_EQ(g_RemovedIdentifiers, std::vector<int>{m_Manager->GetInstanceID()});
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kSecondReload});
    EXPECT_EQ(transform->GetCachedMonoObject(), nullptr);
    EXPECT_EQ(transform->GetCachedMonoGCHandle(), 0u);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
    // GetTestScriptClass is called after the reload, so this compares against the newly loaded
    // class, not one remembered from before.
    EXPECT_EQ(script->GetClass(), GetTestScriptClass("AllSlots"));
    EXPECT_NE(script->GetMethod(MonoScript::kUpdate), nullptr);
    DestroyObject(transform);
    DestroyObject(script);
}

TEST_F(ScriptHost, CustomAssembliesLoadRightAfterSlotOneAndNotWithoutIt)
{
    m_Changed = true;
    WriteDataFile("Custom.dll", "not an assembly");
    WriteDataFile("BrokenSlot.dll", "not an assembly either");
    // A separate manager keeps the custom list and the broken slot out of the shared one. It is
    // produced by hand, so the test resets it before use and destroys it at the end.
    MonoManager* local = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
    local->Reset();
    local->GetCustomDlls().insert("Custom.dll");
    local->SetAssemblyName(0, GetHalvoEngineAssemblyPath(), "Halvo Engine Special");

    testing::internal::CaptureStdout();
    // This mask has a single bit and ends before slot 1, so Custom.dll is not tried. It is no
    // assembly, so trying it would have printed a failure.
    EXPECT_EQ(local->ReloadAssembly(Mask({0}, 1)), MonoManager::kAllAssembliesLoaded);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Failed loading assembly"), std::string::npos);

    local->SetAssemblyName(2, "BrokenSlot.dll", "broken");
    testing::internal::CaptureStdout();
    // With three bits the mask reaches past slot 1, and the custom assemblies are now tried
    // although bit 1 is clear. Both files are broken on purpose: the positions of their failure
    // lines in the console show the order of loading.
    EXPECT_EQ(local->ReloadAssembly(Mask({0, 2}, 3)), MonoManager::kSomeAssemblyFailed);
    const std::string console = testing::internal::GetCapturedStdout();
    const size_t custom = console.find("Failed loading assembly Custom.dll\n");
    ASSERT_NE(custom, std::string::npos) << console;
    EXPECT_LT(custom, console.find("Failed loading assembly BrokenSlot.dll\n")) << console;
    DestroyObject(local);
}

TEST_F(ScriptHost, ClassesAreFoundByNameSlotBySlotAndBySlotIdentifier)
{
    m_Changed = true;
    // Puts a second assembly with some of the same class names in a higher slot, so the search
    // order has something to decide.
    m_Manager->SetAssemblyName(4, kSparseEngineAssembly, "sparse");
    ASSERT_EQ(m_Manager->LoadAllNecessaryAssemblies(), MonoManager::kAllAssembliesLoaded);
    MonoImage* engine = m_Manager->GetAssemblyImage(0);
    MonoImage* sparse = m_Manager->GetAssemblyImage(4);
    ASSERT_NE(sparse, nullptr);
    // Both interfaces declare the class: the lowest slot wins.
    MonoClass* vector3 = m_Manager->GetMonoClass("Vector3", "HalvoEngine");
    EXPECT_EQ(vector3, mono_class_from_name(engine, "HalvoEngine", "Vector3"));
    // Each image has its own MonoClass for the same full name, so unequal pointers prove which
    // assembly the class came from.
    EXPECT_NE(vector3, mono_class_from_name(sparse, "HalvoEngine", "Vector3"));
    // Past the empty slot 1 to the test scripts of slot 3.
    EXPECT_EQ(m_Manager->GetMonoClass("AllSlots", ""), GetTestScriptClass("AllSlots"));
    EXPECT_EQ(m_Manager->GetMonoClass("AllSlots", "HalvoEngine"), nullptr);
    EXPECT_EQ(m_Manager->GetMonoClass("NoSuchClass"), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyIndexFromImage(sparse), 4);
    EXPECT_EQ(m_Manager->GetAssemblyIndexFromImage(m_Manager->GetAssemblyImage(3)), 3);

    // An identifier limits the search to its own slot: AllSlots is found under the test scripts
    // and not under the game scripts, though the lookup by name alone finds it.
    EXPECT_NE(m_Manager->GetMonoClassWithAssemblyIdentifier("AllSlots", "", kTestScriptsAssembly), nullptr);
    EXPECT_EQ(m_Manager->GetMonoClassWithAssemblyIdentifier("AllSlots", "", kGameScriptsAssembly), nullptr);
    EXPECT_NE(m_Manager->GetMonoClassWithAssemblyIdentifier("Mover", "", kGameScriptsAssembly), nullptr);
    EXPECT_EQ(m_Manager->GetMonoClassWithAssemblyIdentifier("AllSlots", "", "unknown"), nullptr);
    EXPECT_EQ(m_Manager->GetMonoClassWithAssemblyIdentifier("Transform", "HalvoEngine", "Halvo Engine Special"),
        m_Manager->ClassIDToMonoClass(ClassID(Transform)));
    // An identifier whose slot was never loaded.
    m_Manager->SetAssemblyName(9, kTestScriptsAssembly, "late");
    EXPECT_EQ(m_Manager->GetMonoClassWithAssemblyIdentifier("AllSlots", "", "late"), nullptr);

    MonoObject* instance = m_Manager->CreateInstance("Vector3", "HalvoEngine");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(mono_object_get_class(instance), vector3);
    EXPECT_EQ(m_Manager->CreateInstance("NoSuchClass", "HalvoEngine"), nullptr);
}

TEST_F(ScriptHost, ARuntimeScriptIsFoundByItsClass)
{
    MonoScript* gone = NewScriptAsset("BaseScript");
    MonoScript* script = NewScriptAsset("DerivedScript");
    m_Manager->GetScripts().insert(PPtr<MonoScript>(gone));
    m_Manager->GetScripts().insert(PPtr<MonoScript>(script));
    // The set still holds a PPtr to the destroyed script. The lookups have to step over it, and
    // they also remove it: two entries went in and one is left afterwards.
    DestroyObject(gone);
    EXPECT_EQ(m_Manager->FindRuntimeScript(GetTestScriptClass("DerivedScript")), script);
    EXPECT_EQ(m_Manager->FindRuntimeScript(GetTestScriptClass("BaseScript")), nullptr);
    EXPECT_EQ(m_Manager->GetScripts().size(), 1u);
    // The set belongs to the shared manager, so it is emptied before the script it refers to is
    // destroyed.
    m_Manager->GetScripts().clear();
    DestroyObject(script);
}

TEST_F(ScriptHost, LeavingADomainComesBackToTheRootAndRunsTheUnloader)
{
    MonoDomain* root = mono_get_root_domain();
    // Null and the root domain must both be accepted and leave the root current. These calls come
    // before the counter is first read, so they have no part in the expected difference.
    DoUnloadDomain(nullptr);
    DoUnloadDomain(root);
    EXPECT_EQ(mono_domain_get(), root);

    MonoClass* domainLoad = mono_class_from_name(GetDomainLoadImage(), "HalvoEngine", "HalvoDomainLoad");
    MonoClassField* unloadCount = mono_class_get_field_from_name(domainLoad, "unloadCount");
    ASSERT_NE(unloadCount, nullptr);
    int before = 0;
    // Static fields exist once per domain, so the counter is read through the root domain's
    // vtable. The test compares a difference because earlier unloads in this process may have
    // raised the count already.
    mono_field_static_get_value(mono_class_vtable(root, domainLoad), unloadCount, &before);
    // mono_domain_create_appdomain takes a non-const char pointer, so the name is a writable array
    // and not a literal.
    char name[] = "child";
    MonoDomain* child = mono_domain_create_appdomain(name, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(mono_domain_set(child, false));
    DoUnloadDomain(child);
    EXPECT_EQ(mono_domain_get(), root);
    int after = 0;
    mono_field_static_get_value(mono_class_vtable(root, domainLoad), unloadCount, &after);
    EXPECT_EQ(after, before + 1);
}

// The runtime starts once per process: these run in processes of their own.
class ScriptHostProcess : public testing::Test
{
protected:
    // A Data folder holding the player's assemblies, with the domain-load assembly replaced.
    static std::string DataFolder(const std::string& name)
    {
        const std::string folder = MakeTestFolder("startup-" + name);
        std::string error;
        // This has to be EXPECT and not ASSERT, because an ASSERT returns without a value and
        // cannot be used in a function that returns a string.
        EXPECT_TRUE(CopyManagedAssemblies(folder, GetPlayerAssemblies(), &error)) << error;
        return folder;
    }
};

TEST_F(ScriptHostProcess, StartUpStandsOnOpeningTheDomainLoadAssembly)
{
    std::ifstream in(GetBuiltAssemblyPath(kDomainLoadAssembly), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string assembly((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const struct
    {
        // Each case names its own folder, damages the domain-load assembly copied there and gives
        // the exit status expected of the child: 0 when start-up succeeds, 1 when it is refused.
        // The intact case shows that the copied folder itself is good.
        const char* name;
        std::function<void(const std::string&)> damage;
        int status;
    } cases[] = {
        {"intact", [](const std::string&) {}, 0},
        {"missing", [](const std::string& path) { unlink(path.c_str()); }, 1},
        {"empty", [](const std::string& path) { std::ofstream(path, std::ios::trunc); }, 1},
        {"not-an-assembly", [](const std::string& path) { std::ofstream(path, std::ios::trunc) << "MZ garbage"; }, 1},
        {"truncated", [&](const std::string& path) { std::ofstream(path, std::ios::trunc) << assembly.substr(0, assembly.size() / 2); }, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = DataFolder(c.name);
        c.damage(AppendPathName(folder, kDomainLoadAssembly));
        const char* arguments[] = {""};
        // The statement runs in a child process, so each case starts the runtime for the first
        // time. _exit ends the child without running exit handlers or static destructors, and the
        // empty pattern accepts whatever it writes to stderr.
        EXPECT_EXIT(_exit(InitializeMonoFromMain(folder, folder, 0, arguments) ? 0 : 1), testing::ExitedWithCode(c.status), "");
    }
}

TEST_F(ScriptHostProcess, WithoutARunningRuntimeAReloadHasNoDomain)
{
    // The child never starts Mono, and the result of the reload becomes its exit status. Even with
    // slot 0 named and selected, the reload must return kNoEngineAssembly instead of going on
    // without a domain.
    EXPECT_EXIT(
        {
            MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
            manager->SetAssemblyName(0, "HalvoEngine.dll", "Halvo Engine Special");
            dynamic_bitset mask(1);
            mask.set_(0, true);
            _exit(manager->ReloadAssembly(mask));
        },
        testing::ExitedWithCode(MonoManager::kNoEngineAssembly), "");
}

namespace
{
// Counts the log messages that reach the hook. It changes in the child process, which also has to
// judge it, as the parent's copy stays at 0.
int g_Preprocessed = 0;
void CountPreprocessed(std::string&, int, std::string&, long*, int, Object*)
{
    ++g_Preprocessed;
}
}

TEST_F(ScriptHostProcess, CleanUpShutsTheRuntimeDownAndForgetsTheHostsState)
{
    // An internal-call unit and a log preprocessor are registered first, so that the clean-up has
    // something to forget. The message logged afterwards must not reach the hook. Status 2 means
    // that the runtime did not start and 3 that some state was left behind, which tells the two
    // failures apart.
    EXPECT_EXIT(
        {
            if (EnsureManagedRuntime() == nullptr)
                _exit(2);
            MonoManager::SetRegisterInternalCalls(&ExportMath);
            RegisterLogPreprocessor(&CountPreprocessed);
            CleanupMono();
            bool ok = GetAssemblySearchPath().empty() && MonoManager::GetRegisterInternalCalls().empty();
            testing::internal::CaptureStdout();
            LogString("after the clean-up");
            testing::internal::GetCapturedStdout();
            ok = ok && g_Preprocessed == 0;
            _exit(ok ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
