#pragma once
// Fixed-function render state and the passes made of it. A shader's categories, subshaders and
// passes are all states: the parser copies the enclosing state and changes the copy, so a state
// is a plain record whose fields the parser writes directly. Applying a pass sends its whole
// state and its texture stages to the device, whose cache drops what did not change.
#include <map>
#include <string>
#include <vector>

#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/shadervalues.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/combiner.h"

namespace Varnix
{
class Program;

// Tag names compare without regard to ASCII case; values keep theirs.
struct TagNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};
typedef std::map<std::string, std::string, TagNameLess> TagMap;

// How a pass wants to be lit; the names are the values of its "LIGHTMODE" tag.
enum PassLightMode
{
    kPassLightVertex = 0,
    kPassLightVertexOrNone,
    kPassLightVertexOnly,
    kPassLightPixelOnly,
    kPassLightPixel,
    kPassLightVertexOrPixel,
    kPassLightVertexAndPixel,
    kPassLightPixelOrNone,
    kPassLightNone,
    kPassLightAlways,
    kPassLightShadowCaster,
    kPassLightShadowCollector,
    kPassLightModeCount
};
extern const char* const kPassLightModeTypeNames[kPassLightModeCount];

enum PassRenderOption
{
    kPassOptionSoftVegetation = 1
};
extern const char* const kPassRenderOptionNames[1];

class ShaderState
{
public:
    ShaderState();
    // A copy takes every value but the name.
    ShaderState(const ShaderState& other);
    ShaderState& operator=(const ShaderState&) = default;
    virtual ~ShaderState();

    // The defaults of every render value, colour, material, fog, offset, program and the level of
    // detail. The name, tags, channel bindings, the fog-mode value and the unsupported-program
    // mark stay.
    void Reset();
    // Stored in upper case.
    void SetName(const std::string& name);
    // Keys already present keep their values.
    void AddTags(const TagMap& tags);
    void AddChannels(const ChannelAssigns& channels);
    // Files the program as the vertex and/or fragment program by its types; null does nothing.
    // The state does not own it.
    void AddProgram(Program* program);
    // True when every program the mask asks for (1 vertex, 2 fragment) is there.
    bool HasProgram(int mask) const;

    virtual TagMap& GetTags() { return m_Tags; }
    virtual const TagMap& GetTags() const { return m_Tags; }
    virtual void CollectChannels(ChannelAssigns& out, bool& hasGrabPass);
    virtual const ChannelAssigns& GetChannels() const { return m_Channels; }
    virtual int GetSupportsShadows() const;

    // False for programs this device cannot run and for blend factors it lacks.
    bool IsShaderStateSupported() const;
    // Sends the state to the device, in a fixed order.
    bool ApplyShaderState() const;
    // The fog mode the state asks for now: a mode given as a value is truncated, and anything
    // outside 0..3 (NaN, infinities and values beyond int included) is off.
    FogMode GetEffectiveFogMode() const;

    std::string m_Name;
    int m_ZTest;
    int m_AlphaTest;
    FloatVal m_AlphaRef;
    FloatVal m_Shininess;
    int m_Cull;
    int m_ZWrite;
    bool m_Lighting;
    bool m_AlphaToMask;
    int m_SrcBlend;
    int m_DstBlend;
    int m_ColorMask;
    vec4 m_Color;
    vec4 m_BlendColor;
    vec4 m_Diffuse;
    vec4 m_Ambient;
    vec4 m_Specular;
    vec4 m_Emission;
    // Kept, never applied.
    int m_ShadeModel;
    // Kept, not sent: the device has no separate specular colour.
    bool m_SeparateSpecular;
    FloatVal m_FogStart;
    FloatVal m_FogEnd;
    FloatVal m_FogDensity;
    // Read only while m_FogMode is -1.
    FloatVal m_FogModeValue;
    vec4 m_FogColor;
    // 0 off, 1 linear, 2 exp, 3 exp2, -1 from m_FogModeValue.
    int m_FogMode;
    FloatVal m_OffsetFactor;
    FloatVal m_OffsetUnits;
    ChannelAssigns m_Channels;
    // Owned by the shader.
    Program* m_VertexProgram;
    Program* m_FragmentProgram;
    TagMap m_Tags;
    int m_ColorMaterial;
    int m_LOD;
    bool m_HasUnsupportedProgram;
};

// Copies ambient, diffuse, specular, emission and shininess.
void CopyMaterialVals(const ShaderState& from, ShaderState& to);
// Copies the fog colour, mode, mode value, density, start and end.
void CopyFogVals(const ShaderState& from, ShaderState& to);

// One texture stage of a pass.
struct TextureBinding
{
    FastPropertyName m_TextureName;
    // A matrix property the stage's environment takes its texture matrix from; -1 none.
    FastPropertyName m_MatrixName;
    uint32_t m_CombColor;
    uint32_t m_CombAlpha;
    vec4 m_ConstantColor;
    bool m_HasConstantColor;

    TextureBinding()
        : m_CombColor(kDefaultCombinerColor)
        , m_CombAlpha(kDefaultCombinerAlpha)
        , m_HasConstantColor(false)
    {
    }
};

// A run of stages as the device reads them; the stages are not copied.
class TextureBindingStages : public TextureStages
{
public:
    explicit TextureBindingStages(const TextureBinding* bindings = nullptr) : m_Bindings(bindings) {}
    void SetBindings(const TextureBinding* bindings) { m_Bindings = bindings; }

    uint32_t GetCombinerColor(int stage) const override { return m_Bindings[stage].m_CombColor; }
    uint32_t GetCombinerAlpha(int stage) const override { return m_Bindings[stage].m_CombAlpha; }
    // Whether the environment the stage's texture property resolves to in the current shader
    // can be bound on this device.
    bool IsTextureSupported(int stage) const override;
    void ApplyTexture(int stage, int unit) const override;
    void GetConstantColor(int stage, float color[4]) const override { m_Bindings[stage].m_ConstantColor.get(color); }

private:
    const TextureBinding* m_Bindings;
};

class Pass : public ShaderState
{
public:
    Pass();
    explicit Pass(const ShaderState& state);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // Passes are shared by reference count: a subshader holds one, a pass taken from another
    // shader one more. The last Release destroys the pass.
    void Ref() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Copies the stages in order and deletes the records of the list.
    void SetTexEnvs(const std::vector<TextureBinding*>& stages);
    const std::vector<TextureBinding>& GetTexEnvs() const { return m_TexEnvs; }
    // Light mode, render options and light-texture counts from the pass's tags.
    void SetupPassOptions();
    int GetPassOptions() const { return m_PassOptions; }
    int GetLightMode() const { return (m_PassOptions >> 16) & 0xFF; }
    int GetRenderOptions() const { return m_PassOptions & 0xFFFF; }
    int GetLightTexCountMask() const { return (m_PassOptions >> 24) & 0xFF; }
    // The device's prepared stages; empty until IsPassSupported accepted them.
    SetTexturesHandle GetSetTextures() const { return m_SetTextures; }

    void CollectChannels(ChannelAssigns& out, bool& hasGrabPass) override;

    // Makes this the current pass and sends its state and stages to the device.
    virtual bool ApplyPass();
    virtual bool WantsVisibilityEvents() { return false; }
    virtual void BecameVisible() {}
    virtual void BecameInvisible() {}
    // Also prepares the device's texture set, which the answer depends on.
    virtual bool IsPassSupported();
    // A pass standing for passes of another shader fills the list with them and answers true.
    virtual bool ResolveUsePasses(std::vector<Pass*>& out);
    // A new pass with the state (without the name) and the stages; nothing prepared, one
    // reference, no options.
    virtual Pass* Clone() const;
    // The bindings a pass without explicit ones needs: positions, normals when lit, colours with
    // colour material, and for each stage what its coordinate generation reads.
    virtual void BuildDefaultChannels();

protected:
    ~Pass() override;

    std::vector<TextureBinding> m_TexEnvs;
    TextureBindingStages m_Stages;
    SetTexturesHandle m_SetTextures;
    int m_RefCount;
    int m_PassOptions;
};
}
