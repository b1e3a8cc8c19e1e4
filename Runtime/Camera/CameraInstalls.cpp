#include "Runtime/Camera/CameraInstalls.h"

#include "External/varnix/Library/specialpasses.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The window, as the render manager lays it out, is the target again.
bool ScreenTarget(int viewport[4], bool& invertProjection)
{
    const RenderManager* render = GetRenderManager();
    RectfToViewport(render != nullptr ? render->GetWindowRect() : Rectf(0.0f, 0.0f, 0.0f, 0.0f), viewport);
    if (const GfxDevice* device = GetGfxDevicePtr())
        FlipScreenRectIfNeeded(*device, viewport);
    invertProjection = GetScreenManager().GetInvertProjectionOnScreen();
    return true;
}

// Temporary textures asked for as a fraction of the screen take the current camera's viewport.
bool CurrentCameraViewport(float& width, float& height)
{
    const RenderManager* render = GetRenderManager();
    const Camera* camera = render != nullptr ? render->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    const Rectf rect = camera->GetScreenViewportRect();
    width = rect.width;
    height = rect.height;
    return true;
}

// The camera and renderer the render queue is drawing, for the shader language's grab and
// off-screen passes.
bool IsDrawingSlot()
{
    return renderqueue::g_CurrentSlot != nullptr;
}

int CurrentCamera(Matrix4x4f& projection, Matrix4x4f& worldToCamera, bool& orthographic)
{
    const RenderManager* render = GetRenderManager();
    Camera* camera = render != nullptr ? render->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return Varnix::GetDefaultSpecialPassHooks().currentCamera(projection, worldToCamera, orthographic);
    projection = camera->GetProjectionMatrix();
    worldToCamera = camera->GetWorldToCameraMatrix();
    orthographic = camera->GetOrthographic();
    return camera->GetInstanceID();
}

Matrix4x4f DrawnObjectToWorld()
{
    const SceneSlot* slot = renderqueue::g_CurrentSlot;
    return slot != nullptr ? slot->m_ObjectMatrix : Varnix::GetDefaultSpecialPassHooks().objectToWorld();
}

// Cullers keep what renderers drew with; a material they still hold must not be drawn.
void FlushCullersHoldingMaterial(Halvo::Material& material)
{
    if (Halvo::Scene* scene = Halvo::GetScene())
    {
        if (scene->CheckForMaterialUsed(&material))
            Halvo::Culler::FlushAll();
    }
}

void RequireRenderToTexture()
{
    ImageFilters::SetRender2TextureRequired(true);
}

// The screen lays out the render manager of the manager context, whichever that is.
void LayOutForScreen(const Rectf& screen, const Rectf& laidOutFor)
{
    if (RenderManager* renderManager = GetRenderManager())
        renderManager->SetWindowRect(screen, &laidOutFor);
}

const ScreenTargetHooks kScreenTarget = {&ScreenTarget};
const CurrentViewportHooks kCurrentViewport = {&CurrentCameraViewport};
const Varnix::SpecialPassHooks kSpecialPasses = {&IsDrawingSlot, &CurrentCamera, &DrawnObjectToWorld, &LoadFullScreenOrthoMatrix};
const Halvo::MaterialRenderingHooks kMaterialRendering = {&FlushCullersHoldingMaterial, &RequireRenderToTexture};
const ScreenResizeHooks kScreenResize = {&LayOutForScreen};
}

void InstallCameraIntoLowerLayers()
{
    SetScreenTargetHooks(&kScreenTarget);
    SetCurrentViewportHooks(&kCurrentViewport);
    Varnix::SetSpecialPassHooks(&kSpecialPasses);
    Halvo::SetMaterialRenderingHooks(&kMaterialRendering);
    SetScreenResizeHooks(&kScreenResize);
}
