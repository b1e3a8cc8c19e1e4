#pragma once
// Knows every camera and renders the on-screen ones in depth order once a frame; keeps the
// objects that draw at a position of every camera's render queue, the window rectangle, the
// camera being rendered and its pixel viewport.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Rect.h"

#include <list>
#include <map>

class Camera;
class Renderable;

class RenderManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
public:
    typedef std::list<PPtr<Camera>> CameraContainer;
    // Ordered by queue; equal queues keep the order they were added in.
    typedef std::multimap<int, Renderable*> Renderables;

    explicit RenderManager(ObjectCreationMode mode);

    // Culls and renders every enabled on-screen camera in depth order. Cameras added or removed
    // meanwhile are filed when it ends, removals first.
    void RenderCameras();

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    const CameraContainer& GetOnscreenCameras() const { return m_Cameras; }
    const CameraContainer& GetOffscreenCameras() const { return m_OffScreenCameras; }

    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

    void AddCameraRenderable(Renderable* renderable, int queue);
    // Removes every entry holding the renderable.
    void RemoveCameraRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // The window in pixels, whose size every on-screen camera renders at; the view rectangle is
    // the full view the game was laid out for (the window when not given).
    void SetWindowRect(const Rectf& windowRect, const Rectf* viewRect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const Rectf& GetViewRect() const { return m_ViewRect; }
    Rectf GetZeroBaseWindowRect() const { return Rectf(0.0f, 0.0f, m_WindowRect.width, m_WindowRect.height); }

    // The pixel viewport (x, y, width, height) of the current camera, stored by its set-up.
    const int* GetCurrentViewPort() const { return m_CurrentViewPort; }
    void SetCurrentViewPort(const int viewport[4]);

    bool IsInsideRendering() const { return m_InsideRenderOrCull; }

private:
    void AddRemoveCamerasDelayed();

    Camera* m_CurrentCamera;
    CameraContainer m_Cameras;
    CameraContainer m_OffScreenCameras;
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRenderOrCull;
    Rectf m_WindowRect;
    Rectf m_ViewRect;
    int m_CurrentViewPort[4];
    Renderables m_Renderables;
};

RenderManager* GetRenderManager();
