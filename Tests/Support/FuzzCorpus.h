#pragma once
// The inputs a fuzzer kept in its corpus folder under Fuzz/, replayed by ordinary tests.
#include <cstdint>
#include <string>
#include <vector>

// Every file of Fuzz/<folder> (for example "Serialize/corpus/serialized_file"), in no
// particular order; empty when the folder is missing.
std::vector<std::vector<uint8_t>> ReadFuzzCorpus(const std::string& folder);
