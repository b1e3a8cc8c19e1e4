#pragma once
// How object references appear to the transfer kinds. PPtr and ImmediatePtr share one stored
// form, the node "PPtr<Class>" with the two SInt32 children "m_FileID" and "m_PathID": with
// transfer flag 1 they hold (file index, file ID) relative to the file being read or written,
// without it the instance ID and a 0.
#include <string>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StoredObjectFaults.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

// What a reference read from a file names, when that is not what it should: an object of a
// class other than the field's (what then holds its class), or nothing at all (what then holds
// the file and file ID it names, and why nothing is there). Targets whose class cannot be known
// yet (a file that is not there, named on its own) pass, and are checked when they load.
enum StoredReferenceFault
{
    kStoredReferenceFine,
    kStoredReferenceOfWrongClass,
    kStoredReferenceToNothing,
};
StoredReferenceFault FindStoredReferenceFault(SInt32 fileIndex, SInt32 fileID, int instanceID, int expectedClassID, std::string& what);
// A line naming the object being read, the field and both classes.
void ReportStoredReferenceOfWrongClass(const std::string& field, int instanceID, int expectedClassID);

// The instance ID a reference read from a file keeps. One of the wrong class reads as a missing
// one rather than as an object of another kind, at once named. One that names nothing keeps what
// it names, which loads as nothing, and is named once the object's data is read.
template <class TransferFunction>
int CheckStoredReference(const TransferFunction& transfer, SInt32 fileIndex, SInt32 fileID, int instanceID, int expectedClassID)
{
    std::string what;
    switch (FindStoredReferenceFault(fileIndex, fileID, instanceID, expectedClassID, what))
    {
    case kStoredReferenceOfWrongClass:
        ReportStoredReferenceOfWrongClass(transfer.GetFieldPath(), instanceID, expectedClassID);
        return 0;
    case kStoredReferenceToNothing:
        NoteUnresolvedStoredReference(transfer.GetFieldPath(), what);
        return instanceID;
    default:
        return instanceID;
    }
}

// The links that make a scene (a game object's components, a component's game object, a
// transform's father and children) tie together objects that are loaded, unpersisted and
// destroyed as one file. True, with a line naming both ends, when such a link read from a file
// names an object of another file: the caller cuts it, so that neither end outlives the other
// through it. readerName, when given, names the object being read (only objects that know their
// name without loading anything can give it).
bool StoredSceneLinkLeavesFile(int instanceID, const char* fieldName, const std::string* readerName = nullptr);
// The same for a link just transferred: only a read from a file can find one.
template <class TransferFunction>
bool StoredSceneLinkLeavesFile(const TransferFunction& transfer, int instanceID, const char* fieldName, const std::string* readerName = nullptr)
{
    return transfer.IsReading() && transfer.NeedsInstanceIDRemapping() && StoredSceneLinkLeavesFile(instanceID, fieldName, readerName);
}

namespace PPtrTransfer
{
template <class T>
inline int ExpectedClassID(const PPtr<T>*) { return T::GetClassIDStatic(); }
template <class T>
inline int ExpectedClassID(const ImmediatePtr<T>*) { return T::GetClassIDStatic(); }

// Reading an immediate reference always leaves it unresolved; a null one holds 1.
template <class T>
inline void Store(PPtr<T>& reference, int instanceID) { reference.SetInstanceID(instanceID); }
template <class T>
inline void Store(ImmediatePtr<T>& reference, int instanceID) { reference.SetInstanceID(instanceID); }

// Where a reference starts when the converting reader may find its "m_FileID" missing: a PPtr
// keeps what it held, an immediate reference starts from null so that a stale pointer never
// survives a read.
template <class T>
inline int ConvertingReadStart(const PPtr<T>& reference) { return reference.GetInstanceID(); }
template <class T>
inline int ConvertingReadStart(const ImmediatePtr<T>&) { return 0; }

template <class Reference>
void Transfer(Reference&, ProxyTransfer& transfer)
{
    SInt32 fileID = 0, pathID = 0;
    transfer.TransferWithTypeString(fileID, "m_FileID", "SInt32", kHideInEditorMask);
    transfer.TransferWithTypeString(pathID, "m_PathID", "SInt32", kHideInEditorMask);
}

template <class Reference, bool kSwap>
void Transfer(Reference& reference, StreamedBinaryRead<kSwap>& transfer)
{
    SInt32 first = 0, second = 0;
    transfer.Transfer(first, "m_FileID");
    transfer.Transfer(second, "m_PathID");
    int instanceID = first;
    if (transfer.NeedsInstanceIDRemapping())
    {
        FileIDToMemoryIDWrapper(first, second, &instanceID);
        instanceID = CheckStoredReference(transfer, first, second, instanceID, ExpectedClassID(&reference));
    }
    Store(reference, instanceID);
}

template <class Reference>
void Transfer(Reference& reference, StreamedBinaryWrite<false>& transfer)
{
    SInt32 first = reference.GetInstanceID(), second = 0;
    if (transfer.NeedsInstanceIDRemapping())
    {
        first = 0;
        MemoryIDToFileIDWrapper(reference.GetInstanceID(), &first, &second);
    }
    transfer.Transfer(first, "m_FileID");
    transfer.Transfer(second, "m_PathID");
}

template <class Reference>
void Transfer(Reference& reference, SafeBinaryRead& transfer)
{
    if (transfer.NeedsInstanceIDRemapping())
    {
        // Parts missing from the stored node read as 0, so a missing "m_PathID" gives null.
        SInt32 fileIndex = 0, fileID = 0;
        transfer.TransferWithTypeString(fileIndex, "m_FileID", "SInt32");
        transfer.TransferWithTypeString(fileID, "m_PathID", "SInt32");
        int instanceID = 0;
        FileIDToMemoryIDWrapper(fileIndex, fileID, &instanceID);
        Store(reference, CheckStoredReference(transfer, fileIndex, fileID, instanceID, ExpectedClassID(&reference)));
    }
    else
    {
        SInt32 instanceID = ConvertingReadStart(reference), dropped = 0;
        transfer.TransferWithTypeString(instanceID, "m_FileID", "SInt32");
        transfer.TransferWithTypeString(dropped, "m_PathID", "SInt32");
        Store(reference, instanceID);
    }
}

// The meta flags of the field were pushed by RemapPPtrTransfer::Transfer on the way in.
template <class Reference>
void Transfer(Reference& reference, RemapPPtrTransfer& transfer)
{
    GenerateIDFunctor* functor = transfer.GetGenerateIDFunctor();
    if (functor == nullptr)
        return;
    Store(reference, functor->GenerateInstanceID(reference.GetInstanceID(), transfer.GetCurrentMetaFlags()));
}
}

template <class T>
class SerializeTraits<PPtr<T>> : public SerializeTraitsBase<PPtr<T>>
{
public:
    static const char* GetTypeString(void*) { return PPtr<T>::GetTypeString().c_str(); }
    static bool MightContainPPtr() { return true; }
    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer) { PPtrTransfer::Transfer(data, transfer); }
};

template <class T>
class SerializeTraits<ImmediatePtr<T>> : public SerializeTraitsBase<ImmediatePtr<T>>
{
public:
    static const char* GetTypeString(void*) { return ImmediatePtr<T>::GetTypeString().c_str(); }
    static bool MightContainPPtr() { return true; }
    template <class TransferFunction>
    static void Transfer(ImmediatePtr<T>& data, TransferFunction& transfer) { PPtrTransfer::Transfer(data, transfer); }
};
