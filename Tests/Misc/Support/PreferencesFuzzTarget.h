#pragma once
// The preferences file decoder as a fuzz target, shared by the fuzz program and the test that
// replays its kept inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PreferencesFuzz
{
// Decodes the input as a whole preferences file; what decodes must survive encoding and
// decoding again unchanged (aborts otherwise, so the fuzzer reports it).
void DecodePreferencesInput(const uint8_t* data, size_t size);

// Well-formed files of every kind of entry, to start the fuzzer from.
std::vector<std::string> PreferencesSeeds();
}
