#pragma once
// The glue between an engine class's one templated Transfer and the seven
// VirtualRedirectTransfer slots of Object.
//
// In the class body:                                 DECLARE_OBJECT_SERIALIZE()
// In the class's .cpp, after the Transfer template:  IMPLEMENT_OBJECT_SERIALIZE(ClassName)
// Each Transfer starts with Super::Transfer(transfer) so base-class fields come first.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/TypeTree.h"

// The tree-building and converting kinds see the whole object as the field "Base" of its class
// name; the streamed kinds call Transfer directly; writing in the opposite byte order does nothing.
#define IMPLEMENT_OBJECT_SERIALIZE(QUALIFIED)                                                       \
    void QUALIFIED::VirtualRedirectTransfer(ProxyTransfer& transfer)                                \
    {                                                                                               \
        transfer.TransferWithTypeString(*this, "Base", GetClassName().c_str());                     \
    }                                                                                               \
    void QUALIFIED::VirtualRedirectTransfer(SafeBinaryRead& transfer)                               \
    {                                                                                               \
        transfer.TransferWithTypeString(*this, "Base", GetClassName().c_str());                     \
    }                                                                                               \
    void QUALIFIED::VirtualRedirectTransfer(StreamedBinaryWrite<true>&) {}                          \
    void QUALIFIED::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) { Transfer(transfer); } \
    void QUALIFIED::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) { Transfer(transfer); }   \
    void QUALIFIED::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) { Transfer(transfer); }  \
    void QUALIFIED::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)                            \
    {                                                                                               \
        transfer.TransferWithTypeString(*this, "Base", nullptr);                                    \
    }                                                                                               \
    /* Derived classes' units call Super::Transfer: every kind is instantiated here. */            \
    template void QUALIFIED::Transfer(ProxyTransfer&);                                              \
    template void QUALIFIED::Transfer(SafeBinaryRead&);                                             \
    template void QUALIFIED::Transfer(StreamedBinaryWrite<false>&);                                 \
    template void QUALIFIED::Transfer(StreamedBinaryRead<true>&);                                   \
    template void QUALIFIED::Transfer(StreamedBinaryRead<false>&);                                  \
    template void QUALIFIED::Transfer(RemapPPtrTransfer&);

// Builds the code's tree of a live object: the root is "Base" of the class's name, and fields
// inside the object carry their byte offsets.
void GenerateTypeTree(Object& object, TypeTree& tree, int flags = 0);
