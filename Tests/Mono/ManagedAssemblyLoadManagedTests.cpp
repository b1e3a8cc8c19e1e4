// Assemblies the runtime opens only once they are checked: a method whose instructions cannot run
// as written leaves its assembly unused, and so does a damaged assembly another one needs.
#include "Runtime/Mono/AssemblyVerdict.h"
#include "Runtime/Mono/ManagedAssemblyCheck.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/Sha256.h"
#include "Tests/Mono/Support/DamagedAssemblies.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/image.h>
#include <sys/stat.h>

namespace
{
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return bool(file);
}
}

TEST(ManagedAssemblyLoad, AnAssemblyWithAMethodThatCannotRunIsLeftUnusedNamingTheMethod)
{
    const std::string data = GetManagedTestDataFolder();
    ASSERT_FALSE(data.empty());
    const std::string path = data + "/DamagedMarker/DamageProbe.dll";
    std::filesystem::create_directories(data + "/DamagedMarker");
    ASSERT_TRUE(WriteBytes(path, DamagedBuiltAssembly("DamageProbe.dll", kMarkerInstruction)));
    LogCapture log;
    EXPECT_EQ(LoadAssemblyWrapper(nullptr, 0, path), nullptr);
    EXPECT_TRUE(log.Contains("The assembly '" + path + "' is damaged and is not loaded: " + DamagePhrase(kMarkerInstruction))) << testing::PrintToString(log.Messages());
}

TEST(ManagedAssemblyLoad, AnAssemblyNeedingADamagedOneIsLeftUnusedBeforeTheRuntimeOpensEither)
{
    // The runtime would open the damaged one itself, by name from the data folder, and assert
    // on its module's name.
    const std::string data = GetManagedTestDataFolder();
    ASSERT_FALSE(data.empty());
    const std::string damaged = data + "/DamageProbe.dll";
    ASSERT_TRUE(WriteBytes(damaged, DamagedBuiltAssembly("DamageProbe.dll", kModuleName)));
    LogCapture log;
    const std::string user = GetBuiltAssemblyPath("DamageProbeUser.dll");
    EXPECT_EQ(LoadAssemblyWrapper(nullptr, 0, user), nullptr);
    std::remove(damaged.c_str());
    EXPECT_TRUE(log.Contains("The assembly '" + damaged + "' is damaged and is not loaded: " + DamagePhrase(kModuleName)))
        << testing::PrintToString(log.Messages());
    EXPECT_TRUE(log.Contains("The assembly '" + user + "' is not loaded: it needs the assembly 'DamageProbe', which is not loaded"))
        << testing::PrintToString(log.Messages());
}

// A file refused by one load is read and checked afresh by the next, and named again: what one load
// remembers of the files it refused does not outlive it. (A whole one loaded here would stand in for
// the damaged ones the other cases load under the same assembly name.)
TEST(ManagedAssemblyLoad, ARefusedFileIsCheckedAfreshByTheNextLoad)
{
    const std::string data = GetManagedTestDataFolder();
    ASSERT_FALSE(data.empty());
    std::filesystem::create_directories(data + "/Refused");
    const std::string path = data + "/Refused/DamageProbe.dll";
    ASSERT_TRUE(WriteBytes(path, DamagedBuiltAssembly("DamageProbe.dll", kModuleName)));
    const std::string named = "The assembly '" + path + "' is damaged and is not loaded: " + DamagePhrase(kModuleName);
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load);
        LogCapture log;
        EXPECT_EQ(LoadAssemblyWrapper(nullptr, 0, path), nullptr);
        EXPECT_EQ(log.CountContaining(named), 1) << testing::PrintToString(log.Messages());
    }
}

// What an assembly refers to is looked for where the runtime would look: the data folders, then
// beside the assembly. A damaged one beside it is refused before the runtime could open it; one
// found nowhere leaves the assembly loaded when it can be read without it, as the runtime names
// the missing one when a call first needs it.
TEST(ManagedAssemblyLoad, AnAssemblysReferenceBesideItIsCheckedAndOneFoundNowhereIsLeftToItsFirstUse)
{
    const std::string data = GetManagedTestDataFolder();
    ASSERT_FALSE(data.empty());
    const struct
    {
        const char* folder;
        AssemblyDamage beside;
        bool loaded;
    } cases[] = {
        {"BesideDamaged", kModuleName, false},
        {"Alone", kNoDamage, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const std::string folder = data + "/" + c.folder;
        std::filesystem::create_directories(folder);
        const std::string user = folder + "/DamageProbeUser.dll", reference = folder + "/DamageProbe.dll";
        std::filesystem::copy_file(GetBuiltAssemblyPath("DamageProbeUser.dll"), user, std::filesystem::copy_options::overwrite_existing);
        if (c.beside != kNoDamage)
        {
            ASSERT_TRUE(WriteBytes(reference, DamagedBuiltAssembly("DamageProbe.dll", c.beside)));
        }
        LogCapture log;
        EXPECT_EQ(LoadAssemblyWrapper(nullptr, 0, user) != nullptr, c.loaded);
        std::vector<std::string> expected;
        if (!c.loaded)
        {
            expected = {"The assembly '" + reference + "' is damaged and is not loaded: " + DamagePhrase(c.beside),
                "The assembly '" + user + "' is not loaded: it needs the assembly 'DamageProbe', which is not loaded"};
        }
        EXPECT_EQ(log.Count(), expected.size()) << testing::PrintToString(log.Messages());
        for (const std::string& message : expected)
            EXPECT_EQ(log.CountContaining(message), 1) << message;
    }
}

// The verdict kept beside an assembly stands in for checking its methods only while it was kept
// for exactly the bytes there: an assembly changed after its verdict was kept is checked again and
// refused for its damage, with one line naming the verdict file that no longer holds. The key is
// made here as the data builder makes it when it keeps a verdict.
TEST(ManagedAssemblyLoad, AVerdictHoldsOnlyForTheBytesItWasKeptForAndOtherwiseTheAssemblyIsCheckedAgain)
{
    const std::string data = GetManagedTestDataFolder();
    ASSERT_FALSE(data.empty());
    const std::vector<uint8_t> sound = DamagedBuiltAssembly("DamageProbe.dll", kNoDamage);
    const std::vector<uint8_t> damaged = DamagedBuiltAssembly("DamageProbe.dll", kMarkerInstruction);
    ASSERT_FALSE(damaged.empty());
    std::vector<std::string> references;
    ASSERT_EQ(CheckManagedAssemblyImage(sound.data(), sound.size(), &references), "");
    ASSERT_EQ(references, std::vector<std::string>{"mscorlib"});
    char* build = mono_get_runtime_build_info();
    const std::string runtime = build;
    mono_free(build);
    const auto keyOf = [&](const std::vector<uint8_t>& bytes) {
        AssemblyVerdictKey key;
        key.assembly = Sha256Hex(bytes.data(), bytes.size());
        key.references = {{"mscorlib", std::string("module ") + mono_image_get_guid(mono_get_corlib())}};
        key.runtime = runtime;
        return key;
    };
    AssemblyVerdictKey otherRuntime = keyOf(damaged);
    otherRuntime.runtime += " (another)";
    const std::string refused = "is damaged and is not loaded: " + std::string(DamagePhrase(kMarkerInstruction));
    const struct
    {
        const char* folder;
        // The verdict file beside the damaged assembly.
        std::function<bool(const std::string&)> keep;
        // What continues "The verdict file '<path>' "; empty for no line.
        const char* why;
        bool loaded;
    } cases[] = {
        {"VerdictOfTheSoundBytes", [&](const std::string& at) { return WriteTextFile(at, FormatAssemblyVerdict(keyOf(sound))); },
            "was kept for other bytes of the assembly", false},
        {"VerdictOfAnotherRuntime", [&](const std::string& at) { return WriteTextFile(at, FormatAssemblyVerdict(otherRuntime)); },
            "was kept under another build of the runtime", false},
        {"VerdictCutShort", [&](const std::string& at) {
             const std::string text = FormatAssemblyVerdict(keyOf(damaged));
             return WriteTextFile(at, text.substr(0, text.find("assembly sha256 ") + 30));
         },
            "was kept for other bytes of the assembly", false},
        {"NoVerdict", [](const std::string& at) { return WriteTextFile(at, "sound\n"); }, "is no verdict file", false},
        {"VerdictPipe", [](const std::string& at) { return mkfifo(at.c_str(), 0600) == 0; }, "is a named pipe (FIFO), not a regular file", false},
        {"VerdictFolder", [](const std::string& at) { return std::filesystem::create_directory(at); }, "is a folder, not a file", false},
        // Last: the runtime keeps what it loads. The verdict is taken for exactly the bytes it
        // names, damaged or not; that is why those bytes are its key.
        {"VerdictOfTheseBytes", [&](const std::string& at) { return WriteTextFile(at, FormatAssemblyVerdict(keyOf(damaged))); }, "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const std::string folder = data + "/" + c.folder;
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/DamageProbe.dll", verdict = path + ".verdict";
        ASSERT_TRUE(WriteBytes(path, damaged));
        ASSERT_TRUE(c.keep(verdict));
        LogCapture log;
        EXPECT_EQ(LoadAssemblyWrapper(nullptr, 0, path) != nullptr, c.loaded);
        std::vector<std::string> expected;
        if (*c.why != '\0')
            expected.push_back("The verdict file '" + verdict + "' " + c.why + ": it is ignored, and the assembly is checked again");
        if (!c.loaded)
            expected.push_back("The assembly '" + path + "' " + refused);
        EXPECT_EQ(log.Count(), expected.size()) << testing::PrintToString(log.Messages());
        for (const std::string& message : expected)
            EXPECT_EQ(log.CountContaining(message), 1) << message << "\n" << testing::PrintToString(log.Messages());
    }
}

// A type reference is looked up in whatever assembly it names that the runtime can open, its own
// core library too: one naming a type that library lacks leaves the assembly unused, named with
// the reference and the library, as one into the engine's assemblies is; before, each method
// using it failed at every call. One assembly name a case: the runtime hands back an assembly of
// a name it has loaded already in place of another.
TEST(ManagedAssemblyLoad, AnAssemblyNamingATypeTheAssemblyItNamesLacksIsLeftUnused)
{
    const std::string data = GetManagedTestDataFolder();
    ASSERT_FALSE(data.empty());
    const struct
    {
        const char* assembly;
        AssemblyDamage damage;
    } cases[] = {
        {"TypeReferenceProbe.dll", kCorlibTypeReferenceName},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(DamagePhrase(c.damage));
        const std::string folder = data + "/TypeReference";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + c.assembly;
        ASSERT_TRUE(WriteBytes(path, DamagedBuiltAssembly(c.assembly, c.damage)));
        LogCapture log;
        EXPECT_EQ(LoadAssemblyWrapper(nullptr, 0, path), nullptr);
        EXPECT_EQ(log.CountContaining("The assembly '" + path + "' is not loaded: " + DamagePhrase(c.damage)), 1)
            << testing::PrintToString(log.Messages());
    }
}
