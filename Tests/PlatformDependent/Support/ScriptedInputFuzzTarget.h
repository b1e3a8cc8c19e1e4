#pragma once
// The input-file reader of the Linux host as a fuzz target, shared by the fuzz program and the
// test that replays its kept inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ScriptedInputFuzz
{
// Reads the input as a whole input file. A file read must hold only well-formed events in frame
// order, a file refused must say why and keep nothing (aborts otherwise, so the fuzzer reports it).
void ParseScriptedInput(const uint8_t* data, size_t size);

// The sample game's input files and files of every kind of event, to start the fuzzer from.
std::vector<std::string> ScriptedInputSeeds();
}
