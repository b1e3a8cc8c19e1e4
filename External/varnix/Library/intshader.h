#pragma once
// A parsed shader: its declared properties and the sheets made from them, its subshaders
// (alternative implementations, each a state and passes), its programs, name and fallback, and
// what is derived from them: the subshader that runs at the current level of detail, the render
// queue and a few flags. Values in its passes that name properties are resolved through it,
// falling back to the global sheets.
#include <string>
#include <vector>

#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/properties.h"

namespace Varnix
{
class PropertyInfoSheet;
class TexEnv;

// Every pass is drawn for every object it shades: far more than any effect needs would make a
// frame's work grow with a file's text. The render queue also keeps a pass's index in 8 bits.
const int kMaxPassesPerSubShader = 64;

class SubShader : public ShaderState
{
public:
    explicit SubShader(const ShaderState& state);
    // Copies the state and clones every pass.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    // Releases its passes.
    ~SubShader() override;

    // Takes the caller's reference.
    void AddPass(Pass* pass) { m_Passes.push_back(pass); }
    int GetPassCount() const { return int(m_Passes.size()); }
    Pass* GetPass(int index) const { return m_Passes[index]; }
    const std::vector<Pass*>& GetPasses() const { return m_Passes; }

    // True when every pass can run here; shadow caster and collector passes are excused.
    bool IsSubShaderSupported() const;
    // The union of the passes' channels becomes this subshader's, and is merged into out.
    void CollectChannels(ChannelAssigns& out, bool& hasGrabPass) override;
    // Replaces each pass that stands for passes of another shader by those passes, in place.
    void ResolveUsePasses();
    // The passes named exactly so (names are stored in upper case), in order.
    void FindNamedPasses(const std::string& name, std::vector<Pass*>& out) const;

private:
    std::vector<Pass*> m_Passes;
};

class IntShader
{
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // A new sheet copied from the declared defaults; the caller owns it.
    PropertySheet* MakeProperties() const;
    // Takes ownership.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    void AddProgram(Program* program);
    // Merges the declarations (either may be null) into the shader's and makes both sheets anew.
    void MergeProperties(const PropertyInfoSheet* ordinary, const PropertyInfoSheet* statics);

    // The sheet lookups read first; a material points it at its own sheet before applying a pass.
    void SetInEffectSheet(PropertySheet* sheet) { m_InEffectSheet = sheet; }
    PropertySheet* GetInEffectSheet() const { return m_InEffectSheet; }
    PropertySheet* GetDeclaredSheet() const { return m_DeclaredSheet; }
    PropertySheet* GetStaticSheet() const { return m_StaticSheet; }
    const PropertyInfoSheet* GetDeclaredProperties() const { return m_DeclaredProperties; }
    const PropertyInfoSheet* GetStaticProperties() const { return m_StaticProperties; }

    // Each searches the in-effect sheet, then global sheet 1, then global sheet 0; a name found
    // nowhere reads 0, (0, 0, 0, 0) or the identity.
    float GetFloat(FastPropertyName name) const;
    const Vector4f& GetVector(FastPropertyName name) const;
    const Matrix4x4f& GetMatrix(FastPropertyName name) const;
    // The environment a stage binds: the in-effect sheet's when it has a texture, else the global
    // texture its declaration names, else the global sheets', else a shared default.
    TexEnv& GetTexEnv(FastPropertyName name) const;
    // The dimension and coordinate generation of the environment of that name, or -1 and -1.
    void GetTexEnvInfo(FastPropertyName name, int& dimension, int& texGen) const;
    // With firstOnly the first subshader's tag, else the tag of the first subshader that has it;
    // fallbackValue when none has it.
    std::string GetTag(const std::string& name, bool firstOnly, const std::string& fallbackValue) const;

    // Takes the fallback's subshaders, resolves passes taken from other shaders, makes the sheets,
    // drops what cannot run here and collects the channels. Run once after a clean parse.
    void Link();
    // Picks the subshader for the level of detail and reads its queue, tags and pass options.
    void PostLoad();
    // Re-picks the subshader at once when the level changes; -1 follows the global maximum.
    void SetMaximumShaderLOD(int lod);
    int GetMaximumShaderLOD() const { return m_MaximumLOD; }
    // A queue name (background, geometry, transparent, overlay, in any case) with an optional
    // offset ("Transparent+1"); false, with the queue unchanged, for anything else.
    static bool ParseQueueAndOffset(const std::string& text, int& queue);

    const std::vector<SubShader*>& GetSubShaders() const { return m_SubShaders; }
    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
    const std::vector<Program*>& GetPrograms() const { return m_Programs; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    void SetFallbackName(const std::string& name) { m_FallbackName = name; }
    bool GetFallbackOff() const { return m_FallbackOff; }
    void SetFallbackOff(bool off) { m_FallbackOff = off; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    int GetSupportsShadows() const { return m_SupportsShadows; }
    int GetQueue() const { return m_Queue; }
    bool HasGrabPass() const { return m_HasGrabPass; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    // Whether GetTag finds "IGNOREPROJECTOR" "true" (in any case) in any subshader, kept at
    // PostLoad: projectors ask it of every material slot they draw over.
    bool GetTagIgnoresProjectors() const { return m_TagIgnoresProjectors; }
    bool HasPixelLitPasses() const { return m_HasPixelLitPasses; }
    bool WantsVisibilityEvents() const { return m_WantsVisibilityEvents; }

private:
    void MakeSheetsFromDeclarations();
    void AddFallbackSubShaders();

    PropertySheet* m_DeclaredSheet;
    PropertySheet* m_StaticSheet;
    PropertySheet* m_InEffectSheet;
    PropertyInfoSheet* m_DeclaredProperties;
    PropertyInfoSheet* m_StaticProperties;
    std::vector<SubShader*> m_SubShaders;
    std::string m_Name;
    std::string m_FallbackName;
    std::vector<Program*> m_Programs;
    int m_MaximumLOD;
    int m_ActiveSubShader;
    int m_SupportsShadows;
    int m_Queue;
    bool m_FallbackOff;
    bool m_HasGrabPass;
    bool m_IgnoreProjector;
    bool m_TagIgnoresProjectors;
    bool m_HasPixelLitPasses;
    bool m_WantsVisibilityEvents;
};

// Finds a shader by name for fallbacks and passes taken from other shaders, parsing it when
// needed; null when there is none. The shaders' layer installs its name map; by default every
// name is unknown.
struct ShaderLookupHooks
{
    IntShader* (*findShader)(const std::string& name);
};
// Null puts the default back.
void SetShaderLookupHooks(const ShaderLookupHooks* hooks);
const ShaderLookupHooks& GetShaderLookupHooks();
IntShader* FindVarnixShader(const std::string& name);
}
