#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

// A shader written in the shader description language.
class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
public:
    explicit Shader(ObjectCreationMode mode) : TextAsset(mode) {}

    // The shader used where none is given, created on first use.
    static Shader* GetDefault();
};

// Deletes the default shader and shuts the shader language down (its property names and keywords
// go with it).
void CleanupShaders();
