#pragma once
// An asset file's bytes, opened as the player's reader opens them, with the places of its object
// records and of its objects' stored fields: a test damages one stored value of a file the data
// builder wrote and writes the file back.
#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

#include <cstring>

class StoredFileEditor
{
public:
    StoredFileEditor() = default;
    explicit StoredFileEditor(std::vector<UInt8> bytes) { Open(std::move(bytes)); }

    // False when the bytes are no asset file the reader takes.
    bool Open(std::vector<UInt8> bytes);
    bool ReadFile(const std::string& path);
    bool WriteFile(const std::string& path) const;
    bool IsOpen() const { return m_Open; }
    const std::vector<UInt8>& GetBytes() const { return m_Bytes; }

    // The file IDs of the records of the class, ascending.
    std::vector<SInt32> FileIDsOfClass(int classID) const;
    // The stored class ID of the record, -1 when there is none.
    int ClassIDOf(SInt32 fileID) const;
    // The game object stored under the name, and its component of the class by its stored list: 0
    // when there is none.
    SInt32 FindGameObject(const std::string& name) const;
    SInt32 FindComponent(SInt32 gameObjectFileID, int classID) const;
    SInt32 FindComponent(const std::string& gameObjectName, int classID) const
    {
        return FindComponent(FindGameObject(gameObjectName), classID);
    }

    // Where the stored field of the object starts: a path of field names joined by '.', an
    // element of an array as "name[i]" ("m_Component[1].second.m_PathID"). -1 when the object or
    // the field is not there.
    SInt64 FieldPosition(SInt32 fileID, const std::string& path) const;
    // Where the object's record in the object table starts (its file ID, then where its data
    // lies, its type and class); -1 when it has none.
    SInt64 RecordPosition(SInt32 fileID) const;

    // A value at a position, in the file's byte order for its objects' data and its metadata.
    template <class T>
    T Read(SInt64 position) const
    {
        T value = T();
        if (position >= 0 && position + (SInt64)sizeof(T) <= (SInt64)m_Bytes.size())
            std::memcpy(&value, m_Bytes.data() + position, sizeof(T));
        if (m_Swap)
            SwapEndianBytes(value);
        return value;
    }
    template <class T>
    bool Write(SInt64 position, T value)
    {
        if (position < 0 || position + (SInt64)sizeof(T) > (SInt64)m_Bytes.size())
            return false;
        if (m_Swap)
            SwapEndianBytes(value);
        std::memcpy(m_Bytes.data() + position, &value, sizeof(T));
        return true;
    }
    // Writes the value at the field's position; false when there is no such field.
    template <class T>
    bool WriteField(SInt32 fileID, const std::string& path, T value)
    {
        return Write(FieldPosition(fileID, path), value);
    }
    // A stored string (its length, then its bytes) at a position.
    std::string ReadString(SInt64 position) const;
    // Puts another text in place of the stored string at a position inside an object's data,
    // moving what follows: the object's size, the objects after it and the file's size follow.
    // The lengths must differ by a multiple of 4, so that what is aligned after it stays aligned;
    // false otherwise, or when the position is in no object's data.
    bool ReplaceString(SInt64 position, const std::string& text);

    // The path names of the file's external references, in their order (file index 1 first).
    const std::vector<std::string>& GetExternalNames() const { return m_ExternalNames; }
    // Puts another path name in place of the external reference's (0 for file index 1), the
    // metadata's and the file's sizes following; false when there is no such reference.
    bool ReplaceExternalName(size_t index, const std::string& name);

private:
    struct Record
    {
        SInt32 fileID;
        SInt64 position;
        SInt32 byteStart;
        SInt32 byteSize;
        SInt32 typeID;
        SInt16 classID;
    };
    const Record* FindRecord(SInt32 fileID) const;

    // Moves the bytes from the position on by the difference, inserting zeros or dropping bytes,
    // and writes the file's new size into its header.
    void Splice(SInt64 position, SInt64 removed, const std::string& inserted);

    std::vector<UInt8> m_Bytes;
    std::vector<Record> m_Records;
    std::vector<std::string> m_ExternalNames;
    std::vector<SInt64> m_ExternalPositions;
    std::map<SInt32, TypeTree> m_Types;
    bool m_Open = false;
    bool m_Swap = false;
    SInt32 m_Version = 0;
    SInt64 m_MetadataOffset = 0;
};
