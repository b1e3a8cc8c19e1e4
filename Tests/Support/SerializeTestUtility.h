#pragma once
// Test helpers that drive the transfer kinds over plain values held in byte vectors.
#include <string>
#include <vector>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace SerializeTest
{
template <class T>
TypeTree BuildTree(T& data, int flags = 0)
{
    TypeTree tree;
    GenerateTypeTreeOfData(data, tree, flags);
    return tree;
}

// Writes the value with the native streamed writer, starting `prefix` zero bytes into the stream.
template <class T>
std::vector<UInt8> WriteToBytes(T& data, int flags = 0, int prefix = 0)
{
    std::vector<UInt8> bytes(prefix, 0);
    MemoryCacher cacher(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(flags).InitWrite(cacher, prefix);
    writer.Transfer(data, "Base");
    writer.GetCache().End();
    return bytes;
}

// Reads the value from [start, start + size) of the bytes (size -1: to the end); returns the end position.
template <bool kSwap, class T>
int ReadFromBytes(T& data, const std::vector<UInt8>& bytes, int flags = 0, int start = 0, int size = -1)
{
    MemoryCacherRead cacher(bytes.data(), (int)bytes.size());
    StreamedBinaryRead<kSwap> reader;
    reader.Init(flags).InitRead(cacher, start, size < 0 ? (int)bytes.size() - start : size);
    reader.Transfer(data, "Base");
    return reader.GetCache().End();
}

// Reads the value under a stored tree from [start, start + size) of the bytes.
template <class T>
int SafeReadFromBytes(T& data, const TypeTree& stored, const std::vector<UInt8>& bytes, int flags = 0, int start = 0, int size = -1)
{
    MemoryCacherRead cacher(bytes.data(), (int)bytes.size());
    SafeBinaryRead reader;
    int span = size < 0 ? (int)bytes.size() - start : size;
    reader.Init(stored, start, span, flags).InitRead(cacher, start, span);
    reader.Transfer(data, "Base");
    return reader.GetCache().End();
}

// Turns a little-endian stream into the big-endian stream a machine of the other byte order
// would have written, by walking the tree the data was written with. Returns false when the
// data does not fit the tree.
bool SwapStreamByTree(const TypeTree& tree, std::vector<UInt8>& bytes, int start = 0);

std::vector<UInt8> Bytes(std::initializer_list<int> values);
// Little-endian image of 32-bit values.
void AppendInt(std::vector<UInt8>& out, SInt32 value);
std::string HexDump(const std::vector<UInt8>& bytes);

// One field of a stored layout: its name, type and meta flags. Negative flags are not checked;
// the flag that only says some child aligns its bytes is never compared.
struct StoredField
{
    const char* name;
    const char* type;
    int metaFlags;
};
// The tree's fields, in order, are these.
void ExpectStoredFields(const TypeTree& tree, const std::vector<StoredField>& fields);
}
