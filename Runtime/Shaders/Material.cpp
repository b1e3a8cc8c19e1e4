#include "Runtime/Shaders/Material.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Material, Material, false, nullptr, nullptr)

namespace Halvo
{
Material* Material::CreateMaterial(const char* shaderSource, int hideFlags)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->Reset();
    shader->SetScriptDontDirty(shaderSource != nullptr ? shaderSource : "");
    shader->SetHideFlags(hideFlags);
    Material* material = static_cast<Material*>(Object::Produce(ClassID(Material)));
    material->Reset();
    material->SetHideFlags(hideFlags);
    material->m_Shader = shader;
    return material;
}

Shader* Material::GetShader() const
{
    return m_Shader;
}

Texture* Material::GetTexture(const char* propertyName) const
{
    std::map<std::string, PPtr<Texture>>::const_iterator found = m_Textures.find(propertyName);
    return found != m_Textures.end() ? dynamic_instanceID_cast<Texture*>(found->second.GetInstanceID()) : nullptr;
}

void Material::SetTexture(const char* propertyName, Texture* texture)
{
    m_Textures[propertyName] = texture;
}

void Material::ClearProperties()
{
}

float Material::GetFloat(const std::string& name) const
{
    std::map<std::string, float>::const_iterator found = m_Floats.find(name);
    return found != m_Floats.end() ? found->second : 0.0f;
}
}

void MaterialPropertyBlock::ApplyToMaterial(Halvo::Material* material) const
{
    if (material == nullptr)
        return;
    for (const std::pair<std::string, float>& value : m_Floats)
        material->SetFloat(value.first, value.second);
}
