#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
PersistentManager* gPersistentManager = nullptr;
}

PersistentManager::PersistentManager()
{
    gPersistentManager = this;
}

PersistentManager::~PersistentManager()
{
    if (gPersistentManager == this)
        gPersistentManager = nullptr;
}

Object* PersistentManager::ReadObject(int)
{
    // No asset file is open yet, so nothing can be loaded.
    return nullptr;
}

bool PersistentManager::IsObjectAvailable(int)
{
    return false;
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, int)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

void PersistentManager::MemoryIDToFileID(int, int* fileIndex, int* fileID)
{
    *fileIndex = 0;
    *fileID = 0;
}

void PersistentManager::FileIDToMemoryID(int, int, int* instanceID)
{
    *instanceID = 0;
}

std::string PersistentManager::GetPathName(int)
{
    return std::string();
}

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

Object* ReadObjectFromPersistentManager(int instanceID)
{
    if (instanceID == 0 || gPersistentManager == nullptr)
        return nullptr;
    return gPersistentManager->ReadObject(instanceID);
}

void MemoryIDToFileIDWrapper(int instanceID, int* fileIndex, int* fileID)
{
    *fileIndex = 0;
    *fileID = 0;
    if (gPersistentManager != nullptr)
        gPersistentManager->MemoryIDToFileID(instanceID, fileIndex, fileID);
}

void FileIDToMemoryIDWrapper(int fileIndex, int fileID, int* instanceID)
{
    *instanceID = 0;
    if (gPersistentManager != nullptr)
        gPersistentManager->FileIDToMemoryID(fileIndex, fileID, instanceID);
}
