#pragma once
// Writes asset files for tests, benchmarks and the sample "Data" folder; the engine itself only
// reads them. Everything about an object comes from its class's Transfer: the stored type tree
// from the tree-building kind, the data from the streamed writer.
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

// Builds one asset file: the big-endian header, the objects' data and the metadata block with
// the type trees, object table and external references, in either byte order.
class AssetFileWriter
{
public:
    // The file is written as if it lived at pathName: references between its objects and to
    // other files are translated through the persistent manager relative to that path.
    explicit AssetFileWriter(const std::string& pathName, SInt32 version = SerializedFile::kCurrentFormatVersion,
        bool bigEndian = false);

    // Declares the next external reference (file index 1, 2, ...). References to further files
    // are appended as the objects are written.
    int AddExternal(const FileIdentifier& identifier);
    // A live object under the given file ID (0: the next free one). storedClassID, when not -1,
    // is the class ID written into the record instead of the object's own, so that data of one
    // class can be stored for another (as an older layout of it).
    void AddObject(Object& object, SInt32 fileID = 0, int storedClassID = -1);
    // A record with data and a type ID of the caller's choice, for damaged and hand-made files.
    void AddRawObject(SInt32 fileID, SInt16 classID, SInt32 typeID, const std::vector<UInt8>& data, bool destroyed = false);
    // Stores a type record; replaces the one an added object would have produced.
    void SetType(SInt32 typeID, const TypeTree& tree);
    // The string that ends the metadata of versions 5 and 6.
    void SetTrailingString(const std::string& text) { m_Trailing = text; }

    // The whole file. While the objects are written, the path is open in the persistent manager
    // as a file in memory; it is closed afterwards. Every live object added becomes persistent
    // at the path under its file ID.
    std::vector<UInt8> Build();
    // Builds and writes to disk; false when the file cannot be written.
    bool WriteFile(const std::string& diskPath);

    // The file IDs the live objects received, in the order they were added (valid after Build).
    const std::vector<SInt32>& GetObjectFileIDs() const { return m_ObjectFileIDs; }
    const std::vector<FileIdentifier>& GetExternals() const { return m_Externals; }

private:
    struct Record
    {
        SInt32 fileID;
        SInt32 typeID;
        SInt16 classID;
        UInt16 destroyed;
        std::vector<UInt8> data;
    };
    struct TypeRecord
    {
        SInt32 typeID;
        TypeTree tree;
    };
    struct LiveObject
    {
        Object* object;
        SInt32 fileID;
        int storedClassID;
    };

    std::vector<UInt8> BuildImage(const std::vector<TypeRecord>& types, const std::vector<Record>& records,
        const std::vector<FileIdentifier>& externals) const;
    void WriteLiveObjects(std::vector<Record>& records, std::vector<TypeRecord>& types);
    TypeRecord* FindType(std::vector<TypeRecord>& types, SInt32 typeID);

    std::string m_PathName;
    SInt32 m_Version;
    bool m_BigEndian;
    std::string m_Trailing;
    std::vector<FileIdentifier> m_Externals;
    std::vector<LiveObject> m_LiveObjects;
    std::vector<Record> m_RawRecords;
    std::vector<TypeRecord> m_Types;
    std::vector<SInt32> m_ObjectFileIDs;
};

// Turns a little-endian stream, written at `start` of bytes under the given tree, into the
// big-endian stream of the same values. False when the data does not fit the tree. With the
// object the stream was written from, byte arrays its class keeps wider values in (pixels,
// indices) are swapped by their class's rule (Tools/AssetWriter/ByteArraySwappers).
bool SwapStreamToBigEndian(const TypeTree& tree, std::vector<UInt8>& bytes, size_t start = 0, Object* object = nullptr);
