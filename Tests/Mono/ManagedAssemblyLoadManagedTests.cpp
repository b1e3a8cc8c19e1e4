// Assemblies the runtime opens only once they are checked: a method whose instructions cannot run
// as written leaves its assembly unused, and so does a damaged assembly another one needs.
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Mono/Support/DamagedAssemblies.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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
