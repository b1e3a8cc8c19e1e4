#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Halvo
{
class Material;
}

namespace Varnix
{
class PropertySheet;
}

// A shader written in the shader description language.
class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
public:
    // Placeholders until shader assets arrive: the parsed runtime shader will supply the
    // subshaders, passes, tags, queue and channels that the render queue and the mesh drawing
    // read through the accessors below. Until then code describes a shader with these records;
    // a pass's options word has the layout of the runtime pass's (required render options in
    // bits 0-15, light mode in 16-23, light-texture mask in 24-31) and its apply function sends
    // its state to the device, as applying a runtime pass does.
    typedef std::function<bool(const Halvo::Material* material)> PlaceholderApply;
    struct PlaceholderPass
    {
        int options;
        PlaceholderApply apply;
    };
    struct PlaceholderSubShader
    {
        std::map<std::string, std::string> tags;
        std::vector<PlaceholderPass> passes;
        UInt32 sourceChannels;
    };
    // The default description: one subshader whose single pass is drawn vertex-lit always, with
    // lighting on and the material's "_Color" as its lit colour.
    static PlaceholderSubShader MakeDefaultSubShader();
    void SetPlaceholderSubShaders(const std::vector<PlaceholderSubShader>& subShaders, int queue);

    explicit Shader(ObjectCreationMode mode);
    ~Shader() override;

    // The shader used where none is given, created on first use.
    static Shader* GetDefault();

    int GetActiveSubShaderIndex() const { return 0; }
    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    int GetPassCount(int subShader) const;
    int GetPassOptions(int subShader, int pass) const;
    // Whether a pass of the active subshader is lit per pixel ("PIXELONLY" or "PIXEL").
    bool HasPixelLitPasses() const;
    int GetQueue() const { return m_Queue; }
    // With firstOnly the first subshader's tag, else the first subshader's that has it.
    std::string GetTag(const std::string& name, bool firstOnly, const std::string& fallbackValue) const;
    // The first subshader whose tag has that value, or -1.
    int GetSubShaderWithTagValue(const std::string& name, const std::string& value) const;
    // The mesh channels the subshader reads (bit per shader channel) and how they are bound.
    UInt32 GetSourceChannelsMask(int subShader) const;
    const Varnix::ChannelAssigns& GetChannels(int subShader) const;
    // The channels of the pass applied last.
    const Varnix::ChannelAssigns& GetChannels() const { return GetChannels(s_CurrentSubshaderIndex); }
    // Makes the pass current and sends it to the device; false draws nothing.
    bool ApplyPass(int subShader, int pass, const Halvo::Material* material);
    // A placeholder until shaders are parsed: a new property sheet has none of the shader's
    // declared properties (the caller owns it).
    Varnix::PropertySheet* MakeProperties() const;

    // The shader and subshader of the pass applied last.
    static Shader* s_CurrentShader;
    static int s_CurrentSubshaderIndex;

private:
    std::vector<PlaceholderSubShader> m_SubShaders;
    std::vector<Varnix::ChannelAssigns> m_Channels;
    int m_Queue;
};

// The built-in shader texts: the state every parsed shader starts from, and the fallback used
// by every shader whose own text gives nothing that can run.
extern const char* const gBaseString;
extern const char* const gDefaultString;

// Deletes the default shader and shuts the shader language down (its property names and keywords
// go with it).
void CleanupShaders();
