/*
 * Judges object references as they are read from a file, by the class and file of their target,
 * without loading that target. The template callers run the fault search first and act on its
 * result: a target of the wrong class is logged here and reads as 0, while one that resolves to
 * nothing keeps its instance ID. Scene links get a separate test that compares the reader's file
 * with the target's. The checks share the current object being read and the persistent manager,
 * and pass the reference when what they need from these is absent.
 */
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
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

bool StoredSceneLinkLeavesFile(int instanceID, const char* fieldName, const std::string* readerName)
{
    ScopedObjectBeingRead* read = GetObjectBeingRead();
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (instanceID == 0 || read == nullptr || persistent == nullptr)
        return false;
    Remapper& remapper = persistent->GetRemapper();
    Remapper::PathIDAndFileID target;
    const int readerPathID = remapper.GetPathID(read->object.GetInstanceID());
    // Both ends must map to a file before they can be compared, so a reader or target without one
    // is not reported as leaving.
    if (readerPathID == -1 || !remapper.InstanceIDToSerializedObject(instanceID, target) || target.pathID == readerPathID)
        return false;

    const int targetClassID = TargetClassID(instanceID);
    // An unknown or unregistered class has no name to look up, so the message falls back to
    // "object".
    const std::string targetClass = targetClassID != -1 && Object::IsClassRegistered(targetClassID) ? Object::ClassIDToString(targetClassID) : "object";
    const std::string name = readerName != nullptr ? " '" + EscapeForLog(*readerName) + "'" : std::string();
    ErrorStringObject("The " + read->object.GetClassName() + name + " with file ID " + std::to_string(read->fileID) + " in '"
            + EscapeForLog(persistent->PathIDToPathName(readerPathID)) + "' names through '" + EscapeForLog(fieldName) + "' the " + targetClass + " with file ID "
            + std::to_string(target.fileID) + " in '" + EscapeForLog(persistent->PathIDToPathName(target.pathID))
            + "', another file: the objects of a scene belong to one file. The link is cut.",
        &read->object);
    return true;
}

StoredReferenceFault FindStoredReferenceFault(SInt32 fileIndex, SInt32 fileID, int instanceID, int expectedClassID, std::string& what)
{
    // File ID 0 is null whatever the file index says: (3, 0) passes here just as (0, 0) does.
    if (fileID == 0)
        return kStoredReferenceFine;
    PersistentManager* persistent = GetPersistentManagerPtr();
    // A nonzero file ID that mapped to instance ID 0 gets -1 here, so it is handled as unresolved
    // and not as null.
    const int targetClassID = instanceID != 0 ? TargetClassID(instanceID) : -1;
    if (targetClassID == -1)
    {
        // Only the read of a whole object names what it holds; a copy read on its own has no one
        // to tell.
        if (GetObjectBeingRead() == nullptr || persistent == nullptr)
            return kStoredReferenceFine;
        what = persistent->DescribeUnresolvedReference(fileIndex, fileID, instanceID);
        // An empty description means there is nothing to report, and the reference passes.
        return what.empty() ? kStoredReferenceFine : kStoredReferenceToNothing;
    }
    // Ancestry is tested only for registered classes; a target of an unregistered class passes. A
    // class derived from the expected one is accepted too.
    if (!Object::IsClassRegistered(targetClassID) || Object::IsDerivedFromClassID(targetClassID, expectedClassID))
        return kStoredReferenceFine;
    return kStoredReferenceOfWrongClass;
}

void ReportStoredReferenceOfWrongClass(const std::string& field, int instanceID, int expectedClassID)
{
    std::string reader = "an object being read";
    Object* context = nullptr;
    std::string instead;
    if (ScopedObjectBeingRead* read = GetObjectBeingRead())
    {
        context = &read->object;
        reader = DescribeObjectBeingRead(*read);
        instead = read->object.DescribeMissingReference(field);
    }
    // The target's class is looked up again, so this needs the original instance ID, before the
    // caller replaces it with 0.
    ErrorStringObject("The field '" + EscapeForLog(field) + "' of " + reader + " refers to a " + Object::ClassIDToString(TargetClassID(instanceID))
            + " where a " + Object::ClassIDToString(expectedClassID) + " belongs; it reads as missing" + (instead.empty() ? std::string() : ", so " + instead),
        context);
}
