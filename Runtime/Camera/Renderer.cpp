#include "Runtime/Camera/Renderer.h"

#include "Runtime/Utilities/LogAssert.h"

#include <string>

IMPLEMENT_OBJECT_CLASS_FULL(Renderer, Renderer, true, &Renderer::InitializeClass, nullptr)

namespace
{
// A material index beyond this can only be a mistake or damaged data.
const int kMaxMaterialCount = 1 << 16;
}

void Renderer::SupportedMessagesDidChange(int mask)
{
    m_SendsWillRenderObject = (mask & 16) != 0;
}

void Renderer::GetLocalAABB(AABB& result)
{
    result = AABB();
}

void Renderer::GetWorldAABB(AABB& result)
{
    result = AABB();
}

void Renderer::SetMaterial(PPtr<Halvo::Material> material, int index)
{
    if (index < 0 || index >= kMaxMaterialCount)
    {
        ErrorString("Material index " + std::to_string(index) + " is out of range");
        return;
    }
    if (size_t(index) >= m_Materials.size())
        m_Materials.resize(size_t(index) + 1);
    m_Materials[size_t(index)] = material;
    SetDirty();
}

void Renderer::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    SetDirty();
}

PPtr<Halvo::Material> Renderer::GetMaterial(int index) const
{
    if (index < 0 || size_t(index) >= m_Materials.size())
        return PPtr<Halvo::Material>();
    return m_Materials[size_t(index)];
}

void Renderer::RendererBecameVisible()
{
}

void Renderer::RendererBecameInvisible()
{
}

void Renderer::UpdateAllRenderers()
{
}

void Renderer::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Renderer, Halvo::kLayerChanged, LayerChanged);
    REGISTER_MESSAGE(Renderer, kTransformChanged, TransformChanged, int);
}
