#pragma once
#include "External/varnix/Library/properties.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class Shader;
class Texture;

namespace Halvo
{
// A shader with its property values.
class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
public:
    explicit Material(ObjectCreationMode mode) : NamedObject(mode) {}
    ~Material() override;

    void ClearProperties();

    // Placeholders until shader assets arrive: the shader will say whether it needs the rendered
    // image and whether its passes want to hear of visibility changes (the material copies that
    // flag on load), and the two visibility calls will forward to the shader's passes. Until then
    // the flags are set by hand and the calls only keep a count of visible renderers.
    bool GetRequiresRenderToTexture() const { return m_RequiresRenderToTexture; }
    void SetRequiresRenderToTexture(bool required) { m_RequiresRenderToTexture = required; }
    bool WantsVisibilityEvents() const { return m_WantsVisibilityEvents; }
    void SetWantsVisibilityEvents(bool wants) { m_WantsVisibilityEvents = wants; }
    void BecameVisible() { ++m_VisibleCount; }
    void BecameInvisible() { --m_VisibleCount; }
    int GetVisibleCount() const { return m_VisibleCount; }

    // Placeholders of the runtime property sheet: floats and colours by name, 0 (respectively
    // white) when never set.
    void SetFloat(const std::string& name, float value) { m_Floats[name] = value; }
    float GetFloat(const std::string& name) const;
    void SetColor(const std::string& name, const ColorRGBAf& value) { m_Colors[name] = value; }
    ColorRGBAf GetColor(const std::string& name) const;
    bool HasProperty(const std::string& name) const;

    // Placeholders until materials are stored: the shader (the default shader when none is
    // set) and the render queue, the shader's unless a custom one is set.
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    void SetCustomRenderQueue(int queue)
    {
        m_CustomRenderQueue = queue;
        m_HasCustomRenderQueue = true;
    }
    int GetActualRenderQueue() const;

    // Applies a pass of a subshader of the shader with this material's values and remembers it
    // as the current state; false when the pass cannot be drawn.
    bool SetPassWithShader(int pass, Shader* shader, int subShaderIndex);
    // The material, shader, subshader and pass applied last (instance IDs, 0 for none).
    static void GetCurrentState(int& material, int& shader, int& subShader, int& pass);

    // The material drawn where a renderer names none; made on first use.
    static Material* GetDefault();

    // Placeholders until shaders are parsed: a material made from shader text holds a shader that
    // keeps the text and has the default shader's passes unless its maker gives it others; the
    // passes are those of the shader's active subshader; textures are kept by property name, and
    // building the properties does nothing.
    static Material* CreateMaterial(const char* shaderSource, int hideFlags);
    int GetPassCount() const;
    bool SetPass(int pass);
    void BuildProperties() {}
    Texture* GetTexture(Varnix::FastPropertyName name) const;
    void SetTexture(Varnix::FastPropertyName name, Texture* texture);

private:
    bool m_RequiresRenderToTexture = false;
    bool m_WantsVisibilityEvents = false;
    int m_VisibleCount = 0;
    int m_CustomRenderQueue = 0;
    bool m_HasCustomRenderQueue = false;
    PPtr<Shader> m_Shader;
    std::map<std::string, float> m_Floats;
    std::map<Varnix::FastPropertyName, PPtr<Texture>> m_Textures;
    std::map<std::string, ColorRGBAf> m_Colors;
};
}

// Per-draw overrides a script applies to a material's runtime values. A placeholder until
// materials have runtime sheets: it holds float overrides only.
class MaterialPropertyBlock
{
public:
    void AddFloat(const std::string& name, float value) { m_Floats.push_back(std::make_pair(name, value)); }
    void Clear() { m_Floats.clear(); }
    void ApplyToMaterial(Halvo::Material* material) const;

private:
    std::vector<std::pair<std::string, float>> m_Floats;
};
