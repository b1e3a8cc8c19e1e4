/*
 * Carries property values between the stored maps and a runtime sheet, matching them by name. The
 * runtime sheet decides which names count when values go out, while the stored side takes in
 * whatever it lacks. Textures are stored as references and looked up by instance ID at each use,
 * so one that does not resolve is passed on as null.
 */
#include "Runtime/Shaders/HalvoPropertySheet.h"

#include "External/varnix/Library/texenv.h"

using Varnix::FastPropertyName;
using Varnix::PropertySheet;

namespace
{
// A stored reference to anything but a texture counts as no texture.
Texture* ResolveTexture(const PPtr<Texture>& reference)
{
    return dynamic_instanceID_cast<Texture*>(reference.GetInstanceID());
}
}

bool HalvoPropertySheet::Validate(const PropertySheet& runtime)
{
    bool changed = false;
    for (const auto& entry : runtime.GetTexEnvsMap())
    {
        const TextureDimension dimension = entry.second.texEnv->GetTexDim();
        if (dimension == kTexDimAny)
            continue;
        auto stored = m_TexEnvs.find(entry.first);
        if (stored == m_TexEnvs.end())
            continue;
        const Texture* texture = ResolveTexture(stored->second.m_Texture);
        // An unresolved reference is left alone, since it has no dimension to compare. A mismatch
        // drops only the reference; scale and offset stay.
        if (texture != nullptr && texture->GetDimension() != dimension)
        {
            stored->second.m_Texture = PPtr<Texture>();
            changed = true;
        }
    }
    return changed;
}

void HalvoPropertySheet::CullUnusedProperties(const PropertySheet& runtime)
{
    const PropertySheet::TexEnvs& used = runtime.GetTexEnvsMap();
    for (auto slot = m_TexEnvs.begin(); slot != m_TexEnvs.end();)
    {
        if (used.count(slot->first) == 0)
            slot = m_TexEnvs.erase(slot);
        else
            ++slot;
    }
}

void HalvoPropertySheet::AssignDefinedPropertiesTo(PropertySheet& runtime) const
{
    for (const auto& value : runtime.GetFloatsMap())
    {
        auto stored = m_Floats.find(value.first);
        if (stored != m_Floats.end())
            runtime.SetFloat(value.first, stored->second);
    }
    for (const auto& value : runtime.GetVectorsMap())
    {
        auto stored = m_Colors.find(value.first);
        if (stored != m_Colors.end())
            runtime.SetVector(value.first, stored->second.GetPtr());
    }
    for (const auto& entry : runtime.GetTexEnvsMap())
    {
        auto stored = m_TexEnvs.find(entry.first);
        if (stored == m_TexEnvs.end())
            continue;
        const HalvoTexEnv& slot = stored->second;
        runtime.SetTextureWithPlacement(entry.first, ResolveTexture(slot.m_Texture), slot.m_Scale.x, slot.m_Scale.y, slot.m_Offset.x,
            slot.m_Offset.y);
    }
}

void HalvoPropertySheet::AddProperties(const HalvoPropertySheet& other)
{
    // A range insert may not take iterators into the map being filled, and a sheet has nothing to
    // add to itself.
    if (&other == this)
        return;
    // Map insertion skips keys that exist: a stored 0.8 survives an incoming 0.5 for the same
    // name.
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void HalvoPropertySheet::AddProperties(const PropertySheet& runtime)
{
    m_Floats.insert(runtime.GetFloatsMap().begin(), runtime.GetFloatsMap().end());
    for (const auto& value : runtime.GetVectorsMap())
        m_Colors.emplace(value.first, ColorRGBAf(value.second.x, value.second.y, value.second.z, value.second.w));
    for (const auto& entry : runtime.GetTexEnvsMap())
    {
        if (m_TexEnvs.count(entry.first) != 0)
            continue;
        const Varnix::TexEnv& texEnv = *entry.second.texEnv;
        const Matrix4x4f& matrix = texEnv.GetMatrix();
        HalvoTexEnv slot;
        // Placement is read back out of the environment's matrix: scale from elements 0 and 5,
        // offset from 12 and 13. Scale (2, 3) with offset (0.5, 0) is found there as 2, 3, 0.5 and
        // 0; the other elements are not stored.
        slot.m_Scale = Vector2f(matrix[0], matrix[5]);
        slot.m_Offset = Vector2f(matrix[12], matrix[13]);
        slot.m_Texture = PPtr<Texture>::FromInstanceID(texEnv.GetTextureID());
        m_TexEnvs.emplace(entry.first, slot);
    }
}
