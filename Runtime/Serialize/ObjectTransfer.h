#pragma once
// The glue between an engine class's one templated Transfer and the seven
// VirtualRedirectTransfer slots of Object.
//
// In the class body, beside DECLARE_OBJECT_SERIALIZE():   DECLARE_VIRTUAL_REDIRECT_TRANSFER()
// In the class's .cpp, after the Transfer template:        IMPLEMENT_OBJECT_SERIALIZE(ClassName)
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

#define DECLARE_VIRTUAL_REDIRECT_TRANSFER()                                    \
public:                                                                        \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;            \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;           \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;  \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override; \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;   \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;  \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;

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
    }

// Builds the code's tree of a live object: the root is "Base" of the class's name, and fields
// inside the object carry their byte offsets.
void GenerateTypeTree(Object& object, TypeTree& tree, int flags = 0);
