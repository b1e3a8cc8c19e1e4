#pragma once
// The inputs a fuzzer kept in its corpus folder under Fuzz/, replayed by ordinary tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The absolute path of a file or folder of the source tree, given relative to its top.
std::string SourceTreePath(const std::string& relative);

// Every file of Fuzz/<folder> (for example "PlayerLoop/corpus/serialized_file"), in no
// particular order. A missing or empty folder fails the calling test: a replay of nothing
// would pass whatever the code does.
std::vector<std::vector<uint8_t>> ReadFuzzCorpus(const std::string& folder);

// Runs a fuzz target on each input, saying after each that the case moves on (the test program's
// watchdog then takes a long replay on a busy machine as slow, not hung).
void ReplayFuzzInputs(const std::vector<std::vector<uint8_t>>& inputs, const std::function<void(const uint8_t*, size_t)>& target);
// The same on every file of Fuzz/<folder>, read as ReadFuzzCorpus reads them.
void ReplayFuzzCorpus(const std::string& folder, const std::function<void(const uint8_t*, size_t)>& target);

// The whole of a seed-corpus program: writes each seed as "seed<i>" into the folder its one
// argument names (made, with its parents, when missing). 0 when all were written; 1, with the
// reason on stderr, for a wrong command line or a file that cannot be written.
int WriteFuzzSeedsMain(int argc, char** argv, const std::vector<std::vector<uint8_t>>& seeds);
// The same for a folder and a program name of the caller's.
int WriteFuzzSeeds(const char* program, const std::string& folder, const std::vector<std::vector<uint8_t>>& seeds);

// Runs a fuzz target on the seed, on about forty cuts of it, and on the seed with one byte replaced
// by 0, by 0xFF and by its successor: every byte of the first `wholeBytes`, every `stride`th after.
// Then says that the case moves on, as ReplayFuzzInputs does.
void ReplayDamagedSeed(const std::vector<uint8_t>& seed, const std::function<void(const uint8_t*, size_t)>& target,
    size_t wholeBytes = 256, size_t stride = 97);

// A fuzz target's invariant: when it does not hold, names the target and the condition on stderr
// and aborts, so that the fuzzer keeps the input.
void FuzzCheckAt(bool condition, const char* target, const char* what);
