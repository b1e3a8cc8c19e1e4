#pragma once
// The asset-file reader: the big-endian header, the metadata block with its type trees, object
// table and external references, and single objects read on request into new engine objects.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Serialize/TypeTree.h"

class ScopedObjectBeingRead;

// Options of Initialize and InitializeMemory.
enum
{
    // Before a header has been read, take the file as big-endian.
    kSerializedFileBigEndian = 1 << 9,
};

// Names another asset file from inside one; only the path serves to find it, the rest is
// carried unchanged.
struct FileIdentifier
{
    std::string pathName;
    SInt32 type = 0;
    UInt32 guid[4] = {0, 0, 0, 0};
    // The string that leads a version 6 reference.
    std::string extraName;
};

// One open asset file, read through a block cache over a file on disk or over memory.
class SerializedFile
{
public:
    struct ObjectInfo
    {
        SInt32 byteStart = 0;
        SInt32 byteSize = 0;
        SInt32 typeID = 0;
        SInt16 classID = 0;
        UInt16 isDestroyed = 0;
    };

    typedef std::map<SInt32, Type> TypeMap;
    typedef std::map<SInt32, ObjectInfo> ObjectMap;

    enum
    {
        kHeaderSize = 12,
        kObjectRecordSize = 20,
        kCurrentFormatVersion = 6,
    };

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file at the path through a cache of blockLimit blocks of blockSize bytes and
    // reads its header and metadata. The player only reads: forReading false is refused.
    bool Initialize(const std::string& pathName, int blockSize, int blockLimit, bool forReading, int options);
    // Reads a file held in memory; the memory stays the caller's and must outlive this file.
    bool InitializeMemory(const std::string& pathName, const void* data, int size, int options);
    bool FinalizeInit(int options);
    bool ReadHeader();

    // A new object of the record's class under the given instance ID, filled from the file;
    // null when there is no readable record. What its data holds that is wrong inside (a
    // reference to nothing, a number that is none) is named once it is read.
    Object* ReadObject(SInt32 fileID, int instanceID, ObjectCreationMode mode);

    bool IsAvailable(SInt32 fileID) const;
    // Only for file IDs that are available.
    int GetClassID(SInt32 fileID) const;
    SInt32 GetHighestID() const;
    // Appends the file IDs whose objects can be created, in ascending order.
    void GetAllFileIDs(std::vector<SInt32>& out) const;
    // Marks the record destroyed; false (and a destroyed record) when there was none.
    bool DestroyObject(SInt32 fileID);

    void AddExternalRef(const FileIdentifier& identifier);
    const std::vector<FileIdentifier>& GetExternalRefs() const { return m_Externals; }

    const std::string& GetPathName() const { return m_PathName; }
    // Why the last Initialize failed, as the end of a sentence about the file ("it is truncated:
    // ..."); empty after a success.
    const std::string& GetReadError() const { return m_ReadError; }
    SInt32 GetFormatVersion() const { return m_FormatVersion; }
    SInt32 GetMetadataOffset() const { return m_MetadataOffset; }
    bool IsFileBigEndian() const { return m_FileIsBigEndian; }
    const ObjectMap& GetObjects() const { return m_Objects; }
    const TypeMap& GetTypes() const { return m_Types; }

private:
    bool ReadMetadata(const UInt8* begin, const UInt8* end, bool swap);
    bool IsCurrentTreeEqual(SInt32 typeID, Type& type, Object& object);
    // Names a read that ran past the object's data or, check saying so, stopped short of it.
    void ReportMisread(ScopedObjectBeingRead& read, const ObjectInfo& info, int position, bool overrun, const char* check);

    std::string m_PathName;
    std::string m_ReadError;
    SInt32 m_FormatVersion;
    SInt32 m_MetadataOffset;
    TypeMap m_Types;
    ObjectMap m_Objects;
    bool m_FileIsBigEndian;
    std::vector<FileIdentifier> m_Externals;
    std::unique_ptr<CacheBase> m_Reader;
    // The class each type record's current tree was built from: an object of another class
    // under the same type ID is compared with a tree of its own.
    std::map<SInt32, int> m_CurrentTreeClassIDs;
};
