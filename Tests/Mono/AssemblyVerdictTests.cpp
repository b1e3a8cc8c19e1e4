// A kept verdict holds only for the key it was kept for: any part of the key changed, or a file
// that is no verdict, is named by what differs, so the assembly is checked again.
#include "Runtime/Mono/AssemblyVerdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
// Every case starts from this key, and the cases index into its strings, so their lengths matter.
// The assembly digest has 64 characters, its last at index 63. A reference's "sha256 " adds 7
// before its 64, which puts the last digit at index 70.
AssemblyVerdictKey SampleKey()
{
    AssemblyVerdictKey key;
    key.assembly = std::string(64, 'a');
    key.references = {{"HalvoEngine", "sha256 " + std::string(64, 'b')}, {"mscorlib", "module 12B418A7-818C-4CA0-893F-EEAAF67F1E7F"}};
    key.runtime = "6.8.0.105 (Debian 6.8.0.105+dfsg-3.3+deb12u1)";
    return key;
}
}

TEST(AssemblyVerdict, HoldsOnlyForItsOwnKeyAndNamesWhatDiffers)
{
    // Formatted once from the unchanged key. A case then alters either the key or this text, so
    // one side still holds the original values.
    const std::string kept = FormatAssemblyVerdict(SampleKey());
    const struct
    {
        const char* name;
        std::function<void(AssemblyVerdictKey&)> change;
        // A std::string, because one case has a zero byte in its five bytes and a plain C string
        // would end there.
        std::string text;
        // Empty means the verdict holds for the key; otherwise this is the exact reason expected.
        const char* why;
    } cases[] = {
        {"the same key", [](AssemblyVerdictKey&) {}, kept, ""},
        {"other bytes of the assembly", [](AssemblyVerdictKey& key) { key.assembly[63] = 'c'; }, kept, "was kept for other bytes of the assembly"},
        {"another build of an assembly it uses", [](AssemblyVerdictKey& key) { key.references[0].second[70] = 'c'; }, kept,
            "was kept for other bytes of the assembly 'HalvoEngine' it uses"},
        {"another core library", [](AssemblyVerdictKey& key) { key.references[1].second = "module 00000000-0000-0000-0000-000000000000"; }, kept,
            "was kept for other bytes of the assembly 'mscorlib' it uses"},
        {"a reference fewer", [](AssemblyVerdictKey& key) { key.references.pop_back(); }, kept, "was kept for an assembly that uses more assemblies"},
        {"a reference more", [](AssemblyVerdictKey& key) { key.references.emplace_back("System", "absent"); }, kept,
            "was kept for other bytes of the assembly 'System' it uses"},
        {"another runtime", [](AssemblyVerdictKey& key) { key.runtime = "6.12.0.200"; }, kept, "was kept under another build of the runtime"},
        {"another check", [](AssemblyVerdictKey&) {}, "halvo assembly verdict 0" + kept.substr(kept.find('\n')),
            "was kept by another version of the check"},
        {"cut short", [](AssemblyVerdictKey&) {}, kept.substr(0, kept.size() - 6), "is damaged: it does not end with the sound verdict alone"},
        {"cut in the middle", [](AssemblyVerdictKey&) {}, kept.substr(0, kept.find("uses mscorlib")), "was kept for other bytes of the assembly 'mscorlib' it uses"},
        {"more after the verdict", [](AssemblyVerdictKey&) {}, kept + "sound\n", "is damaged: it does not end with the sound verdict alone"},
        {"empty", [](AssemblyVerdictKey&) {}, "", "is no verdict file"},
        {"another file", [](AssemblyVerdictKey&) {}, std::string("MZ\x90\0\x03", 5), "is no verdict file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new key for each case, so that one case's change does not carry into the next.
        AssemblyVerdictKey key = SampleKey();
        c.change(key);
        EXPECT_EQ(DescribeAssemblyVerdictMismatch(c.text, key), c.why);
    }
}

// A name or runtime description holding a line break cannot make a verdict read as another key's.
TEST(AssemblyVerdict, KeepsEachPartOfTheKeyOnItsOwnLine)
{
    AssemblyVerdictKey key = SampleKey();
    // The text after the break is shaped like an assembly line and carries the sample key's own
    // digest, so written out raw it would add a line of its own.
    key.runtime = "6.8\nassembly sha256 " + std::string(64, 'a');
    const std::string text = FormatAssemblyVerdict(key);
    // One line each for the check's version, the assembly, the runtime and the closing verdict,
    // and two for the references, make 6. A break kept from the runtime text would make 7. Adding
    // a reference to SampleKey changes this count too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
}
