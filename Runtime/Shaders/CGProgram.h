#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

#include <string>

// A GPU program kept as source text. Stored exactly as a text asset.
class CGProgram : public TextAsset
{
    REGISTER_DERIVED_CLASS(CGProgram, TextAsset)
public:
    explicit CGProgram(ObjectCreationMode mode) : TextAsset(mode) {}

    // The last path component of the program's name.
    std::string GetScriptClassName() const override;

protected:
    // Never stored; empty unless a program names itself at run time.
    std::string m_CGProgramName;
};
