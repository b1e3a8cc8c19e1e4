#pragma once
// The inputs a fuzzer kept in its corpus folder under Fuzz/, replayed by ordinary tests.
#include <cstdint>
#include <string>
#include <vector>

// The absolute path of a file or folder of the source tree, given relative to its top.
std::string SourceTreePath(const std::string& relative);

// Every file of Fuzz/<folder> (for example "PlayerLoop/corpus/serialized_file"), in no
// particular order. A missing or empty folder fails the calling test: a replay of nothing
// would pass whatever the code does.
std::vector<std::vector<uint8_t>> ReadFuzzCorpus(const std::string& folder);

// The whole of a seed-corpus program: writes each seed as "seed<i>" into the folder its one
// argument names (made, with its parents, when missing). 0 when all were written; 1, with the
// reason on stderr, for a wrong command line or a file that cannot be written.
int WriteFuzzSeedsMain(int argc, char** argv, const std::vector<std::vector<uint8_t>>& seeds);

// A fuzz target's invariant: when it does not hold, names the target and the condition on stderr
// and aborts, so that the fuzzer keeps the input.
void FuzzCheckAt(bool condition, const char* target, const char* what);
