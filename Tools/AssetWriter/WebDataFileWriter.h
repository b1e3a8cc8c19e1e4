#pragma once
// Writes streamed web data files for the tests, the benchmarks and the sample: a header, then
// the packed files' table and bytes as one LZMA-alone body. The engine only reads them.
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>
#include <vector>

struct WebDataPackedFile
{
    std::string name;
    std::vector<UInt8> bytes;
};

struct WebDataFileOptions
{
    // For each level, how many of the packed files (in the order given) must be decompressed for
    // it to be complete; empty means one level that needs them all.
    std::vector<int> levelFileCounts;
    // Levels that must be complete before the stream counts as complete; -1 for all of them.
    int levelsRequired = -1;
    // The body's size is left open (all 0xFF) and the body ends with an end marker, as
    // "xz --format=lzma" writes it; otherwise the size is stated.
    bool unknownSize = false;
    // liblzma's preset, 0 to 9.
    UInt32 preset = 6;
};

// The decompressed body: the file table, then each file's bytes in order.
std::vector<UInt8> BuildWebDataBody(const std::vector<WebDataPackedFile>& files);
// Where each file's bytes end in the body.
std::vector<SInt32> WebDataFileEnds(const std::vector<WebDataPackedFile>& files);
// The body compressed as LZMA-alone; empty when liblzma fails.
std::vector<UInt8> CompressLZMAAlone(const std::vector<UInt8>& body, bool unknownSize, UInt32 preset = 6);
// The header for a body, with the data offset it ends at.
std::vector<UInt8> BuildWebDataHeader(const std::vector<SInt32>& levelEnds, int levelsRequired);
class Object;

// An asset file for a web data file: an asset bundle at file ID 1 listing each asset under its
// path (stored lower-cased), with the first as the main asset, then the assets, a game object
// with its components and children. Written as if it lived at pathName; the live objects become
// persistent there. References to other files are stored as references to their paths.
std::vector<UInt8> BuildAssetBundleFile(const std::string& pathName, const std::vector<std::pair<std::string, Object*>>& assets);

// A whole web data file; empty when the body cannot be compressed.
std::vector<UInt8> BuildWebDataFile(const std::vector<WebDataPackedFile>& files, const WebDataFileOptions& options = WebDataFileOptions());
