#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/HalvoPropertySheet.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <vector>

namespace Varnix
{
class IntShader;
class Pass;
class PropertySheet;
}
namespace Halvo
{
class Material;
}
class Texture;

// A shader asset: the text of a shader written in the shader description language, the runtime
// shader parsed from it (the shared fallback "Default" when the text gives nothing that runs
// here), its saved default and static property values, and the materials built for it.
class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Shader(ObjectCreationMode mode);
    ~Shader() override;

    // The shader used where none is given, created on first use; it keeps the fallback for good.
    static Shader* GetDefault();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // With data built before "2.1a1" the asset's name, otherwise the name the text declares.
    const std::string& GetName() const override;
    // True when the new text gives a shader of its own.
    bool SetScript(const std::string& text) override;
    std::string GetScriptClassName() const override;

    void Parse(const char* text);
    void PostLoad();

    // Applies one pass; false (and nothing drawn) for a pass the runtime shader does not have.
    bool SetPass(int subshader, int pass);
    bool IsSupported() const;
    // A copy of the declared defaults; the caller owns it.
    Varnix::PropertySheet* MakeProperties() const;
    void AddMaterialUser(Halvo::Material& material, ListNode_<Halvo::Material>& node);

    // The channel assignment of the pass applied last, whichever shader it belongs to.
    const Varnix::ChannelAssigns& GetChannels() const;
    // The mesh channels a subshader reads, a bit per channel; 0 for a subshader it lacks.
    UInt32 GetSourceChannelsMask(int subshader) const;
    std::string GetTag(const std::string& name, bool firstSubshaderOnly, const std::string& defaultValue) const;
    // The first subshader whose tag (name in any case) has exactly that value; -1 when none.
    int GetSubShaderWithTagValue(const std::string& name, const std::string& value) const;
    void BecameVisible();
    void BecameInvisible();

    void SetStaticColor(Varnix::FastPropertyName name, const ColorRGBAf& color);
    void SetStaticFloat(Varnix::FastPropertyName name, float value);
    void SetStaticTexture(Varnix::FastPropertyName name, Texture* texture);
    ColorRGBAf GetStaticColor(Varnix::FastPropertyName name) const;
    float GetStaticFloat(Varnix::FastPropertyName name) const;
    Texture* GetStaticTexture(Varnix::FastPropertyName name) const;

    static int GetGlobalMaximumShaderLOD();
    static void SetGLobalMaximumShaderLOD(int lod);
    static void ReloadAllShaders();
    static void DeleteAllShaders(std::vector<int>& ids);
    static void RecreateAllShaders(const std::vector<int>& ids);

    // What the render queue reads of the runtime shader: the subshader picked by level of detail,
    // its passes' option words (0 for a pass it lacks), whether it lights per pixel, its queue,
    // and the channels a subshader's passes read.
    int GetActiveSubShaderIndex() const;
    int GetSubShaderCount() const;
    int GetPassCount(int subshader) const;
    int GetPassOptions(int subshader, int pass) const;
    bool HasPixelLitPasses() const;
    int GetQueue() const;
    const Varnix::ChannelAssigns& GetChannels(int subshader) const;

    // The parsed runtime shader or the shared fallback; null only while a reload has it unparsed.
    Varnix::IntShader* GetRuntimeShader() const { return m_RuntimeShader; }
    bool GetNeedsParsing() const { return m_NeedsParsing; }
    // For tools and tests that build a runtime shader by hand: the shader takes it (null for the
    // fallback) and post-loads it.
    void SetRuntimeShader(Varnix::IntShader* runtime);
    Varnix::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Varnix::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    const HalvoPropertySheet& GetDefaultProperties() const { return m_DefaultProperties; }
    HalvoPropertySheet& GetDefaultProperties() { return m_DefaultProperties; }
    const HalvoPropertySheet& GetStaticProperties() const { return m_StaticProperties; }
    size_t GetMaterialUserCount() const { return m_MaterialUsers.size_slow(); }

    // The shader and subshader of the last SetPass, which immediate and skinned drawing read.
    static Shader* s_CurrentShader;
    static int s_CurrentSubshaderIndex;

private:
    // Takes a parsed runtime shader, or the fallback for none or one without subshaders.
    void AdoptRuntimeShader(Varnix::IntShader* runtime);
    // Whether the runtime shader has that pass (and subshader); logs the refusal.
    bool CheckPassIndex(int subshader, int pass, const char* operation) const;
    template <class TransferFunction>
    void TransferUnstoredReferences(TransferFunction&) {}
    void TransferUnstoredReferences(RemapPPtrTransfer& transfer);
    template <class Setter>
    void PushToMaterialUsers(Setter setter);
    Varnix::PropertySheet* OwnStaticSheet() const;

    bool m_NeedsParsing;
    Varnix::IntShader* m_RuntimeShader;
    Varnix::Pass* m_ShadowCasterPass;
    Varnix::Pass* m_ShadowCollectorPass;
    HalvoPropertySheet m_DefaultProperties;
    HalvoPropertySheet m_StaticProperties;
    List<Halvo::Material> m_MaterialUsers;
};

// The built-in shader texts: the state every parsed shader starts from, and the fallback used
// by every shader whose own text gives nothing that can run.
extern const char* const gBaseString;
extern const char* const gDefaultString;

// The shared fallback runtime shader; null before the first shader is made and after clean-up.
Varnix::IntShader* GetDefaultVarnixShader();

// Deletes the default shader and the fallback runtime shader and shuts the shader language down
// (its property names and keywords go with it); a later shader starts everything anew.
void CleanupShaders();
