#pragma once
// A stored audio clip read and played as a fuzz target, shared by the fuzz program and the test
// that replays its kept inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AudioClipFuzz
{
// Input: a mode byte, then a clip's stored data. Bit 0 of the mode reads it in the other byte
// order, bit 1 plays it looping. The clip is read and awoken as a loaded one; native-codec data
// plays through the music player on a fake queue that decodes every buffer it hands back, for a
// few buffers; Ogg Vorbis data is measured, streamed through the decoder for a few buffers and,
// when short, decoded whole. A broken invariant aborts.
void ReadAudioClipInput(const uint8_t* data, size_t size);

// Stored clips of every kind the engine plays, the data builder's own among them.
std::vector<std::vector<uint8_t>> AudioClipSeeds();

// Inputs that hold a sound file's bytes as a stored clip: Ogg Vorbis streamed and decoded on
// load, MP3 as a native-codec clip (its frames as the library finds them, or, where it finds
// none, the bytes as one packet in the format of their first header); none for other bytes.
std::vector<std::vector<uint8_t>> SoundFileInputs(const std::vector<uint8_t>& bytes);
}
