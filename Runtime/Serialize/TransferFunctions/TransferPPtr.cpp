#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Reads nest (a reference resolved while reading loads its target), so each read remembers the
// one it interrupted.
thread_local ScopedObjectBeingRead* gObjectBeingRead = nullptr;

// The class of the reference's target without loading it: the live object's, else the one its
// file stores, else -1.
int TargetClassID(int instanceID)
{
    if (Object* live = Object::IDToPointer(instanceID))
        return live->GetClassID();
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent != nullptr ? persistent->GetSerializedClassID(instanceID) : -1;
}
}

ScopedObjectBeingRead::ScopedObjectBeingRead(Object& readObject, const std::string& readPath, SInt32 readFileID)
    : object(readObject), path(readPath), fileID(readFileID), m_Outer(gObjectBeingRead)
{
    gObjectBeingRead = this;
}

ScopedObjectBeingRead::~ScopedObjectBeingRead()
{
    gObjectBeingRead = m_Outer;
}

bool StoredSceneLinkLeavesFile(int instanceID, const char* fieldName, const std::string* readerName)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (instanceID == 0 || gObjectBeingRead == nullptr || persistent == nullptr)
        return false;
    Remapper& remapper = persistent->GetRemapper();
    Remapper::PathIDAndFileID target;
    const int readerPathID = remapper.GetPathID(gObjectBeingRead->object.GetInstanceID());
    if (readerPathID == -1 || !remapper.InstanceIDToSerializedObject(instanceID, target) || target.pathID == readerPathID)
        return false;

    const int targetClassID = TargetClassID(instanceID);
    const std::string targetClass = targetClassID != -1 && Object::IsClassRegistered(targetClassID) ? Object::ClassIDToString(targetClassID) : "object";
    const std::string name = readerName != nullptr ? " '" + EscapeForLog(*readerName) + "'" : std::string();
    ErrorStringObject("The " + gObjectBeingRead->object.GetClassName() + name + " with file ID " + std::to_string(gObjectBeingRead->fileID) + " in '"
            + EscapeForLog(persistent->PathIDToPathName(readerPathID)) + "' names through '" + EscapeForLog(fieldName) + "' the " + targetClass + " with file ID "
            + std::to_string(target.fileID) + " in '" + EscapeForLog(persistent->PathIDToPathName(target.pathID))
            + "', another file: the objects of a scene belong to one file. The link is cut.",
        &gObjectBeingRead->object);
    return true;
}

int CheckStoredReferenceClass(int instanceID, int expectedClassID, const char* fieldName)
{
    if (instanceID == 0)
        return 0;
    const int targetClassID = TargetClassID(instanceID);
    if (targetClassID == -1 || !Object::IsClassRegistered(targetClassID) || Object::IsDerivedFromClassID(targetClassID, expectedClassID))
        return instanceID;

    std::string reader = "an object being read";
    Object* context = nullptr;
    if (gObjectBeingRead != nullptr)
    {
        context = &gObjectBeingRead->object;
        reader = "the " + gObjectBeingRead->object.GetClassName() + " with file ID " + std::to_string(gObjectBeingRead->fileID) + " in '"
            + EscapeForLog(gObjectBeingRead->path) + "'";
    }
    ErrorStringObject("The field '" + EscapeForLog(fieldName) + "' of " + reader + " refers to a " + Object::ClassIDToString(targetClassID) + " where a "
        + Object::ClassIDToString(expectedClassID) + " belongs; it reads as missing", context);
    return 0;
}
