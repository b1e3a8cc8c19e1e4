#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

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

    // Placeholders of the runtime property sheet: floats by name, 0 when never set.
    void SetFloat(const std::string& name, float value) { m_Floats[name] = value; }
    float GetFloat(const std::string& name) const;

    // Placeholders until shaders are parsed: a material made from shader text holds a shader that
    // keeps the text and has no passes, so drawing with it draws nothing; textures are kept by
    // property name, and building the properties does nothing.
    static Material* CreateMaterial(const char* shaderSource, int hideFlags);
    Shader* GetShader() const;
    int GetPassCount() const { return 0; }
    bool SetPass(int) { return false; }
    void BuildProperties() {}
    Texture* GetTexture(const char* propertyName) const;
    void SetTexture(const char* propertyName, Texture* texture);

private:
    bool m_RequiresRenderToTexture = false;
    bool m_WantsVisibilityEvents = false;
    int m_VisibleCount = 0;
    std::map<std::string, float> m_Floats;
    PPtr<Shader> m_Shader;
    std::map<std::string, PPtr<Texture>> m_Textures;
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
