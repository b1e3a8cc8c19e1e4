#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/HalvoPropertySheet.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"

#include <string>

class Shader;
class Texture;
namespace Varnix
{
class PropertySheet;
}

namespace Halvo
{
// A shader with the values it draws with: the stored values the user assigned, and the runtime
// sheet built from them and the shader's declarations, which the passes read.
class Material;
// What rendering must hear of materials: one going away that cullers may still hold, and a
// shader that draws into textures. The renderers' layer installs it; by default there is nothing
// to flush or filter.
struct MaterialRenderingHooks
{
    void (*materialDestroyed)(Material& material);
    void (*renderToTextureRequired)();
};
// Null puts the default back.
void SetMaterialRenderingHooks(const MaterialRenderingHooks* hooks);

class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Material(ObjectCreationMode mode);
    ~Material() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    std::string DescribeMissingReference(const std::string& field) const override;
    void Reset() override;

    static Material* CreateMaterial(Shader& shader, int hideFlags);
    // Makes a shader from the text (with the same hide flags) and a material for it.
    static Material* CreateMaterial(const char* shaderSource, int hideFlags);
    static Material* CreateMaterial(const Material& other, int hideFlags);
    // The shared material made on first use, without a shader.
    static Material* GetDefault();
    // The owner's own copy of the material ("Default-Diffuse.mat" for none), made on first use.
    static Material* GetInstantiatedMaterial(Material* material, Object& owner);

    // The shader, or the default shader when none is set.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    void SetShader(Shader* shader);
    int GetPassCount() const;
    std::string GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const;
    bool GetRequiresRenderToTexture() const;
    // Whether the shader's passes want to hear of renderers becoming visible; copied from the
    // shader on load and when the shader is set. Tools and tests may set it.
    bool WantsVisibilityEvents() const { return m_WantsVisibilityEvents; }
    void SetWantsVisibilityEvents(bool wants) { m_WantsVisibilityEvents = wants; }
    void BecameVisible();
    void BecameInvisible();

    // Draws pass `pass` of subshader 0 (GUI and immediate drawing).
    bool SetPass(int pass);
    // Draws a pass of the subshader the render queue picked; a null shader means the default one.
    bool SetPassWithShader(int pass, Shader* shader, int subshader);
    static void GetCurrentState(Material*& material, Shader*& shader, int& subshader, int& pass);

    void BuildProperties();
    // Drops the runtime sheet and leaves the shader's user list.
    void ClearProperties();
    // The runtime sheet, null until built.
    Varnix::PropertySheet* GetRuntimeSheet() const { return m_Properties; }
    // The runtime sheet, built first when missing.
    Varnix::PropertySheet& GetProperties();
    // Replaces the runtime sheet by a copy of the other's (built first when missing); the stored
    // values and the shader stay.
    void CopyRuntimeSheetFrom(Material& other);

    float GetFloat(Varnix::FastPropertyName name);
    ColorRGBAf GetColor(Varnix::FastPropertyName name);
    Matrix4x4f GetMatrix(Varnix::FastPropertyName name);
    bool HasProperty(Varnix::FastPropertyName name);
    Texture* GetTexture(Varnix::FastPropertyName name) const;
    Vector2f GetTextureScale(Varnix::FastPropertyName name) const;
    Vector2f GetTextureOffset(Varnix::FastPropertyName name) const;
    void SetFloat(Varnix::FastPropertyName name, float value);
    void SetColor(Varnix::FastPropertyName name, const ColorRGBAf& color);
    void SetColorIndexed(Varnix::FastPropertyName name, int index, float value);
    void SetTexture(Varnix::FastPropertyName name, Texture* texture);
    void SetTextureOffset(Varnix::FastPropertyName name, const Vector2f& offset);
    void SetTextureScale(Varnix::FastPropertyName name, const Vector2f& scale);
    void SetTextureScaleAndOffsetIndexed(Varnix::FastPropertyName name, int index, float value);
    void SetMatrix(Varnix::FastPropertyName name, const Matrix4x4f& matrix);
    void SetTextureRotation(Varnix::FastPropertyName name, float degrees);

    // The queue drawing orders by: the shader's unless a script froze one (bit 31 set).
    int GetActualRenderQueue() const { return m_CustomRenderQueue & 0x7FFFFFFF; }
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    // A script's queue: stored with bit 31 set, so that it no longer follows the shader.
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = int(unsigned(queue) | 0x80000000u); }
    int GetOwner() const { return m_Owner; }

    const HalvoPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    HalvoPropertySheet& GetSavedProperties() { return m_SavedProperties; }

private:
    Shader* GetShaderOrNull() const;
    void LeaveShaderUsers() { m_ShaderUserNode.RemoveFromList(); }
    void RefreshRenderQueue(Shader& shader);
    // The runtime sheet made current for drawing with the shader.
    void InstallSheet(Shader& shader);

    PPtr<Shader> m_Shader;
    Varnix::PropertySheet* m_Properties;
    int m_CustomRenderQueue;
    int m_Owner;
    HalvoPropertySheet m_SavedProperties;
    bool m_WantsVisibilityEvents;
    ListNode_<Material> m_ShaderUserNode;
};

// A material the engine makes for itself from a built-in shader's text on first use. It is kept
// by instance ID too, so that one a torn-down world deleted is made again rather than used.
class BuiltinMaterial
{
public:
    explicit BuiltinMaterial(const char* shaderText) : m_ShaderText(shaderText) {}
    Material* Get();
    // Destroys the material and its shader while they live; the next Get makes them again.
    void Destroy();

private:
    bool IsAlive() const;

    const char* m_ShaderText;
    Material* m_Material = nullptr;
    int m_InstanceID = 0;
};

// The material, shader, subshader and pass of the last pass set up through a material.
extern Material* s_CurrentMaterial;
extern Shader* s_CurrentShader;
extern int s_CurrentSubshaderIndex;
extern int s_CurrentPassIndex;
}

// Per-draw overrides a script applies to a material's runtime values: a fixed buffer of records
// (property name, kind, values), so that adding one never allocates.
class MaterialPropertyBlock
{
public:
    enum Kind
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2
    };
    enum
    {
        kBufferSize = 144
    };

    MaterialPropertyBlock() : m_Used(0) {}

    // False, with the block unchanged, when the record does not fit.
    bool InternalAddProperty(const void* record, int size);
    bool AddFloat(Varnix::FastPropertyName name, float value);
    bool AddVector(Varnix::FastPropertyName name, const float value[4]);
    bool AddColor(Varnix::FastPropertyName name, const ColorRGBAf& color);
    bool AddMatrix(Varnix::FastPropertyName name, const Matrix4x4f& matrix);
    void Clear() { m_Used = 0; }
    int GetUsedBytes() const { return m_Used; }
    const unsigned char* GetBuffer() const { return m_Buffer; }

    // Writes the records into the material's runtime sheet; stored values stay.
    void ApplyToMaterial(Halvo::Material* material) const;

private:
    unsigned char m_Buffer[kBufferSize];
    int m_Used;
};
