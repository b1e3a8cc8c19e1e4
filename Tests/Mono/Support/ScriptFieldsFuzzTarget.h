#pragma once
// The script fields' read as a fuzz target, shared by the fuzz program and the test that replays
// its kept inputs: a stored behaviour's engine part naming a script the target keeps, followed by
// any script data, read by any reader in either byte order, leaves a behaviour with its script's
// instance that writes what it kept so that it reads back the same. The scripts are the test
// scripts of every field kind, a styled one, two versions of one script (the first's stored tree
// read into the second), the engine's skin, and every behaviour class of the game's scripts.
// Starts the managed runtime on first use.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ScriptFieldsFuzz
{
// The first byte's low two bits pick the reader (StoredObjectFuzz::Reader), its upper six bits
// the script (wrapping around the list); the rest is the script data after the engine part.
void ReadScriptFieldsInput(const uint8_t* data, size_t size);

// The script data of every script as made, of the test scripts filled with values of their own,
// under every reader, and the script data of the behaviours stored in the asset files given (the
// data builder's files among them) whose script the target keeps.
std::vector<std::vector<uint8_t>> ScriptFieldsSeeds(const std::vector<std::vector<uint8_t>>& assetFiles = {});
}
