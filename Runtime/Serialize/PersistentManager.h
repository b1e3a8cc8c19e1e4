#pragma once
// The owner of the open asset files and the bridge between stored objects and live ones: every
// stored object anybody names gets an instance ID, is loaded on first dereference, and the
// file-relative references inside a file are translated while it is read.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/MemoryPool.h"

class Object;

// Modes of MakeObjectUnpersistent.
enum UnpersistMode
{
    kDontDestroyFromFile = 0,
    kDestroyFromFile = 1,
};

// Options of the manager.
enum
{
    // Call each loaded object's CheckConsistency before its AwakeFromLoad.
    kPersistentManagerCheckConsistency = 0x800,
};

// The open file of one path, and the highest file ID known to be in use in it.
struct StreamNameSpace
{
    SerializedFile* stream = nullptr;
    SInt32 highestID = 0;
    // The file could not be opened, and that was reported.
    bool failureReported = false;
    // The version of the file that could not be read: it is tried again only once it changed,
    // since every attempt reads its header anew and reports what is wrong with it.
    FileStamp failedStamp;
    // For a file in memory opened in a name space of its own (a downloaded bundle's), the prefix
    // its siblings' paths carry: its references to them are looked up there first.
    std::string nameSpace;
};

// The two-way mapping between instance IDs and stored objects (path ID, file ID).
class Remapper
{
public:
    struct PathIDAndFileID
    {
        SInt32 pathID;
        SInt32 fileID;
        bool operator<(const PathIDAndFileID& o) const { return pathID != o.pathID ? pathID < o.pathID : fileID < o.fileID; }
    };

    // Ordered by path first, so the objects of one file form one range.
    typedef std::map<PathIDAndFileID, SInt32, std::less<PathIDAndFileID>,
        memory_pool<std::pair<const PathIDAndFileID, SInt32>>> SerializedObjectToInstanceIDMap;
    typedef std::map<SInt32, PathIDAndFileID, std::less<SInt32>,
        memory_pool<std::pair<const SInt32, PathIDAndFileID>>> InstanceIDToSerializedObjectMap;

    Remapper() : m_HighestInstanceID(0) {}

    // The path ID of a mapped instance ID, or -1.
    int GetPathID(int instanceID) const;
    bool InstanceIDToSerializedObject(int instanceID, PathIDAndFileID& out) const;
    bool IsMapped(int instanceID) const { return m_InstanceIDToSerializedObject.count(instanceID) != 0; }
    // The instance ID of a stored object, handing out the next positive even one when new;
    // 0 once the positive range is used up.
    int GetOrGenerateMemoryID(int pathID, int fileID);
    void SetupRemapping(int instanceID, int pathID, int fileID);
    void Remove(int instanceID);
    // Adds the instance IDs mapped to the path whose objects are live.
    void GetAllLoadedObjectsAtPath(int pathID, std::set<SInt32>& out) const;
    // Adds every instance ID mapped to the path.
    void GetAllMappedObjectsAtPath(int pathID, std::set<SInt32>& out) const;

    int GetHighestInstanceID() const { return m_HighestInstanceID; }

private:
    SerializedObjectToInstanceIDMap m_SerializedObjectToInstanceID;
    InstanceIDToSerializedObjectMap m_InstanceIDToSerializedObject;
    int m_HighestInstanceID;
};

class PersistentManager
{
public:
    // Becomes the global manager and registers the converting reader's standard converters.
    PersistentManager(int options, int cacheBlockCount);
    virtual ~PersistentManager();

    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    virtual int InsertFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
    // The ID of a path, registering it when create is set; -1 for an unknown path otherwise.
    virtual int InsertPathName(const std::string& pathName, bool create) = 0;
    virtual std::string PathIDToPathName(int pathID) = 0;
    virtual FileIdentifier PathIDToFileIdentifier(int pathID) = 0;

    // Paths.
    void SetPathRemap(const std::string& from, const std::string& to);
    std::string RemapToAbsolutePath(const std::string& path) const;
    void Lock() {}
    void Unlock() {}

    // Files.
    // The path's entry, opening its file first when needed; null for an unknown path ID.
    StreamNameSpace* GetStreamNameSpace(int pathID);
    SerializedFile* GetSerializedFileInternal(const std::string& path);
    // Opens a file over the caller's memory, which must outlive it. With a name space, the
    // file's references to other files resolve to the name space's files of those names where
    // they are registered, and to the plain paths otherwise.
    bool LoadMemoryStream(const std::string& path, const void* data, int size, const std::string& nameSpace = std::string());
    void UnloadStream(const std::string& path);
    void GetAllFileIDs(const std::string& path, std::vector<SInt32>& out);

    // Instance IDs.
    int GetInstanceIDFromPathAndFileID(const std::string& path, int fileID);
    std::string GetPathName(int instanceID);
    int GetSerializedClassID(int instanceID);
    bool IsObjectAvailable(int instanceID);
    void GetObjectIDsAtPath(const std::string& path, std::set<SInt32>& out);
    int CountObjectIDsAtPath(const std::string& path);
    void GetLoadedObjectIDsAtPath(const std::string& path, std::set<SInt32>& out);
    void FileIDToMemoryID(int fileIndex, int fileID, int* instanceID);
    // False for an instance ID that belongs to no file.
    bool MemoryIDToFileID(int instanceID, int* fileIndex, int* fileID);
    // For a stored reference (file index, file ID) just translated to instanceID from the file on
    // top of the active stack, that names no object that could load: why, as the end of a line
    // ("file index 9, which 'level1' does not list"). Empty when it may name one: a live object,
    // a record of its file, a record destroyed at run time, or a file that is not open (a file
    // that is not there is named on its own).
    std::string DescribeUnresolvedReference(int fileIndex, int fileID, int instanceID);

    // Loading.
    // Loads the stored object of an instance ID that has no live object; null when it cannot.
    Object* ReadObject(int instanceID);
    // Loads the listed objects of a file (all when count is -1), awaking each as it is read;
    // 1 when the file cannot be opened, else 0.
    int LoadFileCompletely(const std::string& path, const SInt32* fileIDs, int count);
    static void AwakeObject(Object& object, int awakeMode, int options);

    // Persistence changes.
    void MakeObjectsPersistent(const int* instanceIDs, SInt32* fileIDs, int count, const std::string& path);
    void MakeObjectPersistentAtFileID(int instanceID, SInt32 fileID, const std::string& path);
    // Forgets the file an object came from; kDestroyFromFile also marks its record destroyed.
    void MakeObjectUnpersistent(int instanceID, int mode);
    void DestroyFromFile(int instanceID);

    // Makes a path the file whose references are translated, as reading does; for tools that
    // write files through the streamed writer.
    void PushActiveNameSpace(int pathID) { m_ActiveNameSpace.push_back(pathID); }
    void PopActiveNameSpace();

    Remapper& GetRemapper() { return m_Remapper; }
    // Path IDs run from 0 to this count minus one.
    int GetPathCount() const { return (int)m_Streams.size(); }
    int GetOptions() const { return m_Options; }
    // The file index under which an open path names another; -1 when it has none.
    int GetFileIndex(int pathID, int otherPathID) const;
    // The path IDs of the files an open file refers to that do not exist: nothing is there, and
    // no file of that name is open in memory either.
    void GetMissingReferencedFiles(const std::string& path, std::vector<int>& out);

protected:
    // Creates the per-path entries of the next path ID.
    void AddStream();

private:
    bool IsValidPathID(int pathID) const { return pathID >= 0 && pathID < (int)m_Streams.size(); }
    SerializedFile* GetOpenFile(int pathID);
    void InstallStream(int pathID, SerializedFile* file);
    void DestroyStream(int pathID);
    void PostLoad(int pathID);
    Object* ReadAndAwake(SerializedFile& file, int instanceID, SInt32 fileID);

    // Deques: registering a path while an entry is in use leaves the entry where it is.
    std::deque<StreamNameSpace> m_Streams;
    std::deque<std::map<int, int>> m_GlobalToLocalNameSpace;
    std::deque<std::map<int, int>> m_LocalToGlobalNameSpace;
    Remapper m_Remapper;
    std::string m_RemapFrom;
    std::string m_RemapTo;
    int m_CacheBlockCount;
    std::deque<int> m_ActiveNameSpace;
    int m_Options;
};

// The player's manager: paths are looked up ignoring case and kept as first given.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager(int options, int cacheBlockCount) : PersistentManager(options, cacheBlockCount) {}

    int InsertFileIdentifier(const FileIdentifier& identifier, bool create) override;
    int InsertPathName(const std::string& pathName, bool create) override;
    std::string PathIDToPathName(int pathID) override;
    FileIdentifier PathIDToFileIdentifier(int pathID) override;

private:
    std::map<std::string, int> m_PathToID;
    std::vector<std::string> m_IDToPath;
};

PersistentManager& GetPersistentManager();
// Null before the player's start-up creates the manager and after it is destroyed.
PersistentManager* GetPersistentManagerPtr();

// Used by every dereference and transfer of object references.
Object* ReadObjectFromPersistentManager(int instanceID);
void MemoryIDToFileIDWrapper(int instanceID, int* fileIndex, int* fileID);
void FileIDToMemoryIDWrapper(int fileIndex, int fileID, int* instanceID);
