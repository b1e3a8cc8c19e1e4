/*
 * Indexes an asset file held in memory and edits single stored values in its bytes. Open reads the
 * big-endian header, then the metadata at the end of the file: type trees by type ID, the object
 * table and the external references. A lookup goes from a file ID to its record and on to the type
 * tree, which FieldPosition walks over the stored bytes to find where a field starts. Edits that
 * change a length patch the sizes and offsets, splice the bytes and run Open again, because the
 * splice moves positions the index holds.
 */
#include "Tests/Serialize/Support/StoredFileEditor.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/BoundedByteReader.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
// The header words are big-endian whatever byte order the metadata uses, so they are read here and
// not through Read, which follows m_Swap.
UInt32 BigEndianWord(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

// One step of a field path: a name, and the element of the array under it when one is asked for.
struct PathStep
{
    // An element of -1 means that the step names the field itself, not an entry of its array.
    std::string name;
    long element = -1;
};

// "m_Component[1].second" becomes {m_Component, 1} and {second, -1}. An empty path still gives one
// step, with an empty name.
std::vector<PathStep> SplitPath(const std::string& path)
{
    std::vector<PathStep> steps;
    size_t begin = 0;
    while (begin <= path.size())
    {
        size_t end = path.find('.', begin);
        // The last name has no dot behind it. Ending it at the path's size sets begin to size + 1,
        // which stops the loop.
        if (end == std::string::npos)
            end = path.size();
        PathStep step;
        step.name = path.substr(begin, end - begin);
        const size_t bracket = step.name.find('[');
        if (bracket != std::string::npos)
        {
            // strtol stops at the closing bracket by itself. The index has to be taken before the
            // erase below cuts the bracket off the name.
            step.element = std::strtol(step.name.c_str() + bracket + 1, nullptr, 10);
            step.name.erase(bracket);
        }
        steps.push_back(step);
        begin = end + 1;
    }
    return steps;
}

// The array node a field holds: the field itself, or its child "Array".
const TypeTree* ArrayNode(const TypeTree& field)
{
    // Null when the field is neither an array nor the direct parent of one; deeper levels are not
    // searched.
    if (field.m_IsArray)
        return &field;
    for (const TypeTree& child : field.m_Children)
    {
        if (child.m_IsArray)
            return &child;
    }
    return nullptr;
}
}

bool StoredFileEditor::Open(std::vector<UInt8> bytes)
{
    // The bytes come in by value, so the edits can pass m_Bytes itself: it is moved out into the
    // parameter before this line fills it again.
    m_Bytes = std::move(bytes);
    m_Records.clear();
    m_Types.clear();
    // Stays false on each early return below and turns true only after the last external reference
    // has been read.
    m_Open = false;
    if (m_Bytes.size() < SerializedFile::kHeaderSize)
        return false;
    const UInt32 metadataSize = BigEndianWord(m_Bytes.data());
    const UInt32 fileSize = BigEndianWord(m_Bytes.data() + 4);
    m_Version = (SInt32)BigEndianWord(m_Bytes.data() + 8);
    // The metadata is the tail of the file: with a file size of 1000 and a metadata size of 200 it
    // starts at 800. In signed 64 bits a metadata size above the file size gives a negative
    // offset, which the next check refuses, instead of wrapping.
    m_MetadataOffset = (SInt64)fileSize - (SInt64)metadataSize;
    if (fileSize != m_Bytes.size() || metadataSize == 0 || m_MetadataOffset < SerializedFile::kHeaderSize)
        return false;

    const UInt8* begin = m_Bytes.data() + m_MetadataOffset;
    // The first metadata byte gives the byte order of all that follows it, and of the objects'
    // data; the counts start one byte later.
    m_Swap = begin[0] != 0;
    BoundedByteReader in{begin + 1, m_Bytes.data() + m_Bytes.size(), m_Swap};
    SInt32 typeCount = 0;
    if (!in.ReadCount(typeCount, 1))
        return false;
    for (SInt32 i = 0; i < typeCount; ++i)
    {
        SInt32 typeID = 0;
        TypeTree tree;
        if (!in.Read(typeID) || !ReadTypeTree(tree, in.p, in.end, m_Version, m_Swap))
            return false;
        // A type ID that occurs twice keeps the later tree.
        m_Types[typeID] = tree;
    }
    SInt32 objectCount = 0;
    if (!in.ReadCount(objectCount, SerializedFile::kObjectRecordSize))
        return false;
    for (SInt32 i = 0; i < objectCount; ++i)
    {
        Record record;
        // Taken before the fields are read, so it marks the start of the record; ReplaceString
        // patches the record at fixed distances from here.
        record.position = in.p - m_Bytes.data();
        UInt16 destroyed = 0;
        in.Read(record.fileID);
        in.Read(record.byteStart);
        in.Read(record.byteSize);
        in.Read(record.typeID);
        in.Read(record.classID);
        // Not kept in the record, but it has to be read to bring the reader to the next one.
        in.Read(destroyed);
        m_Records.push_back(record);
    }
    m_ExternalNames.clear();
    m_ExternalPositions.clear();
    SInt32 externalCount = 0;
    if (!in.ReadCount(externalCount, 1))
        return false;
    for (SInt32 i = 0; i < externalCount; ++i)
    {
        std::string text;
        // Version 6 puts one more string in front, and versions from 5 on store four words and a
        // type before the path name. Both are stepped over to reach the name.
        if (m_Version >= 6 && !in.ReadString(text))
            return false;
        if (m_Version >= 5)
        {
            UInt32 word = 0;
            SInt32 type = 0;
            for (int w = 0; w < 4; ++w)
                in.Read(word);
            if (!in.Read(type))
                return false;
        }
        // Position of the name's first character, which is where ReplaceExternalName splices.
        m_ExternalPositions.push_back(in.p - m_Bytes.data());
        if (!in.ReadString(text))
            return false;
        m_ExternalNames.push_back(text);
    }
    m_Open = true;
    return true;
}

void StoredFileEditor::Splice(SInt64 position, SInt64 removed, const std::string& inserted)
{
    // Only the file size in the header is brought up to date here. Record offsets, object sizes
    // and the metadata size are the caller's task, and the index is stale until the next Open.
    m_Bytes.erase(m_Bytes.begin() + position, m_Bytes.begin() + position + removed);
    m_Bytes.insert(m_Bytes.begin() + position, inserted.begin(), inserted.end());
    const UInt32 size = UInt32(m_Bytes.size());
    const UInt8 word[4] = {UInt8(size >> 24), UInt8(size >> 16), UInt8(size >> 8), UInt8(size)};
    std::memcpy(m_Bytes.data() + 4, word, 4);
}

bool StoredFileEditor::ReplaceString(SInt64 position, const std::string& text)
{
    const Record* owner = nullptr;
    for (const Record& record : m_Records)
    {
        // The four length bytes must lie wholly inside the object; whether the text fits as well
        // is checked below, once the length is known.
        if (position >= record.byteStart && position + 4 <= (SInt64)record.byteStart + record.byteSize)
            owner = &record;
    }
    const SInt32 length = Read<SInt32>(position);
    if (owner == nullptr || length < 0 || position + 4 + length > (SInt64)owner->byteStart + owner->byteSize)
        return false;
    // Replacing "cat" by "horses!" gives 7 - 3 = 4 and is accepted; replacing it by "dogs" gives 1
    // and is refused.
    const SInt64 delta = (SInt64)text.size() - length;
    if (delta % 4 != 0)
        return false;
    // The records lie in the metadata, after every object's data: they are written first.
    for (const Record& record : m_Records)
    {
        // The size lies 8 bytes into a record and the data offset 4 bytes in, behind the file ID.
        // With a delta of 4, an owner of 40 bytes becomes 44 and each object starting behind the
        // string moves up by 4.
        if (&record == owner)
            Write<SInt32>(record.position + 8, SInt32(record.byteSize + delta));
        else if (record.byteStart > position)
            Write<SInt32>(record.position + 4, SInt32(record.byteStart + delta));
    }
    Write<SInt32>(position, SInt32(text.size()));
    // The length word stays in place and only the text behind it is exchanged. The metadata keeps
    // its size, so its start moves along with the file size.
    Splice(position + 4, length, text);
    return Open(std::move(m_Bytes));
}

bool StoredFileEditor::ReplaceExternalName(size_t index, const std::string& name)
{
    if (index >= m_ExternalNames.size())
        return false;
    const SInt64 delta = (SInt64)name.size() - (SInt64)m_ExternalNames[index].size();
    // The metadata and the file grow by the same amount, so the metadata's start stays put: 1000 -
    // 200 and 1003 - 203 are both 800. The objects lie before it and keep their offsets, so the
    // name may have any length.
    const UInt32 metadataSize = UInt32(BigEndianWord(m_Bytes.data()) + delta);
    const UInt8 word[4] = {UInt8(metadataSize >> 24), UInt8(metadataSize >> 16), UInt8(metadataSize >> 8), UInt8(metadataSize)};
    std::memcpy(m_Bytes.data(), word, 4);
    Splice(m_ExternalPositions[index], (SInt64)m_ExternalNames[index].size(), name);
    return Open(std::move(m_Bytes));
}

bool StoredFileEditor::ReadFile(const std::string& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return false;
    // A file that can be read but is refused by Open gives false as well.
    return Open(std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

bool StoredFileEditor::WriteFile(const std::string& path) const
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(m_Bytes.data()), std::streamsize(m_Bytes.size()));
    return bool(out);
}

const StoredFileEditor::Record* StoredFileEditor::FindRecord(SInt32 fileID) const
{
    for (const Record& record : m_Records)
    {
        if (record.fileID == fileID)
            return &record;
    }
    return nullptr;
}

std::vector<SInt32> StoredFileEditor::FileIDsOfClass(int classID) const
{
    std::vector<SInt32> found;
    for (const Record& record : m_Records)
    {
        if (record.classID == classID)
            found.push_back(record.fileID);
    }
    return found;
}

int StoredFileEditor::ClassIDOf(SInt32 fileID) const
{
    const Record* record = FindRecord(fileID);
    return record != nullptr ? record->classID : -1;
}

SInt32 StoredFileEditor::FindGameObject(const std::string& name) const
{
    for (SInt32 fileID : FileIDsOfClass(ClassID(GameObject)))
    {
        // The first record in table order wins when several game objects share the name.
        if (ReadString(FieldPosition(fileID, "m_Name")) == name)
            return fileID;
    }
    return 0;
}

SInt32 StoredFileEditor::FindComponent(SInt32 gameObjectFileID, int classID) const
{
    const SInt64 list = FieldPosition(gameObjectFileID, "m_Component");
    if (list < 0)
        return 0;
    // An array field starts with its element count, so the position of the list is also the
    // position of the count.
    const SInt32 count = Read<SInt32>(list);
    for (SInt32 i = 0; i < count; ++i)
    {
        const std::string entry = "m_Component[" + std::to_string(i) + "]";
        if (Read<SInt32>(FieldPosition(gameObjectFileID, entry + ".first")) != classID)
            continue;
        // Only a reference with file index 0 yields a path ID that can be used as a file ID here;
        // an entry with another index is passed over and the search goes on.
        if (Read<SInt32>(FieldPosition(gameObjectFileID, entry + ".second.m_FileID")) == 0)
            return Read<SInt32>(FieldPosition(gameObjectFileID, entry + ".second.m_PathID"));
    }
    return 0;
}

SInt64 StoredFileEditor::FieldPosition(SInt32 fileID, const std::string& path) const
{
    const Record* record = FindRecord(fileID);
    if (record == nullptr)
        return -1;
    std::map<SInt32, TypeTree>::const_iterator type = m_Types.find(record->typeID);
    // The object's range must lie inside the file before the cache is set up over it.
    if (type == m_Types.end() || record->byteStart < 0 || (SInt64)record->byteStart + record->byteSize > (SInt64)m_Bytes.size())
        return -1;

    MemoryCacherRead memory(m_Bytes.data(), (int)m_Bytes.size());
    CacheWrap cache;
    cache.InitRead(memory, record->byteStart, record->byteSize);
    const SInt64 end = (SInt64)record->byteStart + record->byteSize;
    SInt64 position = record->byteStart;
    const TypeTree* node = &type->second;
    for (const PathStep& step : SplitPath(path))
    {
        const TypeTree* field = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            if (child.m_Name == step.name)
            {
                field = &child;
                break;
            }
            // Fields are stored one behind the other without offsets, so each sibling before the
            // wanted one is walked to move the position past its data.
            if (!Walk(child, cache, position, end, m_Swap))
                return -1;
        }
        if (field == nullptr)
            return -1;
        node = field;
        if (step.element < 0)
            continue;
        const TypeTree* array = ArrayNode(*field);
        if (array == nullptr || array->m_Children.empty())
            return -1;
        // Refuses an index at or past the stored count, which would otherwise walk into whatever
        // follows the array.
        if (Read<SInt32>(position) <= step.element)
            return -1;
        // Steps over the count. For element 2 the loop below then walks elements 0 and 1 and
        // leaves the position at the third.
        position += 4;
        // The array node's last child describes one element, and the same node serves for each of
        // them.
        node = &array->m_Children.back();
        for (long i = 0; i < step.element; ++i)
        {
            if (!Walk(*node, cache, position, end, m_Swap))
                return -1;
        }
    }
    return position;
}

SInt64 StoredFileEditor::RecordPosition(SInt32 fileID) const
{
    const Record* record = FindRecord(fileID);
    return record != nullptr ? record->position : -1;
}

std::string StoredFileEditor::ReadString(SInt64 position) const
{
    const SInt32 length = Read<SInt32>(position);
    // The sum is made in 64 bits, so a huge stored length cannot overflow and pass the check.
    if (position < 0 || length < 0 || position + 4 + length > (SInt64)m_Bytes.size())
        return std::string();
    return std::string(reinterpret_cast<const char*>(m_Bytes.data() + position + 4), size_t(length));
}
