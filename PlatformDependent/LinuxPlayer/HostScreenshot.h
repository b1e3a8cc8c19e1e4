#pragma once
// Writes a frame the host read back from its surface as a PNG file, to look at a headless run.
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>
#include <vector>

// RGBA rows from the top; the file holds RGB, without alpha. False with a reason when the
// pixels do not fit the size or the file cannot be written.
bool WriteFramePNG(const std::string& path, const std::vector<UInt8>& rgba, int width, int height, std::string& error);
