/*
 * Builds a serialized asset file in memory and can write it to disk. The Add methods and SetType
 * only collect input. Build then copies the raw records, lets WriteLiveObjects serialize the live
 * objects, sorts everything by file ID and has BuildImage lay out header, object data and
 * metadata. Live objects are written in this machine's byte order first and, for a big-endian
 * file, swapped afterwards by walking their type tree over the bytes. While they are written, the
 * path is registered with the PersistentManager if there is one, and the external references met
 * there end up in the file.
 */
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Tools/AssetWriter/ByteArraySwappers.h"

namespace
{
// One hook for the whole process. While it is null, byte arrays are left as they are when a stream
// is swapped.
ByteArraySwapperLookup* gByteArraySwapperLookup = nullptr;
}

void SetByteArraySwapperLookup(ByteArraySwapperLookup* lookup)
{
    gByteArraySwapperLookup = lookup;
}

SwapByteArrayFunction* FindByteArraySwapper(const Object& object, const std::string& fieldName)
{
    return gByteArraySwapperLookup != nullptr ? gByteArraySwapperLookup(object, fieldName) : nullptr;
}

namespace
{
// Object data starts on 8-byte boundaries, so the padding an object's Transfer asks for is the
// same in its own buffer as at its place in the file.
const size_t kObjectAlignment = 8;

// The value is passed by copy, so swapping leaves the caller's untouched. Callers name T
// explicitly because it decides how many bytes the field takes in the file.
template <class T>
void Append(std::vector<UInt8>& out, T value, bool swap)
{
    if (swap)
        SwapEndianBytes(value);
    UInt8 bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void AppendString(std::vector<UInt8>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Overwrites four bytes that must already exist, whatever byte order the rest of the file has.
// 0x01020304 is stored as 01 02 03 04.
void PutBigEndian(std::vector<UInt8>& out, size_t offset, UInt32 value)
{
    out[offset] = (UInt8)(value >> 24);
    out[offset + 1] = (UInt8)(value >> 16);
    out[offset + 2] = (UInt8)(value >> 8);
    out[offset + 3] = (UInt8)value;
}

// An array node without children is no leaf. It reaches the array branch, which refuses it.
bool IsLeaf(const TypeTree& node)
{
    return node.m_Children.empty() && !node.m_IsArray;
}

void SwapLeaf(UInt8* value, size_t width)
{
    if (width == 2 || width == 4 || width == 8)
        std::reverse(value, value + width);
}

// Walks the tree and the bytes in step, moving pos past whatever the node covers. pos must never
// exceed the size of bytes, or the subtractions for the remaining space would wrap. On false, the
// bytes before the failure are already swapped. object may be null, in which case byte arrays are
// skipped without a swapper.
bool SwapNode(const TypeTree& node, std::vector<UInt8>& bytes, size_t& pos, Object* object)
{
    // A four-byte colour keeps its bytes in memory order in either byte order.
    const bool rawColor = node.m_Type == "ColorRGBA" && node.m_Version == 2;
    if (IsLeaf(node))
    {
        size_t width = (size_t)std::max(node.m_ByteSize, 0);
        if (width > bytes.size() - pos)
            return false;
        SwapLeaf(&bytes[pos], width);
        pos += width;
    }
    else if (node.m_IsArray)
    {
        if (bytes.size() - pos < 4 || node.m_Children.empty())
            return false;
        SInt32 count;
        // The count is read before it is swapped, because afterwards it no longer has this
        // machine's order: 3 goes from 03 00 00 00 to 00 00 00 03.
        std::memcpy(&count, &bytes[pos], 4);
        SwapLeaf(&bytes[pos], 4);
        pos += 4;
        if (count < 0)
            return false;
        const TypeTree& element = node.m_Children.back();
        if (IsLeaf(element) && (element.m_MetaFlag & kAlignBytesFlag) == 0)
        {
            // Plain values back to back: one pass, no walk per element.
            size_t width = (size_t)std::max(element.m_ByteSize, 0);
            // Multiplied in 64 bits: both factors are below 2^31, so the product cannot overflow
            // and slip past the check.
            if ((UInt64)count * width > bytes.size() - pos)
                return false;
            if (width > 1)
            {
                for (SInt32 i = 0; i < count; ++i)
                    SwapLeaf(&bytes[pos + (size_t)i * width], width);
            }
            else if (object != nullptr && count > 0)
            {
                // A vector's bytes sit in its "Array" node; the field is the vector.
                const std::string& field = node.m_Name == "Array" && node.m_Father != nullptr ? node.m_Father->m_Name : node.m_Name;
                // Single bytes have no order of their own, but a byte array may hold packed wider
                // values. Only a swapper for that field can know their layout, so it gets the
                // whole array to change in place.
                if (SwapByteArrayFunction* swap = FindByteArraySwapper(*object, field))
                    swap(*object, &bytes[pos], (size_t)count);
            }
            pos += (size_t)count * width;
        }
        else
        {
            // Elements with children or padding differ in where their values lie, so each is
            // walked on its own.
            for (SInt32 i = 0; i < count; ++i)
            {
                if (!SwapNode(element, bytes, pos, object))
                    return false;
            }
        }
    }
    else if (rawColor)
    {
        if (bytes.size() - pos < 4)
            return false;
        // Stepped over as one value. Walking down to a four-byte child would reverse the bytes.
        pos += 4;
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
        {
            if (!SwapNode(child, bytes, pos, object))
                return false;
        }
    }
    // Padding is counted from the start of the buffer, so 5 becomes 8 while 8 stays. The cap
    // covers a stream that ends without its last padding and keeps pos within the buffer.
    if (node.m_MetaFlag & kAlignBytesFlag)
        pos = std::min((pos + 3) & ~(size_t)3, bytes.size());
    return true;
}

// Copies the values of a stream without the padding its tree asks for.
bool StripNode(const TypeTree& node, const std::vector<UInt8>& in, size_t& pos, std::vector<UInt8>& out)
{
    if (IsLeaf(node) || (node.m_Type == "ColorRGBA" && node.m_Version == 2))
    {
        // A colour of version 2 counts as one four-byte value even if it has children, just as in
        // SwapNode.
        size_t width = IsLeaf(node) ? (size_t)std::max(node.m_ByteSize, 0) : 4;
        if (width > in.size() - pos)
            return false;
        out.insert(out.end(), in.begin() + pos, in.begin() + pos + width);
        pos += width;
    }
    else if (node.m_IsArray)
    {
        if (in.size() - pos < 4 || node.m_Children.empty())
            return false;
        SInt32 count;
        std::memcpy(&count, &in[pos], 4);
        out.insert(out.end(), in.begin() + pos, in.begin() + pos + 4);
        pos += 4;
        // A count above the number of bytes left cannot be met by elements of at least one byte,
        // so it is refused before the loop starts.
        if (count < 0 || (size_t)count > in.size() - pos)
            return false;
        for (SInt32 i = 0; i < count; ++i)
        {
            if (!StripNode(node.m_Children.back(), in, pos, out))
                return false;
        }
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
        {
            if (!StripNode(child, in, pos, out))
                return false;
        }
    }
    // The padding is skipped in the input and nothing is added to out, which is how it disappears.
    if (node.m_MetaFlag & kAlignBytesFlag)
        pos = std::min((pos + 3) & ~(size_t)3, in.size());
    return true;
}

void ClearAlignment(TypeTree& node)
{
    // Needed once the padding is gone from the data. With the flag still set, a walk would jump
    // from 1 to 4 after a single byte, although the next value now starts at 1.
    node.m_MetaFlag &= ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag);
    for (TypeTree& child : node.m_Children)
        ClearAlignment(child);
}
}

// The check on start sets up what SwapNode relies on. Padding is still counted from the beginning
// of bytes and not from start, and bytes left over after the tree's last node are not reported.
bool SwapStreamToBigEndian(const TypeTree& tree, std::vector<UInt8>& bytes, size_t start, Object* object)
{
    if (start > bytes.size())
        return false;
    size_t pos = start;
    return SwapNode(tree, bytes, pos, object);
}

AssetFileWriter::AssetFileWriter(const std::string& pathName, SInt32 version, bool bigEndian)
    : m_PathName(pathName)
    , m_Version(version)
    , m_BigEndian(bigEndian)
{
}

// Returns the position counted from 1, so the first external gets 1 and none gets 0. Adding the
// same identifier twice makes two entries.
int AssetFileWriter::AddExternal(const FileIdentifier& identifier)
{
    m_Externals.push_back(identifier);
    return (int)m_Externals.size();
}

// Only the pointer is kept, so the object must stay alive until Build has run. A storedClassID of
// -1 stands for the object's own class ID.
void AssetFileWriter::AddObject(Object& object, SInt32 fileID, int storedClassID)
{
    LiveObject live = {&object, fileID, storedClassID};
    m_LiveObjects.push_back(live);
}

// The data is copied and later written unchanged, so it must already have the byte order and
// padding that the file calls for.
void AssetFileWriter::AddRawObject(SInt32 fileID, SInt16 classID, SInt32 typeID, const std::vector<UInt8>& data, bool destroyed)
{
    Record record = {fileID, typeID, classID, (UInt16)(destroyed ? 1 : 0), data};
    m_RawRecords.push_back(record);
}

// A second tree for the same ID replaces the first. A tree set here is used for live objects of
// that type instead of a generated one, and it also steers swapping and stripping, so it must
// match what their Transfer writes.
void AssetFileWriter::SetType(SInt32 typeID, const TypeTree& tree)
{
    if (TypeRecord* existing = FindType(m_Types, typeID))
    {
        existing->tree = tree;
        return;
    }
    m_Types.push_back(TypeRecord{typeID, tree});
}

// The result points into the vector and becomes invalid as soon as another type is added.
AssetFileWriter::TypeRecord* AssetFileWriter::FindType(std::vector<TypeRecord>& types, SInt32 typeID)
{
    for (TypeRecord& type : types)
    {
        if (type.typeID == typeID)
            return &type;
    }
    return nullptr;
}

// Appends one record per live object, and a type for each layout that types does not hold yet. It
// may also replace m_Externals, so Build reads that list only after this call.
void AssetFileWriter::WriteLiveObjects(std::vector<Record>& records, std::vector<TypeRecord>& types)
{
    m_ObjectFileIDs.clear();
    if (m_LiveObjects.empty())
        return;

    std::vector<int> instanceIDs;
    for (const LiveObject& live : m_LiveObjects)
    {
        // Both lists run parallel to m_LiveObjects; the loop below finds an object's file ID by
        // the same index.
        instanceIDs.push_back(live.object->GetInstanceID());
        m_ObjectFileIDs.push_back(live.fileID);
    }

    // The path is opened as a file in memory that holds only the declared references, so that
    // the manager has a file to append the references it meets to.
    PersistentManager* manager = GetPersistentManagerPtr();
    // Declared outside the branch so that the bytes are still there when the stream is unloaded at
    // the end.
    std::vector<UInt8> image;
    bool opened = false;
    if (manager != nullptr)
    {
        image = BuildImage(std::vector<TypeRecord>(), std::vector<Record>(), m_Externals);
        opened = manager->LoadMemoryStream(m_PathName, image.data(), (int)image.size());
        // All objects are registered under the path before the first is written, since they may
        // refer to one another.
        manager->MakeObjectsPersistent(instanceIDs.data(), m_ObjectFileIDs.data(), (int)instanceIDs.size(), m_PathName);
        manager->PushActiveNameSpace(manager->InsertPathName(m_PathName, true));
    }
    else
    {
        // Without a manager, objects with file ID 0 are numbered after the highest ID in use. With
        // raw IDs 1 and 5 and live IDs 0, 7, 0, the live ones become 8, 7 and 9.
        SInt32 next = 0;
        for (const Record& raw : m_RawRecords)
            next = std::max(next, raw.fileID);
        for (SInt32 fileID : m_ObjectFileIDs)
            next = std::max(next, fileID);
        for (SInt32& fileID : m_ObjectFileIDs)
        {
            if (fileID == 0)
                fileID = ++next;
        }
    }

    // Objects whose layout is their own (script fields) each get a type record of their own,
    // numbered downwards from -1 so they never meet a class ID.
    SInt32 nextOwnTypeID = -1;
    for (size_t i = 0; i < m_LiveObjects.size(); ++i)
    {
        Object& object = *m_LiveObjects[i].object;
        SInt32 typeID = object.GetClassID();
        if (object.GetNeedsPerObjectTypeTree())
        {
            // Skips numbers already taken, for example by SetType: if -1 is in use, the first such
            // object gets -2.
            while (FindType(types, nextOwnTypeID) != nullptr)
                --nextOwnTypeID;
            typeID = nextOwnTypeID--;
        }
        TypeRecord* type = FindType(types, typeID);
        if (type == nullptr)
        {
            types.push_back(TypeRecord{typeID, TypeTree()});
            // Adding to the vector may move its elements, so the pointer is taken afterwards.
            // Later objects of the same class find this record and share its tree.
            type = &types.back();
            GenerateTypeTree(object, type->tree, 0);
        }

        Record record;
        record.fileID = m_ObjectFileIDs[i];
        record.typeID = typeID;
        // The stored class ID changes only this field; the type ID still follows the object's real
        // class.
        record.classID = (SInt16)(m_LiveObjects[i].storedClassID != -1 ? m_LiveObjects[i].storedClassID : object.GetClassID());
        record.destroyed = 0;
        {
            MemoryCacher cacher(record.data);
            StreamedBinaryWrite<false> writer;
            writer.Init(kFileRelativeReferences).InitWrite(cacher, 0);
            object.VirtualRedirectTransfer(writer);
            // The writer is finished inside this block, so record.data is complete before it is
            // stripped or swapped below.
            writer.GetCache().End();
        }
        // Trees of version 3 have no meta flags, so they cannot ask for padding: such files hold
        // their values back to back.
        TypeTree unaligned;
        const TypeTree* layout = &type->tree;
        if (m_Version == 3)
        {
            std::vector<UInt8> packed;
            size_t pos = 0;
            if (StripNode(type->tree, record.data, pos, packed))
                record.data.swap(packed);
            // Cleared on a copy, because the type record itself may serve further objects whose
            // data still has to be stripped by its flags.
            unaligned = type->tree;
            ClearAlignment(unaligned);
            layout = &unaligned;
        }
        // Swapping comes last, as StripNode reads array counts in this machine's order. The layout
        // has to be the one that fits the data as it is now, with or without padding.
        if (m_BigEndian)
            SwapStreamToBigEndian(*layout, record.data, 0, &object);
        records.push_back(record);
    }

    if (manager != nullptr)
    {
        manager->PopActiveNameSpace();
        if (opened)
        {
            // The manager's list began with the declared externals from the image and now also
            // holds those met while writing. It is copied before the stream is unloaded.
            if (SerializedFile* written = manager->GetSerializedFileInternal(m_PathName))
                m_Externals = written->GetExternalRefs();
        }
        manager->UnloadStream(m_PathName);
    }
}

std::vector<UInt8> AssetFileWriter::Build()
{
    // Working on copies keeps a second Build from adding the live objects twice. The stable sort
    // leaves raw records ahead of live ones with the same file ID.
    std::vector<Record> records = m_RawRecords;
    std::vector<TypeRecord> types = m_Types;
    WriteLiveObjects(records, types);
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.fileID < b.fileID; });
    return BuildImage(types, records, m_Externals);
}

std::vector<UInt8> AssetFileWriter::BuildImage(const std::vector<TypeRecord>& types, const std::vector<Record>& records,
    const std::vector<FileIdentifier>& externals) const
{
    // The header is only reserved here, because its sizes are known once everything else is in
    // place.
    std::vector<UInt8> file(SerializedFile::kHeaderSize, 0);
    std::vector<SInt32> starts;
    for (const Record& record : records)
    {
        // Rounds up to the next multiple of eight, so 21 becomes 24 and 24 stays. The start is
        // noted after the padding, measured from the beginning of the file.
        file.resize((file.size() + kObjectAlignment - 1) / kObjectAlignment * kObjectAlignment, 0);
        starts.push_back((SInt32)file.size());
        file.insert(file.end(), record.data.begin(), record.data.end());
    }

    // The metadata's numbers are in the file's byte order; this machine is little-endian.
    const bool swap = m_BigEndian;
    std::vector<UInt8> meta;
    meta.push_back(m_BigEndian ? 1 : 0);
    Append<SInt32>(meta, (SInt32)types.size(), swap);
    for (const TypeRecord& type : types)
    {
        Append<SInt32>(meta, type.typeID, swap);
        WriteTypeTree(type.tree, meta, m_Version, swap);
    }
    Append<SInt32>(meta, (SInt32)records.size(), swap);
    for (size_t i = 0; i < records.size(); ++i)
    {
        // The index ties each entry to its start offset, so records must keep the order in which
        // their data was laid out above.
        Append<SInt32>(meta, records[i].fileID, swap);
        Append<SInt32>(meta, starts[i], swap);
        Append<SInt32>(meta, (SInt32)records[i].data.size(), swap);
        Append<SInt32>(meta, records[i].typeID, swap);
        Append<SInt16>(meta, records[i].classID, swap);
        Append<UInt16>(meta, records[i].destroyed, swap);
    }
    // Only versions 5 and 6 store a GUID and a type per external, and the trailing string. Version
    // 6 also puts an extra name first, while other versions have just the path.
    const bool guidAndType = m_Version == 5 || m_Version == 6;
    Append<SInt32>(meta, (SInt32)externals.size(), swap);
    for (const FileIdentifier& external : externals)
    {
        if (m_Version == 6)
            AppendString(meta, external.extraName);
        if (guidAndType)
        {
            for (UInt32 word : external.guid)
                Append<UInt32>(meta, word, swap);
            Append<SInt32>(meta, external.type, swap);
        }
        AppendString(meta, external.pathName);
    }
    if (guidAndType)
        AppendString(meta, m_Trailing);

    file.insert(file.end(), meta.begin(), meta.end());
    // These numbers are big-endian in both kinds of file, so they can be read before the byte
    // order is known. The metadata comes last and starts at the file size less its own size: 100
    // and 30 put it at 70.
    PutBigEndian(file, 0, (UInt32)meta.size());
    PutBigEndian(file, 4, (UInt32)file.size());
    PutBigEndian(file, 8, (UInt32)m_Version);
    return file;
}

bool AssetFileWriter::WriteFile(const std::string& diskPath)
{
    std::vector<UInt8> bytes = Build();
    FILE* out = std::fopen(diskPath.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands on the left so that it runs even after a short write. Its result counts
    // because buffered bytes may reach the disk only then.
    ok = std::fclose(out) == 0 && ok;
    return ok;
}
