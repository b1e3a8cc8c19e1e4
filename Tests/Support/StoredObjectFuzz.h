#pragma once
// What the fuzz targets of stored objects share: one object's stream read by any of the readers a
// file can reach it through, and seeds made of live objects or of the objects of asset files.
#include <cstdint>
#include <string>
#include <vector>

class Object;

namespace StoredObjectFuzz
{
// The readers, picked by the low two bits of an input's first byte.
enum Reader
{
    kStreamed,
    kStreamedSwapped,
    kConverting,
    kConvertingSwapped,
    kReaderCount,
};
const int kReaderMask = 3;

// Reads the stream into the object through the reader; the converting ones read under the tree
// the object's class writes today, as for a file written by this engine.
void Read(Object& object, int reader, const std::vector<uint8_t>& bytes);

// Writes the object, reads what it wrote into a fresh object of its class and writes that: false
// when the two writes differ, that is when what was kept does not survive its own round trip.
bool RoundTrips(Object& object);

// The object's stream as every reader takes it, each after a first byte of the reader's number
// with the given bits.
void AddSeeds(std::vector<std::vector<uint8_t>>& seeds, Object& object, int bits = 0);

// The stored objects of an asset file whose class is the one given, each after a first byte of
// the streamed reader of the file's byte order with the given bits. False when the bytes are not
// an asset file.
bool AddSeedsFromAssetFile(std::vector<std::vector<uint8_t>>& seeds, const std::vector<uint8_t>& file, int classID, int bits = 0);

// The whole of a seed-corpus program that also takes asset files: writes the seeds the function
// makes of the files named after the folder (none when only the folder is named) into the folder
// as "seed<i>". 0 when all were written; 1, with the reason on stderr, otherwise.
typedef std::vector<std::vector<uint8_t>> (*SeedMaker)(const std::vector<std::vector<uint8_t>>& assetFiles);
int WriteSeedsMain(int argc, char** argv, SeedMaker makeSeeds);
}
