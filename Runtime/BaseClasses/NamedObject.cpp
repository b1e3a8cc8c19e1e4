/*
 * Keeps an object's name, marking the object dirty only when the name really changes, and
 * serializes it after the fields of the base class.
 */
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

IMPLEMENT_ABSTRACT_CLASS(NamedObject)

void NamedObject::SetName(const std::string& name)
{
    if (name == m_Name)
        return;
    m_Name = name;
    SetDirty();
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
}

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
