#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

// A shader written in the shader description language.
class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
public:
    explicit Shader(ObjectCreationMode mode) : TextAsset(mode) {}

    // The shader used where none is given, created on first use.
    static Shader* GetDefault();

    // Placeholder until passes bind channels: the channel assignment of the current pass, empty.
    const Varnix::ChannelAssigns& GetChannels() const { return m_Channels; }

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
