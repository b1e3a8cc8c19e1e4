/*
 * Opens a serialized asset file from disk or memory and creates objects from its records. Both
 * ways in set up m_Reader and end in FinalizeInit, which runs ReadHeader and then ReadMetadata to
 * fill the type, object and external tables. ReadObject works from those tables: it finds the
 * record, produces the object and picks a streamed read when the stored layout equals the code's,
 * or a read matched against the stored type tree when it does not. The remaining methods query or
 * mark the object table, so they mean something only after a successful initialization.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/BoundedByteReader.h"

#include <cstring>

#include "Runtime/Serialize/FileCacher.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/TimedSections.h"
#include "Runtime/Utilities/Word.h"

namespace
{
typedef std::vector<UInt8, Allocator<UInt8, AllocId::SerializationTemp>> MetadataBuffer;

// The header's words are big-endian whatever byte order the rest of the file uses: bytes 00 00 01
// 02 give 258.
UInt32 BigEndianWord(const UInt8* bytes)
{
    // Each byte is widened to UInt32 first, because a byte of 0x80 or more shifted left by 24 as a
    // signed int would reach the sign bit.
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

// Tells whether external references carry a GUID and a type; the same versions also end the
// metadata with one extra string.
bool HasGUIDAndType(SInt32 version)
{
    return version == 5 || version == 6;
}

// "a BoxCollider", "an object of class 9999".
std::string DescribeStoredClass(int classID)
{
    // An unregistered ID has no class name to look up, so the number itself is given.
    if (!Object::IsClassRegistered(classID))
        return "an object of class " + std::to_string(classID);
    const std::string& name = Object::ClassIDToString(classID);
    return (std::string("AEIOU").find(name[0]) != std::string::npos ? "an " : "a ") + name;
}
}

SerializedFile::SerializedFile()
    : m_FormatVersion(kCurrentFormatVersion)
    , m_MetadataOffset(kHeaderSize)
    , m_FileIsBigEndian(false)
{
}

SerializedFile::~SerializedFile() {}

bool SerializedFile::Initialize(const std::string& pathName, int blockSize, int blockLimit, bool forReading, int options)
{
    ScopedTimedSection section(kSectionFileReading);
    m_PathName = pathName;
    if (!forReading)
    {
        ErrorString("Write serialize not supported");
        return FinalizeInit(options);
    }
    m_Reader.reset(new FileCacherRead(pathName, blockSize, blockLimit));
    return FinalizeInit(options);
}

bool SerializedFile::InitializeMemory(const std::string& pathName, const void* data, int size, int options)
{
    m_PathName = pathName;
    m_Reader.reset(new MemoryCacherRead(data, size));
    return FinalizeInit(options);
}

// Sets the state of a file with no header read yet, then lets ReadHeader replace it. The byte
// order from the options lasts only until ReadMetadata takes the file's own.
bool SerializedFile::FinalizeInit(int options)
{
    m_FormatVersion = kCurrentFormatVersion;
    m_FileIsBigEndian = (options & kSerializedFileBigEndian) != 0;
    m_MetadataOffset = kHeaderSize;
    // Without a reader there is no header to parse. The call succeeds, and ReadObject returns null
    // for every ID.
    if (!m_Reader)
        return true;
    return ReadHeader();
}

// Checks run from the cheapest fact to the most detailed: length, version, stated size, metadata
// bounds, then the metadata itself. A failure after the length is known leaves its reason in
// m_ReadError, worded to follow the file's name.
bool SerializedFile::ReadHeader()
{
    m_ReadError.clear();
    if (!m_Reader)
        return false;
    const SInt64 length = m_Reader->GetFileLength();
    if (length < kHeaderSize)
    {
        // A length the reader cannot hold comes back as -1.
        m_ReadError = length == 0 ? "it is empty"
            : length < 0          ? std::string("it is larger than an asset file can be (2 GiB)")
                                  : Format("it is truncated: %d bytes, shorter than a header", int(length));
        return false;
    }

    UInt8 header[kHeaderSize];
    ReadFileCache(*m_Reader, header, 0, kHeaderSize);
    const UInt32 metadataSize = BigEndianWord(header);
    const UInt32 fileSize = BigEndianWord(header + 4);
    const SInt32 version = (SInt32)BigEndianWord(header + 8);
    // The metadata block sits at the end of the file: 1000 bytes with 200 of metadata put it at
    // byte 800. Signed 64-bit arithmetic turns a block larger than the file into a negative offset
    // that the check below catches, where unsigned words would wrap.
    const SInt64 metadataOffset = (SInt64)fileSize - (SInt64)metadataSize;
    // These members take the header's values before the checks, so after a failure they describe
    // the rejected header.
    m_FormatVersion = version;
    m_MetadataOffset = (SInt32)metadataOffset;

    if (version < 0 || version == 1 || version > kCurrentFormatVersion)
    {
        m_ReadError = Format("its header is invalid: format version %d is not one this player reads", int(version));
        return false;
    }
    // A stated size equal to the real length is what makes the computed metadata offset usable, so
    // this comes before the block's bounds are judged.
    if ((SInt64)fileSize != length)
    {
        m_ReadError = Format("it is %s: %lld bytes where its header says %u", (SInt64)fileSize > length ? "truncated" : "longer than its header says",
            (long long)length, fileSize);
        return false;
    }
    // The endianness byte is the block's first: an empty block has none.
    if (metadataSize == 0xFFFFFFFFu || metadataSize == 0 || metadataOffset < 0 || metadataOffset > length)
    {
        m_ReadError = Format("its header is invalid: a metadata block of %u bytes does not fit", metadataSize);
        return false;
    }

    // The size was bounded by the file's length above, so a damaged header cannot ask for a larger
    // buffer, and the casts to int below keep their values.
    MetadataBuffer buffer(metadataSize);
    ReadFileCache(*m_Reader, buffer.data(), (int)metadataOffset, (int)metadataSize);
    // The block's first byte gives the byte order of the numbers that follow it, so it is looked
    // at before the parser is set up. ReadMetadata reads it again and rejects values above 1.
    const bool swap = buffer[0] != 0;
    if (!ReadMetadata(buffer.data(), buffer.data() + buffer.size(), swap))
    {
        m_ReadError = Format("its header is invalid: the metadata block at byte %lld is damaged", (long long)metadataOffset);
        return false;
    }
    return true;
}

// Parses the block strictly in stored order: byte order, type trees, object records, external
// references and, in some versions, a last string. Nothing is rolled back on failure, so a false
// result can leave the tables partly filled.
bool SerializedFile::ReadMetadata(const UInt8* begin, const UInt8* end, bool swap)
{
    BoundedByteReader in{begin, end, swap};
    UInt8 endianness = 0;
    in.Read(endianness);
    m_FileIsBigEndian = endianness != 0;
    if (endianness > 1)
        return false;

    // A type record is at least its ID and one node of two empty names and four numbers.
    SInt32 typeCount = 0;
    if (!in.ReadCount(typeCount, 4 + 2 + 4 * 4))
        return false;
    for (SInt32 i = 0; i < typeCount; ++i)
    {
        SInt32 typeID = 0;
        if (!in.Read(typeID))
            return false;
        // The unique_ptr frees the tree if parsing fails; after success, release hands it to the
        // type record.
        std::unique_ptr<TypeTree> tree(new TypeTree());
        if (!ReadTypeTree(*tree, in.p, in.end, m_FormatVersion, swap, EscapeForLog(m_PathName).c_str()))
            return false;
        m_Types[typeID].SetOldType(tree.release());
        // Forgets which class the code's tree for this type ID was built from, since the stored
        // record has just been set anew.
        m_CurrentTreeClassIDs.erase(typeID);
    }

    SInt32 objectCount = 0;
    // The field reads in the loop below go unchecked, unlike those for types and externals. They
    // depend on this call refusing a count whose records would not fit in the block.
    if (!in.ReadCount(objectCount, kObjectRecordSize))
        return false;
    // A later record of a file ID takes the place of an earlier one; each such loss is named once
    // the file is known to be readable.
    std::vector<std::pair<SInt32, ObjectInfo>> replaced;
    for (SInt32 i = 0; i < objectCount; ++i)
    {
        SInt32 fileID = 0;
        ObjectInfo info;
        in.Read(fileID);
        in.Read(info.byteStart);
        in.Read(info.byteSize);
        in.Read(info.typeID);
        in.Read(info.classID);
        in.Read(info.isDestroyed);
        std::pair<ObjectMap::iterator, bool> entry = m_Objects.insert(std::make_pair(fileID, info));
        if (!entry.second)
        {
            // The earlier record is saved before the next line overwrites it, because the report
            // further down needs its class.
            replaced.push_back(*entry.first);
            entry.first->second = info;
        }
    }

    const bool guidAndType = HasGUIDAndType(m_FormatVersion);
    // Smallest size of one external reference, with an empty string taking one byte: 22 bytes in
    // version 6, 21 in version 5 and 1 in the others. The 20 covers the GUID and the type.
    const std::ptrdiff_t externalSize = (m_FormatVersion == 6 ? 1 : 0) + (guidAndType ? 20 : 0) + 1;
    SInt32 externalCount = 0;
    if (!in.ReadCount(externalCount, externalSize))
        return false;
    m_Externals.resize(externalCount);
    for (FileIdentifier& external : m_Externals)
    {
        if (m_FormatVersion == 6 && !in.ReadString(external.extraName))
            return false;
        if (guidAndType)
        {
            for (UInt32& word : external.guid)
            {
                if (!in.Read(word))
                    return false;
            }
            if (!in.Read(external.type))
                return false;
        }
        if (!in.ReadString(external.pathName))
            return false;
    }

    // Read only to require its presence; the text is dropped.
    std::string trailing;
    if (guidAndType && !in.ReadString(trailing))
        return false;
    for (const std::pair<SInt32, ObjectInfo>& lost : replaced)
    {
        const ObjectInfo& kept = m_Objects[lost.first];
        ErrorString("The object table of '" + EscapeForLog(m_PathName) + "' lists file ID " + std::to_string(lost.first) + " twice, for "
            + DescribeStoredClass(lost.second.classID) + " and then for " + DescribeStoredClass(kept.classID) + ": the first is never read, and "
            + "every reference to file ID " + std::to_string(lost.first) + " reaches the second");
    }
    // Only the running player marks a record destroyed; a file that stores one is damaged.
    for (const std::pair<const SInt32, ObjectInfo>& record : m_Objects)
    {
        if (record.second.isDestroyed == 0)
            continue;
        // Cutting at the first space swaps the article for "the": "a BoxCollider" becomes "
        // BoxCollider", and "an object of class 9999" becomes " object of class 9999".
        const std::string described = DescribeStoredClass(record.second.classID);
        ErrorString("The object table of '" + EscapeForLog(m_PathName) + "' marks the" + described.substr(described.find(' ')) + " with file ID "
            + std::to_string(record.first) + " as destroyed: the player never reads it, and every reference to it reads as missing");
    }
    return true;
}

// Decides whether the object can be read as a plain stream. The code's tree is generated from the
// first object read with a type ID and kept in the type record, so later objects of the same class
// reuse the comparison.
bool SerializedFile::IsCurrentTreeEqual(SInt32 typeID, Type& type, Object& object)
{
    const int classID = object.GetClassID();
    // Such an object never supplies the kept tree, which would then stand for other objects whose
    // layout may differ.
    if (object.GetNeedsPerObjectTypeTree())
        return type.GetEqual();
    if (type.GetNewType() == nullptr)
    {
        TypeTree* tree = new TypeTree();
        GenerateTypeTree(object, *tree, kBuildingCodeTypeTree);
        type.SetNewType(tree);
        m_CurrentTreeClassIDs[typeID] = classID;
        return type.GetEqual();
    }
    // If class 10 built the tree and an object of class 11 arrives with the same type ID, the kept
    // result says nothing about class 11.
    std::map<SInt32, int>::const_iterator built = m_CurrentTreeClassIDs.find(typeID);
    if (built == m_CurrentTreeClassIDs.end() || built->second == classID)
        return type.GetEqual();
    // Another class shares the type ID: compare against its own tree, once.
    TypeTree own;
    // This tree lives for this call only; the kept one stays that of the first class.
    GenerateTypeTree(object, own, kBuildingCodeTypeTree);
    return IsStreamedBinaryCompatbile(*type.GetOldType(), own);
}

// Returns null for an ID that is unknown, destroyed or without a reader, and logs nothing then;
// the other failures are logged. An object whose data misreads is still returned, after a report.
Object* SerializedFile::ReadObject(SInt32 fileID, int instanceID, ObjectCreationMode mode)
{
    ScopedTimedSection section(kSectionFileReading);
    ObjectMap::const_iterator found = m_Objects.find(fileID);
    if (found == m_Objects.end() || found->second.isDestroyed != 0 || !m_Reader)
        return nullptr;
    const ObjectInfo info = found->second;

    // The type record and the byte range are checked before Object::Produce, so these failures
    // leave no half-made object behind.
    TypeMap::iterator typeRecord = m_Types.find(info.typeID);
    if (typeRecord == m_Types.end() || typeRecord->second.GetOldType() == nullptr)
    {
        ErrorString("The object with file ID " + std::to_string(fileID) + " in '" + EscapeForLog(m_PathName)
            + "' names the type ID " + std::to_string(info.typeID) + ", which the file does not describe");
        return nullptr;
    }
    // The sum is taken in 64 bits: a start of 2147483000 with a size of 1000 would overflow a
    // 32-bit int and could pass as a small number.
    if (info.byteStart < 0 || info.byteSize < 0 || (SInt64)info.byteStart + info.byteSize > m_Reader->GetFileLength())
    {
        ErrorString("The data of the object with file ID " + std::to_string(fileID) + " in '" + EscapeForLog(m_PathName)
            + "' lies outside the file (byte " + std::to_string(info.byteStart) + ", size " + std::to_string(info.byteSize) + ")");
        return nullptr;
    }

    Object* object = Object::Produce(info.classID, instanceID, mode);
    if (object == nullptr)
    {
        ErrorString("Could not produce class with ID " + std::to_string(info.classID) + " for the object with file ID " + std::to_string(fileID)
            + " in '" + EscapeForLog(m_PathName) + "': this player has no such class, and the object reads as missing");
        return nullptr;
    }

    Type& type = typeRecord->second;
    ScopedObjectBeingRead beingRead(*object, m_PathName, fileID);
    int flags = kFileRelativeReferences;
    // Big-endian data counts as the opposite order, so this code expects to run on a little-endian
    // machine.
    if (m_FileIsBigEndian)
        flags |= kSwapEndianess;
    if (mode == kCreateObjectFromNonMainThread)
        flags |= kCreatedOffMainThread;

    // The cache never reads past the record: a read that wanted more stops at its end with the
    // cache's error set, and is an overrun even where the position came out right.
    if (IsCurrentTreeEqual(info.typeID, type, *object))
    {
        int position;
        bool overrun;
        if (m_FileIsBigEndian)
        {
            StreamedBinaryRead<true> reader;
            reader.Init(flags).InitRead(*m_Reader, info.byteStart, info.byteSize);
            object->VirtualRedirectTransfer(reader);
            position = reader.GetCache().End();
            overrun = reader.GetCache().HasError();
        }
        else
        {
            StreamedBinaryRead<false> reader;
            reader.Init(flags).InitRead(*m_Reader, info.byteStart, info.byteSize);
            object->VirtualRedirectTransfer(reader);
            position = reader.GetCache().End();
            overrun = reader.GetCache().HasError();
        }
        // The streamed read must end exactly at the record's end. With a start of 100 and a size
        // of 40, position 140 is right, while 136 means that the code and the data disagree.
        if (position - info.byteStart != info.byteSize || overrun)
            ReportMisread(beingRead, info, position, overrun, "position - info.byteStart != info.byteSize");
    }
    else
    {
        SafeBinaryRead reader;
        reader.Init(*type.GetOldType(), info.byteStart, info.byteSize, flags).InitRead(*m_Reader, info.byteStart, info.byteSize);
        // Fields missing from the stored layout are not filled by this read, so defaults must be
        // in place before it starts.
        object->Reset();
        object->VirtualRedirectTransfer(reader);
        int position = reader.GetCache().End();
        const bool overrun = reader.GetCache().HasError();
        // Ending early is no error here, since the file may hold fields that the code no longer
        // visits; only going past the end is reported.
        if (position - info.byteStart > info.byteSize || overrun)
            ReportMisread(beingRead, info, position, overrun, "position - info.byteStart > info.byteSize");
    }
    beingRead.ReportFaults();
    return object;
}

// Reports a record whose read ended in the wrong place and decides what becomes of the values. The
// check argument is the text of the failed condition, quoted in the message.
void SerializedFile::ReportMisread(ScopedObjectBeingRead& read, const ObjectInfo& info, int position, bool overrun, const char* check)
{
    const std::string size = std::to_string(info.byteSize) + (info.byteSize == 1 ? " byte" : " bytes");
    // Overrun is tested first because the position alone can look right, which would read as 0
    // bytes short. Otherwise 36 bytes read of 40 gives "ends 4 bytes short of its 40 bytes".
    const std::string where = overrun || position - info.byteStart > info.byteSize
        ? "runs past the end of its " + size
        : "ends " + std::to_string(info.byteSize - (position - info.byteStart)) + " bytes short of its " + size;
    // A manager's fields are read together as one set of settings: once its data and its layout
    // disagree, none of them can be trusted, and its defaults run the game where they cannot.
    Object& object = read.object;
    std::string instead = "what was read is kept";
    if (object.IsDerivedFrom(ClassID(GameManager)))
    {
        // This discards everything read, including fields that came before the mismatch.
        object.Reset();
        instead = "the player uses the " + object.GetClassName() + "'s defaults instead";
    }
    ErrorStringObject("The data of " + DescribeObjectBeingRead(read) + " " + where + " (" + check + "): " + instead, &object);
}

// True means only that a live record exists; ReadObject can still fail on its type, range or
// class.
bool SerializedFile::IsAvailable(SInt32 fileID) const
{
    ObjectMap::const_iterator found = m_Objects.find(fileID);
    return found != m_Objects.end() && found->second.isDestroyed == 0;
}

// Unlike IsAvailable, this also answers for records marked destroyed; -1 stands for an unknown ID.
int SerializedFile::GetClassID(SInt32 fileID) const
{
    ObjectMap::const_iterator found = m_Objects.find(fileID);
    return found != m_Objects.end() ? found->second.classID : -1;
}

SInt32 SerializedFile::GetHighestID() const
{
    // The map is ordered by file ID, so its last key is the highest. Destroyed records count too,
    // and an empty table gives 0.
    return m_Objects.empty() ? 0 : m_Objects.rbegin()->first;
}

// Appends to the list without clearing it, in ascending order of file ID, and leaves out records
// whose class this player cannot create.
void SerializedFile::GetAllFileIDs(std::vector<SInt32>& out) const
{
    for (ObjectMap::const_iterator i = m_Objects.begin(); i != m_Objects.end(); ++i)
    {
        if (i->second.isDestroyed != 0)
            continue;
        // An abstract class's factory yields nothing: such a record cannot be created either.
        const Object::RTTI* rtti = Object::ClassIDToRTTI(i->second.classID);
        if (rtti != nullptr && rtti->factory != nullptr && !rtti->isAbstract)
            out.push_back(i->first);
    }
}

// Marks the record and keeps it in the table, so the ID stays taken and the object can no longer
// be read. An object already created is not touched.
bool SerializedFile::DestroyObject(SInt32 fileID)
{
    ObjectMap::iterator found = m_Objects.find(fileID);
    if (found == m_Objects.end())
    {
        // An unknown ID gets a record of its own that is destroyed from the start, so GetHighestID
        // counts it from now on even though the result is false.
        m_Objects[fileID].isDestroyed = 1;
        return false;
    }
    found->second.isDestroyed = 1;
    return true;
}

void SerializedFile::AddExternalRef(const FileIdentifier& identifier)
{
    // Added at the end, so the positions of the references already listed do not change.
    m_Externals.push_back(identifier);
}
