#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Material, Material, false, nullptr, nullptr)

namespace Halvo
{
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
