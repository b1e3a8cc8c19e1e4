/*
 * Keeps a renderer's link to its scene node and its lightmap index: a renderer is in the scene
 * while it has a node, and visible while that node also has a slot.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const UInt8 kNoLightmap = 255;
}

BaseRenderer::BaseRenderer()
    : m_SceneNode(nullptr)
    , m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f)
    , m_CastShadows(true)
    , m_ReceiveShadows(true)
    , m_LightmapIndex(kNoLightmap)
{
}

BaseRenderer::~BaseRenderer()
{
}

bool BaseRenderer::IsVisibleInScene() const
{
    return m_SceneNode != nullptr && m_SceneNode->m_Slot != nullptr;
}

void BaseRenderer::RemoveFromScene()
{
    RendererNode* node = m_SceneNode;
    if (node == nullptr)
        return;
    // Read first, because the node may be gone after the next step.
    const bool wasVisible = node->m_Slot != nullptr;
    if (Halvo::Scene* scene = Halvo::GetScene())
        scene->RemoveFromSpatialIndex(node);
    else
        Halvo::Scene::DeleteNode(node);
    m_SceneNode = nullptr;
    if (wasVisible)
        RendererBecameInvisible();
}

int BaseRenderer::GetLightmapIndexInt() const
{
    return m_LightmapIndex == kNoLightmap ? -1 : int(m_LightmapIndex);
}

void BaseRenderer::SetLightmapIndexInt(int index)
{
    if (index >= -1 && index < kNoLightmap)
    {
        // -1 wraps to 255, the value of kNoLightmap; 254 is the highest index that names a
        // lightmap.
        m_LightmapIndex = UInt8(index);
        return;
    }
    m_LightmapIndex = kNoLightmap;
    ErrorString("Lightmap index must be less than 256");
}
