#include "Runtime/BaseClasses/TextAsset.h"

IMPLEMENT_CLASS(TextAsset)

bool TextAsset::SetScript(const std::string& text)
{
    m_Script = text;
    SetDirty();
    return true;
}
