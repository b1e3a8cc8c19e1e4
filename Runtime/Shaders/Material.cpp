#include "Runtime/Shaders/Material.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Material, Material, false, nullptr, nullptr)

namespace
{
int gCurrentMaterial = 0;
int gCurrentShader = 0;
int gCurrentSubShader = 0;
int gCurrentPass = 0;
// Checked by instance ID as the default shader is: tearing the world down destroys it.
Halvo::Material* gDefaultMaterial = nullptr;
int gDefaultMaterialID = 0;
}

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

int Material::GetPassCount() const
{
    const Shader* shader = GetShader();
    return shader != nullptr ? shader->GetPassCount(shader->GetActiveSubShaderIndex()) : 0;
}

bool Material::SetPass(int pass)
{
    Shader* shader = GetShader();
    return shader != nullptr && SetPassWithShader(pass, shader, shader->GetActiveSubShaderIndex());
}

Texture* Material::GetTexture(Varnix::FastPropertyName name) const
{
    std::map<Varnix::FastPropertyName, PPtr<Texture>>::const_iterator found = m_Textures.find(name);
    return found != m_Textures.end() ? dynamic_instanceID_cast<Texture*>(found->second.GetInstanceID()) : nullptr;
}

void Material::SetTexture(Varnix::FastPropertyName name, Texture* texture)
{
    m_Textures[name] = texture;
}

Material::~Material()
{
    if (gDefaultMaterial == this)
        gDefaultMaterial = nullptr;
}

void Material::ClearProperties()
{
}

float Material::GetFloat(const std::string& name) const
{
    std::map<std::string, float>::const_iterator found = m_Floats.find(name);
    return found != m_Floats.end() ? found->second : 0.0f;
}

ColorRGBAf Material::GetColor(const std::string& name) const
{
    std::map<std::string, ColorRGBAf>::const_iterator found = m_Colors.find(name);
    return found != m_Colors.end() ? found->second : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

bool Material::HasProperty(const std::string& name) const
{
    return m_Colors.count(name) != 0 || m_Floats.count(name) != 0;
}

Shader* Material::GetShader() const
{
    Shader* shader = dynamic_instanceID_cast<Shader*>(m_Shader.GetInstanceID());
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
}

int Material::GetActualRenderQueue() const
{
    if (m_HasCustomRenderQueue)
        return m_CustomRenderQueue;
    return GetShader()->GetQueue();
}

bool Material::SetPassWithShader(int pass, Shader* shader, int subShaderIndex)
{
    if (shader == nullptr)
        return false;
    gCurrentMaterial = GetInstanceID();
    gCurrentShader = shader->GetInstanceID();
    gCurrentSubShader = subShaderIndex;
    gCurrentPass = pass;
    return shader->ApplyPass(subShaderIndex, pass, this);
}

void Material::GetCurrentState(int& material, int& shader, int& subShader, int& pass)
{
    material = gCurrentMaterial;
    shader = gCurrentShader;
    subShader = gCurrentSubShader;
    pass = gCurrentPass;
}

Material* Material::GetDefault()
{
    if (gDefaultMaterial == nullptr || Object::IDToPointer(gDefaultMaterialID) != gDefaultMaterial)
    {
        gDefaultMaterial = new Material(kCreateObjectDefault);
        gDefaultMaterial->SetHideFlags(13);
        gDefaultMaterialID = gDefaultMaterial->GetInstanceID();
    }
    return gDefaultMaterial;
}
}

void MaterialPropertyBlock::ApplyToMaterial(Halvo::Material* material) const
{
    if (material == nullptr)
        return;
    for (const std::pair<std::string, float>& value : m_Floats)
        material->SetFloat(value.first, value.second);
}
