#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Varnix
{
class PropertySheet;
}

// A shader written in the shader description language.
class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
public:
    explicit Shader(ObjectCreationMode mode) : TextAsset(mode) {}

    // The shader used where none is given, created on first use.
    static Shader* GetDefault();

    // Placeholders until shaders are parsed: the channel assignment of the current pass is empty,
    // and a new property sheet has none of the shader's declared properties (the caller owns it).
    const Varnix::ChannelAssigns& GetChannels() const { return m_Channels; }
    Varnix::PropertySheet* MakeProperties() const;

private:
    Varnix::ChannelAssigns m_Channels;
};

// The built-in shader texts: the state every parsed shader starts from, and the fallback used
// by every shader whose own text gives nothing that can run.
extern const char* const gBaseString;
extern const char* const gDefaultString;

// Deletes the default shader and shuts the shader language down (its property names and keywords
// go with it).
void CleanupShaders();
