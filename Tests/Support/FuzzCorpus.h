#pragma once
// The inputs a fuzzer kept in its corpus folder under Fuzz/, replayed by ordinary tests.
#include <cstdint>
#include <string>
#include <vector>

// The absolute path of a file or folder of the source tree, given relative to its top.
std::string SourceTreePath(const std::string& relative);

// Every file of Fuzz/<folder> (for example "Serialize/corpus/serialized_file"), in no
// particular order. A missing or empty folder fails the calling test: a replay of nothing
// would pass whatever the code does.
std::vector<std::vector<uint8_t>> ReadFuzzCorpus(const std::string& folder);
