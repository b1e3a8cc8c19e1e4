// The check every assembly passes before the managed runtime opens it.
#include "Runtime/Mono/ManagedAssemblyCheck.h"
#include "Tests/Mono/Support/DamagedAssemblies.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A word of a symbol file's section table.
uint32_t ReadWord(const std::string& bytes, size_t word)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + 32 + 4 * word, sizeof(value));
    return value;
}
}

TEST(ManagedAssemblyCheck, EveryAssemblyTheBuildMakesAndTheClassLibraryPass)
{
    std::vector<std::string> paths;
    for (const char* name : {"HalvoDomainLoad.exe", "HalvoEngine.dll", "TestFlavour/HalvoEngine.dll", "GameScripts.dll", "TestScripts.dll",
             "PlayerTestScripts.dll", "DamageProbe.dll", "DamageProbeUser.dll"})
        paths.push_back(GetBuiltAssemblyPath(name));
    // Written by another compiler, with tables and signatures the build's own do not use.
    paths.push_back(HALVO_MSCORLIB_PATH);
    for (const std::string& path : paths)
    {
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        EXPECT_EQ(CheckManagedAssemblyImage(bytes.data(), bytes.size()), "") << path;
    }
}

TEST(ManagedAssemblyCheck, AWholeImageNamesTheAssembliesItRefersTo)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(GetBuiltAssemblyPath("DamageProbeUser.dll"));
    std::vector<std::string> references;
    ASSERT_EQ(CheckManagedAssemblyImage(bytes.data(), bytes.size(), &references), "");
    EXPECT_EQ(references, (std::vector<std::string>{"DamageProbe", "mscorlib"}));
}

TEST(ManagedAssemblyCheck, EachKindOfDamageIsRefusedWithWhatIsWrong)
{
    for (AssemblyDamage damage : {kZeroedStart, kTruncated, kMetadataSignature, kStringStreamName, kModuleRowCount, kModuleName, kModuleGuid})
    {
        for (const char* name : {"HalvoEngine.dll", "HalvoDomainLoad.exe", "GameScripts.dll"})
        {
            const std::vector<uint8_t> bytes = DamagedBuiltAssembly(name, damage);
            ASSERT_FALSE(bytes.empty());
            std::vector<std::string> references{"left as it was"};
            const std::string problem = CheckManagedAssemblyImage(bytes.data(), bytes.size(), &references);
            EXPECT_NE(problem.find(DamagePhrase(damage)), std::string::npos) << name << ": " << problem;
            EXPECT_EQ(references, std::vector<std::string>{"left as it was"});
        }
    }
    EXPECT_EQ(CheckManagedAssemblyImage(nullptr, 0), "it is empty");
    const uint8_t tiny[] = {'M', 'Z'};
    EXPECT_EQ(CheckManagedAssemblyImage(tiny, sizeof(tiny)), "it does not begin as an executable image");
}

// A symbol file is taken only whole and for its own module: one cut short, grown, of another
// format or build, or whose table places a section outside the file, is named by what is wrong
// (the runtime took a truncated one in silence, and exceptions lost their files and lines). The
// empty file the player hands the runtime in its place passes the same check.
TEST(ManagedAssemblyCheck, ASymbolFileIsTakenOnlyWholeAndForItsOwnModule)
{
    const std::vector<uint8_t> built = ReadFileBytes(GetBuiltAssemblyPath("GameScripts.dll.mdb"));
    const std::vector<uint8_t> other = ReadFileBytes(GetBuiltAssemblyPath("HalvoEngine.dll.mdb"));
    ASSERT_GT(built.size(), 112u);
    ASSERT_GT(other.size(), 112u);
    const std::string whole(built.begin(), built.end());
    // The build writes each assembly and its symbols together: the file names the module it belongs to.
    unsigned char guid[16];
    std::copy(built.begin() + 16, built.begin() + 32, guid);
    // The file with the 32-bit word at that offset changed; the section table's words follow the
    // 32-byte header.
    const auto withWordAt = [&](size_t offset, uint32_t value) {
        std::string bytes = whole;
        std::memcpy(&bytes[offset], &value, sizeof(value));
        return bytes;
    };
    const auto withWord = [&](size_t word, uint32_t value) { return withWordAt(32 + 4 * word, value); };
    const std::string size = std::to_string(whole.size());
    const std::string cut = whole.substr(0, whole.size() * 3 / 5);
    const struct
    {
        const char* name;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"whole", whole, ""},
        {"cut short", cut, "is cut short: it holds " + std::to_string(cut.size()) + " of the " + size + " bytes its header gives"},
        {"cut to its header", whole.substr(0, 112), "is cut short: it holds 112 of the " + size + " bytes its header gives"},
        {"a byte more", whole + '\0', "holds more than its header gives: " + std::to_string(whole.size() + 1) + " of the " + size + " bytes its header gives"},
        {"text", std::string(300, 'x'), "is no symbol file"},
        {"too short for a header", whole.substr(0, 100), "is no symbol file"},
        {"another format", withWordAt(8, 49), "is a symbol file of another format (version 49)"},
        {"another build's", std::string(other.begin(), other.end()), "is the symbol file of another build of the assembly"},
        {"its method table past its end", withWord(10, uint32_t(whole.size() - 8)),
            "its method table (" + std::to_string(ReadWord(whole, 11)) + " bytes at " + std::to_string(whole.size() - 8) + ") lies outside the file"},
        {"more methods than its table holds", withWord(9, 4000000000u), "its method table counts 4000000000 entries in " + std::to_string(ReadWord(whole, 11)) + " bytes"},
        {"its data section over its header", withWord(1, 16), "its data section overlaps its header"},
        {"the empty file handed over in its place", MakeEmptySymbolFile(guid), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckSymbolFile(c.bytes, guid), c.why) << c.name;
    // No module identity to match: no file is its symbol file.
    EXPECT_EQ(CheckSymbolFile(whole, nullptr), "is the symbol file of another build of the assembly");
}
