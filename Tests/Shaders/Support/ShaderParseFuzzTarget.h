#pragma once
// Shader text through the scanner and the parser as a fuzz target, shared by the fuzz program and
// the test that replays its kept inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ShaderParseFuzz
{
// Input: shader text (a NUL ends it early, as it ends any text the engine parses). The text is
// scanned to its end, then parsed without and with linking; a broken invariant aborts.
void ParseShaderInput(const uint8_t* data, size_t size);

// The built-in texts and the test shaders.
std::vector<std::vector<uint8_t>> ShaderSeeds();
}
