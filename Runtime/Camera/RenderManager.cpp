#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Misc/ScreenManager.h"

IMPLEMENT_CLASS(RenderManager)

namespace
{
// Cameras are stored by reference; one that is gone, or is no camera, resolves to null.
Camera* Resolve(const PPtr<Camera>& camera)
{
    return dynamic_instanceID_cast<Camera*>(camera.GetInstanceID());
}

void Erase(RenderManager::CameraContainer& cameras, Camera* camera)
{
    cameras.remove(PPtr<Camera>(camera));
}
}

RenderManager::RenderManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_CurrentCamera(nullptr)
    , m_InsideRenderOrCull(false)
    , m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f)
    , m_ViewRect(0.0f, 0.0f, 128.0f, 128.0f)
    , m_CurrentViewPort{0, 0, 128, 128}
{
}

void RenderManager::RenderCameras()
{
    m_InsideRenderOrCull = true;
    for (CameraContainer::iterator it = m_Cameras.begin(); it != m_Cameras.end(); ++it)
    {
        Camera* camera = Resolve(*it);
        m_CurrentCamera = camera;
        if (camera == nullptr)
            continue;
        if (camera->IsActiveAndEnabled())
            camera->DoCull(false, camera->GetPosition(), true);
        // A script may have switched the camera off while it culled.
        if (camera->IsActiveAndEnabled())
            camera->RenderCamera(2, nullptr, std::string());
    }
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::AddRemoveCamerasDelayed()
{
    // Replayed from copies: a replayed removal edits the pending lists, and must not drop an add
    // that was asked for after it (a camera re-filed by a depth change while rendering).
    CameraContainer toRemove;
    CameraContainer toAdd;
    toRemove.swap(m_CamerasToRemove);
    toAdd.swap(m_CamerasToAdd);
    for (const PPtr<Camera>& camera : toRemove)
    {
        if (Camera* resolved = Resolve(camera))
            RemoveCamera(resolved);
        else
        {
            m_Cameras.remove(camera);
            m_OffScreenCameras.remove(camera);
        }
    }
    for (const PPtr<Camera>& camera : toAdd)
    {
        if (Camera* resolved = Resolve(camera))
            AddCamera(resolved);
    }
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    if (m_InsideRenderOrCull)
    {
        m_CamerasToAdd.push_back(camera);
        return;
    }
    Erase(m_CamerasToAdd, camera);
    Erase(m_CamerasToRemove, camera);
    Erase(m_Cameras, camera);
    Erase(m_OffScreenCameras, camera);

    CameraContainer& cameras = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    CameraContainer::iterator it = cameras.begin();
    for (; it != cameras.end(); ++it)
    {
        const Camera* other = Resolve(*it);
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    cameras.insert(it, camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    Erase(m_CamerasToAdd, camera);
    Erase(m_CamerasToRemove, camera);
    if (!m_InsideRenderOrCull)
    {
        Erase(m_Cameras, camera);
        Erase(m_OffScreenCameras, camera);
    }
    else
        m_CamerasToRemove.push_back(camera);

    if (m_CurrentCamera == camera)
    {
        // While rendering the removed camera is still listed; it must not stay current.
        m_CurrentCamera = nullptr;
        for (const PPtr<Camera>& entry : m_Cameras)
        {
            if (entry.GetInstanceID() == camera->GetInstanceID())
                continue;
            m_CurrentCamera = Resolve(entry);
            break;
        }
    }
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int queue)
{
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

void RenderManager::SetWindowRect(const Rectf& windowRect, const Rectf* viewRect)
{
    m_WindowRect = windowRect;
    m_ViewRect = viewRect != nullptr ? *viewRect : windowRect;
    for (const PPtr<Camera>& entry : m_Cameras)
    {
        if (Camera* camera = Resolve(entry))
            camera->WindowSizeHasChanged();
    }
}

void RenderManager::SetCurrentViewPort(const int viewport[4])
{
    for (int i = 0; i < 4; ++i)
        m_CurrentViewPort[i] = viewport[i];
}

RenderManager* GetRenderManager()
{
    return static_cast<RenderManager*>(GetManagerFromContext(ManagerContext::kRenderManager));
}
