#pragma once
// The assembly check as a fuzz target, shared by the fuzz program and the test that replays its
// kept inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AssemblyCheckFuzz
{
// Checks the input as a whole assembly image: the check reads nothing outside it, and gives the
// same answer twice (aborts otherwise, so the fuzzer keeps the input).
void CheckAssemblyInput(const uint8_t* data, size_t size);

// The build's small assemblies, to start the fuzzer from.
std::vector<std::vector<uint8_t>> AssemblySeeds();
}
