/*
 * Registers the sibling camera with the flare manager on joining, and on leaving unregisters it by
 * the stored ID, which needs no living camera.
 */
#include "Runtime/Camera/RenderLayers/FlareLayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"

IMPLEMENT_CLASS(FlareLayer)

void FlareLayer::AddToManager()
{
    if (Camera* camera = QueryComponent<Camera>())
    {
        FlareManager::Get().AddCamera(*camera);
        m_CameraID = camera->GetInstanceID();
    }
    Super::AddToManager();
}

void FlareLayer::RemoveFromManager()
{
    if (m_CameraID != 0)
        FlareManager::Get().RemoveCamera(m_CameraID);
    // Cleared so that a repeated leave unregisters nothing.
    m_CameraID = 0;
    Super::RemoveFromManager();
}

void FlareLayer::PostRender(Shader* replacement, const std::string& tag)
{
    FlareManager::Get().RenderFlares(replacement, tag);
}
