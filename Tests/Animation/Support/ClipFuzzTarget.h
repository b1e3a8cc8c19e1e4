#pragma once
// The clip read path as a fuzz target, shared by the fuzz program and the test that replays its
// kept inputs: any stream, read by any of the clip's readers in either byte order, must leave a
// clip whose every curve evaluates across and past its keys, or an empty one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ClipFuzz
{
// The first byte picks the reader: 0 streamed, 1 streamed of the other byte order, 2 converting,
// 3 the same of the other byte order; the rest is the clip's stream. Aborts when what was kept
// breaks the checks readers make of stored clips.
void ReadClipInput(const uint8_t* data, size_t size);

// The fixture clips in every reader's form, to start the fuzzer from.
std::vector<std::vector<uint8_t>> ClipSeeds();
}
