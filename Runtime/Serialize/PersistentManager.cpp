/*
 * Ties instance IDs to objects stored in asset files, opens those files on demand and loads
 * objects from them. A path becomes a path ID, which indexes the stream table and the two tables
 * of file indexes; the remapper links a path ID and file ID to an instance ID. To load an object,
 * the manager looks up that pair, opens the file, pushes its path ID on the active stack so that
 * file-relative references translate against it, reads, pops and awakes. The free functions at the
 * end forward to the one global manager.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <climits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeConversion.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Time.h"
#include "Runtime/Utilities/TimedSections.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Set by the constructor and cleared by the destructor; it does not own the manager.
PersistentManager* gPersistentManager = nullptr;

const int kFileBlockSize = 16384;
}

// Remapper

int Remapper::GetPathID(int instanceID) const
{
    InstanceIDToSerializedObjectMap::const_iterator found = m_InstanceIDToSerializedObject.find(instanceID);
    return found != m_InstanceIDToSerializedObject.end() ? found->second.pathID : -1;
}

// Leaves out untouched when the ID is not mapped, so callers must check the result.
bool Remapper::InstanceIDToSerializedObject(int instanceID, PathIDAndFileID& out) const
{
    InstanceIDToSerializedObjectMap::const_iterator found = m_InstanceIDToSerializedObject.find(instanceID);
    if (found == m_InstanceIDToSerializedObject.end())
        return false;
    out = found->second;
    return true;
}

// Neither opens the file nor checks that the object exists. The counter only rises, so an ID freed
// by Remove is not handed out again here.
int Remapper::GetOrGenerateMemoryID(int pathID, int fileID)
{
    const PathIDAndFileID key = {pathID, fileID};
    SerializedObjectToInstanceIDMap::const_iterator found = m_SerializedObjectToInstanceID.find(key);
    if (found != m_SerializedObjectToInstanceID.end())
        return found->second;
    // Past the last positive even number the IDs would run into the run-time objects' range.
    if (m_HighestInstanceID > INT_MAX - 2)
        return 0;
    // The counter starts at 0, so the first object gets 2 and the next 4. From 2147483644 it still
    // reaches 2147483646, the largest even int; after that every new object gets 0.
    m_HighestInstanceID += 2;
    m_SerializedObjectToInstanceID.insert(std::make_pair(key, m_HighestInstanceID));
    m_InstanceIDToSerializedObject.insert(std::make_pair(m_HighestInstanceID, key));
    return m_HighestInstanceID;
}

// Keeps the two maps one to one by dropping both old partners first: the ID's former object and
// the object's former ID. With 2 mapped to (0, 5) and 4 to (0, 7), mapping 2 to (0, 7) leaves that
// single pair, and 4 is unmapped. Without the erasing, insert would keep the old entries, since it
// does not overwrite.
void Remapper::SetupRemapping(int instanceID, int pathID, int fileID)
{
    Remove(instanceID);
    const PathIDAndFileID key = {pathID, fileID};
    SerializedObjectToInstanceIDMap::iterator taken = m_SerializedObjectToInstanceID.find(key);
    if (taken != m_SerializedObjectToInstanceID.end())
    {
        m_InstanceIDToSerializedObject.erase(taken->second);
        m_SerializedObjectToInstanceID.erase(taken);
    }
    m_SerializedObjectToInstanceID.insert(std::make_pair(key, instanceID));
    m_InstanceIDToSerializedObject.insert(std::make_pair(instanceID, key));
}

void Remapper::Remove(int instanceID)
{
    InstanceIDToSerializedObjectMap::iterator found = m_InstanceIDToSerializedObject.find(instanceID);
    if (found == m_InstanceIDToSerializedObject.end())
        return;
    // This line must come first: its key lives in the entry that the next line destroys.
    m_SerializedObjectToInstanceID.erase(found->second);
    m_InstanceIDToSerializedObject.erase(found);
}

void Remapper::GetAllMappedObjectsAtPath(int pathID, std::set<SInt32>& out) const
{
    // INT_MIN is the lowest possible file ID, so lower_bound lands on the path's first entry, and
    // the walk ends at the first entry of another path.
    const PathIDAndFileID first = {pathID, INT_MIN};
    for (SerializedObjectToInstanceIDMap::const_iterator i = m_SerializedObjectToInstanceID.lower_bound(first);
         i != m_SerializedObjectToInstanceID.end() && i->first.pathID == pathID; ++i)
        out.insert(i->second);
}

void Remapper::GetAllLoadedObjectsAtPath(int pathID, std::set<SInt32>& out) const
{
    const PathIDAndFileID first = {pathID, INT_MIN};
    for (SerializedObjectToInstanceIDMap::const_iterator i = m_SerializedObjectToInstanceID.lower_bound(first);
         i != m_SerializedObjectToInstanceID.end() && i->first.pathID == pathID; ++i)
    {
        if (Object::IDToPointer(i->second) != nullptr)
            out.insert(i->second);
    }
}

// PersistentManager

PersistentManager::PersistentManager(int options, int cacheBlockCount)
    : m_CacheBlockCount(cacheBlockCount)
    , m_Options(options)
{
    gPersistentManager = this;
    // The registries are process-wide; registering twice would only repeat the aliases.
    static bool s_ConvertersRegistered = false;
    if (!s_ConvertersRegistered)
    {
        s_ConvertersRegistered = true;
        InitializeStdConverters();
    }
}

PersistentManager::~PersistentManager()
{
    for (size_t i = 0; i < m_Streams.size(); ++i)
        DestroyStream((int)i);
    // A manager created later may have taken the global place; it keeps it.
    if (gPersistentManager == this)
        gPersistentManager = nullptr;
}

// Grows the three deques together, so that one path ID is a valid index into each. A derived class
// has to call this once for each path ID it hands out.
void PersistentManager::AddStream()
{
    m_Streams.push_back(StreamNameSpace());
    m_GlobalToLocalNameSpace.emplace_back();
    m_LocalToGlobalNameSpace.emplace_back();
}

void PersistentManager::SetPathRemap(const std::string& from, const std::string& to)
{
    m_RemapFrom = from;
    m_RemapTo = to;
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path) const
{
    // Only a match of the whole path, ignoring case, is redirected, and an empty source turns the
    // remap off. There is one such pair; setting another replaces it.
    if (!m_RemapFrom.empty() && stricmp(path.c_str(), m_RemapFrom.c_str()) == 0)
        return m_RemapTo;
    return PathToAbsolutePath(path);
}

// Only looks: unlike GetStreamNameSpace it does not open a file that is closed.
SerializedFile* PersistentManager::GetOpenFile(int pathID)
{
    return IsValidPathID(pathID) ? m_Streams[pathID].stream : nullptr;
}

// Takes ownership of the file. The old stream has to go first, because destroying it clears the
// tables that PostLoad then fills.
void PersistentManager::InstallStream(int pathID, SerializedFile* file)
{
    DestroyStream(pathID);
    m_Streams[pathID].stream = file;
    PostLoad(pathID);
}

// Clears the stream and its index tables only. The highest ID, the name space and the remapper's
// entries stay, so instance IDs into this path remain mapped while the file is closed.
void PersistentManager::DestroyStream(int pathID)
{
    delete m_Streams[pathID].stream;
    m_Streams[pathID].stream = nullptr;
    m_GlobalToLocalNameSpace[pathID].clear();
    m_LocalToGlobalNameSpace[pathID].clear();
}

// Fills the tables between the file's own indexes and path IDs. Index 0 is the file itself and
// external reference i gets index i + 1, so the first one listed is file index 1.
void PersistentManager::PostLoad(int pathID)
{
    SerializedFile* file = m_Streams[pathID].stream;
    // The maximum keeps IDs assigned before the file was opened from being handed out a second
    // time.
    m_Streams[pathID].highestID = std::max(m_Streams[pathID].highestID, file->GetHighestID());
    const std::vector<FileIdentifier>& externals = file->GetExternalRefs();
    const std::string folder = DeleteLastPathNameComponent(PathToAbsolutePath(file->GetPathName()));
    for (size_t i = 0; i < externals.size(); ++i)
    {
        // Files name their neighbours in the Data folder, the current one, or by their path in
        // their own folder: a name that would reach elsewhere on the machine is not followed. Its
        // references go to the empty path, which is never opened, so that they read as missing,
        // as those into a file that is not there do.
        const std::string outside = DescribeNameLeavingFolder(externals[i].pathName, folder);
        // -1 means not resolved yet. Three choices follow in turn: the empty path for a refused
        // name, the name space's path, then the plain path.
        int global = -1;
        if (!outside.empty())
        {
            ErrorString("The asset file '" + EscapeForLog(file->GetPathName()) + "' names '" + EscapeForLog(externals[i].pathName)
                + "' as the file of its external reference " + std::to_string(i + 1) + ", which " + outside
                + ": the player opens only files inside its Data folder, so its objects' references into that file read as missing");
            global = InsertPathName(std::string(), true);
        }
        // Registering a path may add entries: index the tables afresh each time.
        const std::string nameSpace = m_Streams[pathID].nameSpace;
        // Looked up without registering, so a sibling counts only when it is already known. With
        // the prefix "x/" a reference to "b" tries "x/b" first and falls back to "b".
        if (global == -1 && !nameSpace.empty())
            global = InsertPathName(nameSpace + externals[i].pathName, false);
        if (global == -1)
            global = InsertFileIdentifier(externals[i], true);
        // When two references resolve to one path, the later index wins in this table, while the
        // other table keeps both. All refused names meet this way on the empty path.
        m_GlobalToLocalNameSpace[pathID][global] = (int)i + 1;
        m_LocalToGlobalNameSpace[pathID][(int)i + 1] = global;
    }
    // Written after the loop, so that a file listing itself as an external reference still has
    // index 0 for its own path.
    m_GlobalToLocalNameSpace[pathID][pathID] = 0;
    m_LocalToGlobalNameSpace[pathID][0] = pathID;
}

// Null is returned only for an invalid path ID. A file that cannot be opened still yields its
// entry, with a null stream, so callers have to check both.
StreamNameSpace* PersistentManager::GetStreamNameSpace(int pathID)
{
    if (!IsValidPathID(pathID))
        return nullptr;
    if (m_Streams[pathID].stream == nullptr)
    {
        std::string name = PathIDToPathName(pathID);
        // The empty path, where PostLoad sends refused references, ends here without touching the
        // disk.
        if (name.empty())
            return &m_Streams[pathID];
        std::string absolute = RemapToAbsolutePath(name);
        // Each file that is there but cannot be read is reported once; the lookups that follow
        // stay quiet. A missing file is no error here: paths are looked up to see what exists.
        if (!IsFileCreated(absolute))
        {
            bool missing = false;
            const std::string unreadable = DescribeUnreadableFile(absolute, &missing);
            if (!missing && !m_Streams[pathID].failureReported)
                ErrorString("The asset file '" + EscapeForLog(absolute) + "' " + unreadable);
            // A missing file clears the flag, so that a file which turns up later and cannot be
            // read is still reported.
            m_Streams[pathID].failureReported = !missing;
            return &m_Streams[pathID];
        }
        const FileStamp stamp = GetFileStamp(absolute);
        // The same stamp means the same content that failed before, so the header is not read
        // again.
        if (m_Streams[pathID].failureReported && stamp == m_Streams[pathID].failedStamp)
            return &m_Streams[pathID];
        SerializedFile* file = new SerializedFile();
        if (!file->Initialize(absolute, kFileBlockSize, m_CacheBlockCount, true, 0))
        {
            if (!m_Streams[pathID].failureReported)
            {
                const std::string unreadable = DescribeUnreadableFile(absolute);
                ErrorString("The asset file '" + EscapeForLog(absolute) + "' " + (unreadable.empty() ? "cannot be read: " + file->GetReadError() : unreadable));
            }
            m_Streams[pathID].failureReported = true;
            // Recording the stamp stops further attempts until the file changes.
            m_Streams[pathID].failedStamp = stamp;
            // The file was not installed, so it still belongs to this function.
            delete file;
            return &m_Streams[pathID];
        }
        InstallStream(pathID, file);
    }
    return &m_Streams[pathID];
}

SerializedFile* PersistentManager::GetSerializedFileInternal(const std::string& path)
{
    StreamNameSpace* ns = GetStreamNameSpace(InsertPathName(path, true));
    return ns != nullptr ? ns->stream : nullptr;
}

bool PersistentManager::LoadMemoryStream(const std::string& path, const void* data, int size, const std::string& nameSpace)
{
    int pathID = InsertPathName(path, true);
    if (!IsValidPathID(pathID))
        return false;
    // The new file is read before anything about the path changes: on failure, a stream that was
    // open there stays open.
    SerializedFile* file = new SerializedFile();
    if (!file->InitializeMemory(path, data, size, 0))
    {
        delete file;
        return false;
    }
    // Has to be set before InstallStream, whose PostLoad reads it to resolve the references.
    m_Streams[pathID].nameSpace = nameSpace;
    // The old file goes; objects already loaded from it stay live and keep their IDs.
    InstallStream(pathID, file);
    return true;
}

void PersistentManager::UnloadStream(const std::string& path)
{
    // Looked up without registering: an unknown path gives -1, which the check below rejects.
    int pathID = InsertPathName(path, false);
    if (IsValidPathID(pathID))
        DestroyStream(pathID);
}

void PersistentManager::GetAllFileIDs(const std::string& path, std::vector<SInt32>& out)
{
    out.clear();
    if (SerializedFile* file = GetSerializedFileInternal(path))
        file->GetAllFileIDs(out);
}

int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, int fileID)
{
    return m_Remapper.GetOrGenerateMemoryID(InsertPathName(path, true), fileID);
}

std::string PersistentManager::GetPathName(int instanceID)
{
    int pathID = m_Remapper.GetPathID(instanceID);
    return pathID == -1 ? std::string() : PathIDToPathName(pathID);
}

// Answers from the file's records without loading the object, though it may open the file. The
// result is -1 for an unmapped ID, a file that does not open or a record that is not available.
int PersistentManager::GetSerializedClassID(int instanceID)
{
    Remapper::PathIDAndFileID stored;
    if (!m_Remapper.InstanceIDToSerializedObject(instanceID, stored))
        return -1;
    StreamNameSpace* ns = GetStreamNameSpace(stored.pathID);
    if (ns == nullptr || ns->stream == nullptr || !ns->stream->IsAvailable(stored.fileID))
        return -1;
    return ns->stream->GetClassID(stored.fileID);
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    int classID = GetSerializedClassID(instanceID);
    if (classID == -1)
        return false;
    // A stored class ID is not enough: an unregistered or abstract class, or one without a
    // factory, cannot be created.
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    return rtti != nullptr && !rtti->isAbstract && rtti->factory != nullptr;
}

// Joins two groups: the records in the file, which get instance IDs here if they had none, and the
// live objects mapped to the path. The second group adds objects made persistent at this path
// whose records are not in the file. IDs are added to out, which is not cleared first.
void PersistentManager::GetObjectIDsAtPath(const std::string& path, std::set<SInt32>& out)
{
    int pathID = InsertPathName(path, true);
    std::vector<SInt32> fileIDs;
    GetAllFileIDs(path, fileIDs);
    for (SInt32 fileID : fileIDs)
    {
        int instanceID = m_Remapper.GetOrGenerateMemoryID(pathID, fileID);
        if (instanceID != 0)
            out.insert(instanceID);
    }
    m_Remapper.GetAllLoadedObjectsAtPath(pathID, out);
}

// Runs the full collection, so counting also opens the file and hands out instance IDs.
int PersistentManager::CountObjectIDsAtPath(const std::string& path)
{
    std::set<SInt32> ids;
    GetObjectIDsAtPath(path, ids);
    return (int)ids.size();
}

void PersistentManager::GetLoadedObjectIDsAtPath(const std::string& path, std::set<SInt32>& out)
{
    int pathID = InsertPathName(path, false);
    if (pathID != -1)
        m_Remapper.GetAllLoadedObjectsAtPath(pathID, out);
}

// Translates a reference as it is stored in the file on top of the active stack. If that file is
// path 3 and its index 1 stands for path 7, then (1, 25) becomes the instance ID of object 25 in
// path 7, and (0, 25) that of object 25 in path 3. File ID 0, an empty stack and an unlisted index
// all give 0. The target is not loaded.
void PersistentManager::FileIDToMemoryID(int fileIndex, int fileID, int* instanceID)
{
    *instanceID = 0;
    if (fileID == 0 || m_ActiveNameSpace.empty())
        return;
    const int active = m_ActiveNameSpace.back();
    if (!IsValidPathID(active))
        return;
    int pathID = active;
    if (fileIndex != 0)
    {
        const std::map<int, int>& localToGlobal = m_LocalToGlobalNameSpace[active];
        std::map<int, int>::const_iterator found = localToGlobal.find(fileIndex);
        if (found == localToGlobal.end())
            return;
        pathID = found->second;
    }
    *instanceID = m_Remapper.GetOrGenerateMemoryID(pathID, fileID);
}

std::string PersistentManager::DescribeUnresolvedReference(int fileIndex, int fileID, int instanceID)
{
    if (fileID == 0 || m_ActiveNameSpace.empty() || !IsValidPathID(m_ActiveNameSpace.back()))
        return std::string();
    const int active = m_ActiveNameSpace.back();
    if (instanceID == 0)
    {
        // A listed index that still gave 0 has another cause, such as used-up instance IDs, so
        // nothing is said about it.
        if (fileIndex == 0 || m_LocalToGlobalNameSpace[active].count(fileIndex) != 0)
            return std::string();
        SerializedFile* file = m_Streams[active].stream;
        const size_t listed = file != nullptr ? file->GetExternalRefs().size() : 0;
        return "file index " + std::to_string(fileIndex) + ", which its file does not list (it names "
            + (listed == 0 ? std::string("no other file") : listed == 1 ? std::string("1 other file") : std::to_string(listed) + " other files") + ")";
    }
    if (Object::IDToPointer(instanceID) != nullptr)
        return std::string();
    Remapper::PathIDAndFileID stored;
    if (!m_Remapper.InstanceIDToSerializedObject(instanceID, stored))
        return std::string();
    // This may open the target file, since only its records can tell whether the object exists.
    StreamNameSpace* ns = GetStreamNameSpace(stored.pathID);
    if (ns == nullptr || ns->stream == nullptr || ns->stream->GetObjects().count(stored.fileID) != 0)
        return std::string();
    return "file ID " + std::to_string(stored.fileID) + " in '" + EscapeForLog(ns->stream->GetPathName()) + "', which holds no such object";
}

// The reverse of FileIDToMemoryID, for the file on top of the active stack. On failure both
// outputs stay 0, which reads back as a null reference.
bool PersistentManager::MemoryIDToFileID(int instanceID, int* fileIndex, int* fileID)
{
    *fileIndex = 0;
    *fileID = 0;
    // Null is a valid reference, stored as (0, 0), hence true.
    if (instanceID == 0)
        return true;
    Remapper::PathIDAndFileID stored;
    if (!m_Remapper.InstanceIDToSerializedObject(instanceID, stored) || m_ActiveNameSpace.empty())
        return false;
    const int active = m_ActiveNameSpace.back();
    if (!IsValidPathID(active))
        return false;
    std::map<int, int>& globalToLocal = m_GlobalToLocalNameSpace[active];
    std::map<int, int>::const_iterator found = globalToLocal.find(stored.pathID);
    if (found != globalToLocal.end())
    {
        *fileIndex = found->second;
        *fileID = stored.fileID;
        return true;
    }
    // The file being written names that file for the first time. Without an open file there is
    // no list to add it to, and the reference is stored as null.
    SerializedFile* written = m_Streams[active].stream;
    if (written == nullptr)
        return false;
    written->AddExternalRef(PathIDToFileIdentifier(stored.pathID));
    // Taken after the addition, so it matches PostLoad's numbering from 1: a file that listed two
    // others gives the new one index 3.
    const int index = (int)written->GetExternalRefs().size();
    // Both tables learn the index, so the next reference to the same file reuses it instead of
    // adding another entry.
    globalToLocal[stored.pathID] = index;
    m_LocalToGlobalNameSpace[active][index] = stored.pathID;
    *fileIndex = index;
    *fileID = stored.fileID;
    return true;
}

int PersistentManager::GetFileIndex(int pathID, int otherPathID) const
{
    if (!IsValidPathID(pathID))
        return -1;
    std::map<int, int>::const_iterator found = m_GlobalToLocalNameSpace[pathID].find(otherPathID);
    return found != m_GlobalToLocalNameSpace[pathID].end() ? found->second : -1;
}

void PersistentManager::GetMissingReferencedFiles(const std::string& path, std::vector<int>& out)
{
    out.clear();
    const int pathID = InsertPathName(path, false);
    if (!IsValidPathID(pathID) || m_Streams[pathID].stream == nullptr)
        return;
    // Looking a path up may register more: the file's own table is copied first.
    const std::map<int, int> referenced = m_LocalToGlobalNameSpace[pathID];
    for (const std::pair<const int, int>& entry : referenced)
    {
        // Skips the file itself, which is index 0, and the empty path of refused names.
        if (entry.second == pathID || PathIDToPathName(entry.second).empty())
            continue;
        // Tries to open the file. One that opens, or is already open in memory, is not missing.
        const StreamNameSpace* other = GetStreamNameSpace(entry.second);
        if (other == nullptr || other->stream != nullptr)
            continue;
        bool missing = false;
        DescribeUnreadableFile(RemapToAbsolutePath(PathIDToPathName(entry.second)), &missing);
        // A file that exists but cannot be read is left out.
        if (missing)
            out.push_back(entry.second);
    }
}

void PersistentManager::PopActiveNameSpace()
{
    if (!m_ActiveNameSpace.empty())
        m_ActiveNameSpace.pop_back();
}

void PersistentManager::AwakeObject(Object& object, int awakeMode, int options)
{
    ScopedTimedSection section(kSectionAwakening);
    if ((options & kPersistentManagerCheckConsistency) != 0)
        object.CheckConsistency();
    object.AwakeFromLoad((AwakeFromLoadMode)awakeMode);
}

// The caller must have pushed the file's path ID, because references are translated against the
// top of the active stack during the read. It is still pushed during the awakening, unlike in
// ReadObject.
Object* PersistentManager::ReadAndAwake(SerializedFile& file, int instanceID, SInt32 fileID)
{
    Object* object = file.ReadObject(fileID, instanceID, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->SetIsPersistent(true);
    AwakeObject(*object, kDidLoadFromDisk, m_Options);
    return object;
}

Object* PersistentManager::ReadObject(int instanceID)
{
    // A live object is returned as it is, so repeated reads do not create a second copy.
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    Remapper::PathIDAndFileID stored;
    if (!m_Remapper.InstanceIDToSerializedObject(instanceID, stored))
        return nullptr;
    StreamNameSpace* ns = GetStreamNameSpace(stored.pathID);
    if (ns == nullptr || ns->stream == nullptr)
        return nullptr;

    // References in the record use indexes local to this file, so it has to be on top while
    // reading. A stack lets the loading of one object start that of another and then carry on with
    // its own file.
    PushActiveNameSpace(stored.pathID);
    Object* object = ns->stream->ReadObject(stored.fileID, instanceID, kCreateObjectDefault);
    // Popped before the null check, so a failed read leaves the stack balanced too.
    PopActiveNameSpace();
    if (object == nullptr)
        return nullptr;
    object->SetIsPersistent(true);
    AwakeObject(*object, kDidLoadFromDisk, m_Options);
    return object;
}

int PersistentManager::LoadFileCompletely(const std::string& path, const SInt32* fileIDs, int count)
{
    const double start = GetTimeSinceStartup();
    const int pathID = InsertPathName(path, true);
    StreamNameSpace* ns = GetStreamNameSpace(pathID);
    if (ns == nullptr || ns->stream == nullptr)
        return 1;

    std::vector<SInt32> all;
    if (count == -1)
    {
        // The IDs are copied into a local vector, so the list survives if an awakening unloads the
        // file.
        ns->stream->GetAllFileIDs(all);
        fileIDs = all.data();
        count = (int)all.size();
    }
    // A null list, or a negative count other than -1, loads nothing and still returns 0.
    if (fileIDs == nullptr || count < 0)
        count = 0;

    PushActiveNameSpace(pathID);
    for (int i = 0; i < count; ++i)
    {
        const int instanceID = m_Remapper.GetOrGenerateMemoryID(pathID, fileIDs[i]);
        // Skips objects that are already live, which keep their current state, and those for which
        // no instance ID is left.
        if (instanceID == 0 || Object::IDToPointer(instanceID) != nullptr)
            continue;
        // An awakening may have unloaded or replaced the file: fetch it for every object.
        SerializedFile* file = m_Streams[pathID].stream;
        if (file == nullptr)
            break;
        // The result is not checked: one object that cannot be read does not stop the others.
        ReadAndAwake(*file, instanceID, fileIDs[i]);
    }
    PopActiveNameSpace();

    printf_console("\n\nEnd Load File completely %f\n\n", (GetTimeSinceStartup() - start) * 1000.0);
    return 0;
}

// Gives live objects a place among a file's IDs; their data is not written here. Each fileIDs
// entry is input and output: 0 asks for a new ID, another value asks for that one, and the ID used
// is written back. Instance IDs without a live object are skipped.
void PersistentManager::MakeObjectsPersistent(const int* instanceIDs, SInt32* fileIDs, int count, const std::string& path)
{
    const int pathID = InsertPathName(path, true);
    bool fetched = false;
    for (int i = 0; i < count; ++i)
    {
        Object* object = Object::IDToPointer(instanceIDs[i]);
        if (object == nullptr)
            continue;
        if (object->IsPersistent())
        {
            Remapper::PathIDAndFileID stored;
            // An object already stored where the caller wants it only has its ID reported. Any
            // other persistent object is moved, which first marks its old record destroyed if that
            // file is open.
            if (m_Remapper.InstanceIDToSerializedObject(instanceIDs[i], stored) && stored.pathID == pathID
                && (stored.fileID == fileIDs[i] || fileIDs[i] == 0))
            {
                fileIDs[i] = stored.fileID;
                continue;
            }
            MakeObjectUnpersistent(instanceIDs[i], kDestroyFromFile);
        }
        if (!fetched)
        {
            // Called for its side effect: opening the file, if there is one, makes its highest ID
            // known before a new one is chosen. Once per call is enough.
            GetStreamNameSpace(pathID);
            fetched = true;
        }
        StreamNameSpace& ns = m_Streams[pathID];
        SInt32 fileID = fileIDs[i];
        if (fileID == 0)
        {
            SInt32 highest = ns.highestID;
            if (ns.stream != nullptr)
                highest = std::max(highest, ns.stream->GetHighestID());
            // Adding 1 to INT_MAX would overflow, so this object is skipped and the loop goes on.
            if (highest == INT_MAX)
            {
                ErrorString("No file ID is left in '" + path + "' for the object " + std::to_string(instanceIDs[i]));
                continue;
            }
            // With 10 remembered and 12 as the file's highest, the new ID is 13. A path with no
            // file and no IDs yet starts at 1.
            fileID = highest + 1;
        }
        // Remembered although the file has no such record yet, so the next object in the batch
        // gets a different ID: 13, then 14, then 15.
        ns.highestID = std::max(ns.highestID, fileID);
        m_Remapper.SetupRemapping(instanceIDs[i], pathID, fileID);
        fileIDs[i] = fileID;
        object->SetIsPersistent(true);
    }
}

void PersistentManager::MakeObjectPersistentAtFileID(int instanceID, SInt32 fileID, const std::string& path)
{
    MakeObjectsPersistent(&instanceID, &fileID, 1, path);
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, int mode)
{
    Object* object = Object::IDToPointer(instanceID);
    // A live object that is not persistent has nothing to forget. An ID without a live object goes
    // on, so a stored object can be dropped without loading it.
    if (object != nullptr && !object->IsPersistent())
        return;
    // Has to come before Remove, because DestroyFromFile finds the record through the mapping.
    if (mode == kDestroyFromFile)
        DestroyFromFile(instanceID);
    m_Remapper.Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

void PersistentManager::DestroyFromFile(int instanceID)
{
    Remapper::PathIDAndFileID stored;
    if (!m_Remapper.InstanceIDToSerializedObject(instanceID, stored))
        return;
    // Acts only on a file that is open; none is opened for this.
    if (SerializedFile* file = GetOpenFile(stored.pathID))
        file->DestroyObject(stored.fileID);
}

// PathNamePersistentManager

int PathNamePersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.pathName, create);
}

int PathNamePersistentManager::InsertPathName(const std::string& pathName, bool create)
{
    // The lower-case key is for lookup only. After "Level1", asking for "level1" gives the same
    // ID, and the stored name stays "Level1".
    std::string key = ToLower(pathName);
    std::map<std::string, int>::const_iterator found = m_PathToID.find(key);
    if (found != m_PathToID.end())
        return found->second;
    if (!create)
        return -1;
    // The new ID is the list's size before the push, so IDs run from 0 without gaps. AddStream has
    // to follow each push to keep the base class's tables in step.
    int pathID = (int)m_IDToPath.size();
    m_PathToID.insert(std::make_pair(key, pathID));
    m_IDToPath.push_back(pathName);
    AddStream();
    return pathID;
}

std::string PathNamePersistentManager::PathIDToPathName(int pathID)
{
    // An unknown ID gives an empty name, which GetStreamNameSpace treats as a path not to open.
    return pathID >= 0 && pathID < (int)m_IDToPath.size() ? m_IDToPath[pathID] : std::string();
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifier(int pathID)
{
    FileIdentifier identifier;
    identifier.pathName = PathIDToPathName(pathID);
    return identifier;
}

// Global access

PersistentManager& GetPersistentManager()
{
    if (gPersistentManager == nullptr)
        FatalErrorString("The persistent manager is used before it was created");
    return *gPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

// Returns null when there is no manager, where GetPersistentManager would report a fatal error.
Object* ReadObjectFromPersistentManager(int instanceID)
{
    if (instanceID == 0 || gPersistentManager == nullptr)
        return nullptr;
    return gPersistentManager->ReadObject(instanceID);
}

// Drops the success flag: an object that belongs to no file comes out as (0, 0), the null
// reference, as it does without a manager.
void MemoryIDToFileIDWrapper(int instanceID, int* fileIndex, int* fileID)
{
    *fileIndex = 0;
    *fileID = 0;
    if (gPersistentManager != nullptr)
        gPersistentManager->MemoryIDToFileID(instanceID, fileIndex, fileID);
}

// Without a manager each reference reads as null.
void FileIDToMemoryIDWrapper(int fileIndex, int fileID, int* instanceID)
{
    *instanceID = 0;
    if (gPersistentManager != nullptr)
        gPersistentManager->FileIDToMemoryID(fileIndex, fileID, instanceID);
}
