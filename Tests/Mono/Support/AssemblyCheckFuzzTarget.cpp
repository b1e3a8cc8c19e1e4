/*
 * Feeds arbitrary bytes to the managed assembly check and holds it to two rules: the same image
 * gives the same verdict and references twice, and a refusal comes with no references. The seeds
 * are whole built assemblies read from disk.
 */
#include "Tests/Mono/Support/AssemblyCheckFuzzTarget.h"

#include "Runtime/Mono/ManagedAssemblyCheck.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"

#include <fstream>
#include <iterator>
#include <string>

namespace AssemblyCheckFuzz
{
void CheckAssemblyInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that the sanitizers see any read past it.
    const std::vector<uint8_t> image(data, data + size);
    std::vector<std::string> references, again;
    const std::string verdict = CheckManagedAssemblyImage(image.data(), image.size(), &references);
    FuzzCheckAt(CheckManagedAssemblyImage(image.data(), image.size(), &again) == verdict && again == references, "assembly_check",
        "the same image checks the same way twice");
    // An empty verdict means the image was accepted; only then may references be filled.
    FuzzCheckAt(verdict.empty() || references.empty(), "assembly_check", "a refused image names no references");
}

std::vector<std::vector<uint8_t>> AssemblySeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* name : {"HalvoDomainLoad.exe", "DamageProbe.dll", "DamageProbeUser.dll", "PlayerTestEngineCalls.dll", "GameScripts.dll"})
    {
        std::ifstream file(GetBuiltAssemblyPath(name), std::ios::binary);
        // A file that cannot be opened yields an empty seed, so the list keeps one entry per name.
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return seeds;
}
}
