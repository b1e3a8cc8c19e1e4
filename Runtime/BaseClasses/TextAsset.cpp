/*
 * Replaces the asset's text and marks the asset changed, and transfers that text and its path
 * after the data of the base class.
 */
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Serialize/ObjectTransfer.h"

IMPLEMENT_CLASS(TextAsset)

bool TextAsset::SetScript(const std::string& text)
{
    m_Script = text;
    SetDirty();
    return true;
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHideInEditorMask);
    transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
}

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
