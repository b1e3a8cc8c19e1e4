/*
 * Turns live engine objects and the objects of asset files into fuzz inputs, and feeds an input's
 * stream back into an object. An input is one byte, whose low two bits pick the reader, followed
 * by the object's stream; the reading side takes that number and the stream separately. Swapped
 * seeds come from a native write turned over under the class's type tree, or straight from a
 * big-endian file. That tree is kept per class and also serves the converting readers.
 */
#include "Tests/Support/StoredObjectFuzz.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace StoredObjectFuzz
{
namespace
{
// The first object of a class generates the tree and later ones reuse it. A std::map leaves its
// elements in place, so a returned reference outlasts later insertions.
const TypeTree& CodeTree(Object& object)
{
    static std::map<int, TypeTree> trees;
    auto found = trees.find(object.GetClassID());
    if (found == trees.end())
    {
        found = trees.emplace(object.GetClassID(), TypeTree()).first;
        GenerateTypeTree(object, found->second);
    }
    return found->second;
}

template <bool kSwap>
void ReadStreamed(Object& object, MemoryCacherRead& cacher, int length)
{
    StreamedBinaryRead<kSwap> read;
    read.Init(0).InitRead(cacher, 0, length);
    object.VirtualRedirectTransfer(read);
    read.GetCache().End();
}
}

void Read(Object& object, int reader, const std::vector<uint8_t>& bytes)
{
    const int length = int(bytes.size());
    MemoryCacherRead cacher(bytes.data(), length);
    // Higher bits are ignored here and stay free for the caller: 6 & 3 is 2, the converting reader
    // without a swap.
    switch (reader & kReaderMask)
    {
        case kStreamed:
            ReadStreamed<false>(object, cacher, length);
            break;
        case kStreamedSwapped:
            ReadStreamed<true>(object, cacher, length);
            break;
        default:
        {
            const TypeTree& tree = CodeTree(object);
            SafeBinaryRead read;
            read.Init(tree, 0, length, (reader & kReaderMask) == kConvertingSwapped ? kSwapEndianess : 0).InitRead(cacher, 0, length);
            object.VirtualRedirectTransfer(read);
            read.GetCache().End();
        }
    }
}

bool RoundTrips(Object& object)
{
    const std::vector<UInt8> written = WriteObjectToBytes(object);
    Object* again = Object::Produce(object.GetClassID());
    ReadObjectFromBytes(*again, written);
    const bool same = WriteObjectToBytes(*again) == written;
    DestroyObject(again);
    return same;
}

void AddSeeds(std::vector<std::vector<uint8_t>>& seeds, Object& object, int bits)
{
    const std::vector<UInt8> native = WriteObjectToBytes(object);
    std::vector<UInt8> swapped = native;
    // An empty copy marks a failed swap; the loop then skips both swapped readers and adds two
    // seeds instead of four.
    if (!SwapStreamToBigEndian(CodeTree(object), swapped, 0, &object))
        swapped.clear();
    for (int reader = kStreamed; reader < kReaderCount; ++reader)
    {
        const bool swap = reader == kStreamedSwapped || reader == kConvertingSwapped;
        if (swap && swapped.empty())
            continue;
        // The bits must stay clear of the low two, or they change the reader: 3 | 4 keeps reader
        // 3, but 0 | 1 names reader 1.
        std::vector<uint8_t> seed(1, uint8_t(reader | bits));
        const std::vector<UInt8>& stream = swap ? swapped : native;
        seed.insert(seed.end(), stream.begin(), stream.end());
        seeds.push_back(seed);
    }
}

bool AddSeedsFromAssetFile(std::vector<std::vector<uint8_t>>& seeds, const std::vector<uint8_t>& bytes, int classID, int bits)
{
    SerializedFile file;
    if (!file.InitializeMemory("seed", bytes.data(), int(bytes.size()), 0))
        return false;
    const int reader = file.IsFileBigEndian() ? kStreamedSwapped : kStreamed;
    for (const auto& object : file.GetObjects())
    {
        const SerializedFile::ObjectInfo& info = object.second;
        // The sign tests come before the cast, which would make a negative start huge. In a file
        // of 100 bytes, start 90 with size 20 ends at 110 and is skipped.
        if (info.classID != classID || info.byteStart < 0 || info.byteSize < 0 || size_t(info.byteStart) + info.byteSize > bytes.size())
            continue;
        std::vector<uint8_t> seed(1, uint8_t(reader | bits));
        seed.insert(seed.end(), bytes.begin() + info.byteStart, bytes.begin() + info.byteStart + info.byteSize);
        seeds.push_back(seed);
    }
    return true;
}

int WriteSeedsMain(int argc, char** argv, SeedMaker makeSeeds)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder> [asset file...]\n", argv[0]);
        return 1;
    }
    // All files are read before any seed is made, so one unreadable file ends the program with
    // nothing written.
    std::vector<std::vector<uint8_t>> files;
    for (int i = 2; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            return 1;
        }
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return WriteFuzzSeeds(argv[0], argv[1], makeSeeds(files));
}
}
