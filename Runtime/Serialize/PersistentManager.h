#pragma once
// The owner of the open asset files and the bridge between stored objects and live ones. Only
// the services that object references and object destruction rely on are here so far.

#include <string>

class Object;

// Modes of MakeObjectUnpersistent.
enum
{
    kDontDestroyFromFile = 0,
    kDestroyFromFile = 1,
};

// Maps asset files to instance identifiers and loads stored objects on demand.
class PersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();

    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Loads the stored object of an instance ID that has no live object; null when it cannot.
    Object* ReadObject(int instanceID);
    bool IsObjectAvailable(int instanceID);
    // Forgets the file an object came from; mode kDestroyFromFile also marks its record destroyed.
    void MakeObjectUnpersistent(int instanceID, int mode);
    void MemoryIDToFileID(int instanceID, int* fileIndex, int* fileID);
    void FileIDToMemoryID(int fileIndex, int fileID, int* instanceID);
    // The path of the file an instance ID belongs to; empty when it belongs to none.
    std::string GetPathName(int instanceID);
};

PersistentManager& GetPersistentManager();
// Null before the player's start-up creates the manager.
PersistentManager* GetPersistentManagerPtr();

// Used by every dereference and transfer of object references.
Object* ReadObjectFromPersistentManager(int instanceID);
void MemoryIDToFileIDWrapper(int instanceID, int* fileIndex, int* fileID);
void FileIDToMemoryIDWrapper(int fileIndex, int fileID, int* instanceID);
