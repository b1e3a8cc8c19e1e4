#pragma once
// The streamed web data file reader and bundle mounting as fuzz targets, shared by the fuzz
// programs and the tests that replay their kept inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace WebStreamFuzz
{
// The first two bytes choose a chunk size; the rest is a web data file, whose header is parsed on
// its own and then fed to a stream as a download would, in chunks of that size. Aborts when the
// stream breaks its own rules (levels out of order, files outside the body).
void FeedWebStreamInput(const uint8_t* data, size_t size);

// The input is a web data file: it is read whole, its files are mounted as a bundle and every
// object of every file is loaded; everything is unloaded again.
void MountAssetBundleInput(const uint8_t* data, size_t size);

// Small web data files of the kinds the reader meets: several levels, a size left open, a bundle
// with references between its files. Needs the engine's classes and a persistent manager.
std::vector<std::vector<uint8_t>> WebStreamSeeds();
}
