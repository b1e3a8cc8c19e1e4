#pragma once
// The assembly check's verdict kept beside an assembly (its file name and ".verdict"), so that an
// assembly that has not changed is not checked method by method at every start. A verdict holds
// only for the bytes it was kept for: the assembly's, those of the assemblies it uses as the check
// read them, the runtime's build and the check's own version. Only a sound verdict is ever kept.
#include <string>
#include <utility>
#include <vector>

struct AssemblyVerdictKey
{
    // The SHA-256 of the assembly's bytes.
    std::string assembly;
    // Each assembly it refers to, by name, with what identifies its bytes: "sha256 <digest>" for
    // one loaded from a file the engine read, "module <id>" for one of the runtime's own (covered
    // by the runtime's build), "absent" for one found nowhere.
    std::vector<std::pair<std::string, std::string>> references;
    // The runtime's build, as it describes itself.
    std::string runtime;
};

extern const char* const kAssemblyVerdictExtension;

// The verdict file's text for a sound assembly of that key.
std::string FormatAssemblyVerdict(const AssemblyVerdictKey& key);

// Empty when the text is the sound verdict for the key; otherwise why the verdict does not hold,
// as what continues "The verdict file '...' ".
std::string DescribeAssemblyVerdictMismatch(const std::string& text, const AssemblyVerdictKey& key);
