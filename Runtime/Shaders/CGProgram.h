#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

// A GPU program kept as source text.
class CGProgram : public TextAsset
{
    REGISTER_DERIVED_CLASS(CGProgram, TextAsset)
public:
    explicit CGProgram(ObjectCreationMode mode) : TextAsset(mode) {}
};
