/*
 * Carries script calls on cameras, the screen and frustum tests over to the camera object, the
 * screen manager and the culling helpers. Camera functions resolve their reference first and fall
 * back to a default value or to no action when it yields null; macros stamp out the ones that
 * differ only in the operation called. Arguments that may be null, such as shaders and target
 * textures, go through GetReferenceOptional instead. Script arrays are checked for null and length
 * before their elements are touched, because the native side works on their memory directly.
 */
#include "Runtime/Export/CameraBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/FrustumCulling.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Plane.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <vector>

// Script plane arrays are read and written in place as Plane elements, so any other size would put
// every element after the first at the wrong address.
static_assert(sizeof(Plane) == 16, "a script's plane is four floats");
// Resolutions are handed over as an array of raw structs, so the native and script layouts must
// have the same size.
static_assert(sizeof(ScreenManager::Resolution) == 12, "a script's resolution is three ints");

// Defines a getter and a setter for one property. Read and Write are pasted after "camera->", and
// Write refers to the setter's parameter, so that parameter must keep the name "value". The
// Type(...) cast turns the engine's result into what the script expects, and Type() is the answer
// without a camera, 0 for a float. Masks cross as int and are cast to UInt32, so a script's -1
// becomes 0xFFFFFFFF, every bit set.
#define HALVO_CAMERA_PROPERTY(Name, Type, SetType, Read, Write) \
    Type Camera_Get_Custom_Prop##Name(Reference<Camera> self) \
    { \
        Camera* camera = GetReference(self); \
        return camera != nullptr ? Type(camera->Read) : Type(); \
    } \
    void Camera_Set_Custom_Prop##Name(Reference<Camera> self, SetType value) \
    { \
        if (Camera* camera = GetReference(self)) \
            camera->Write; \
    }
// FieldOfView, for example, becomes Camera_Get_Custom_PropFieldOfView, which returns
// float(camera->GetFov()), and Camera_Set_Custom_PropFieldOfView, which calls SetFov(value).
HALVO_CAMERA_PROPERTY(FieldOfView, float, float, GetFov(), SetFov(value))
HALVO_CAMERA_PROPERTY(NearClipPlane, float, float, GetNear(), SetNear(value))
HALVO_CAMERA_PROPERTY(FarClipPlane, float, float, GetFar(), SetFar(value))
HALVO_CAMERA_PROPERTY(OrthographicSize, float, float, GetOrthographicSize(), SetOrthographicSize(value))
HALVO_CAMERA_PROPERTY(Orthographic, bool, ScriptingBool, GetOrthographic(), SetOrthographic(value != 0))
HALVO_CAMERA_PROPERTY(Depth, float, float, GetDepth(), SetDepth(value))
HALVO_CAMERA_PROPERTY(Aspect, float, float, GetAspect(), SetAspect(value))
HALVO_CAMERA_PROPERTY(CullingMask, int, int, GetCullingMask(), SetCullingMask(UInt32(value)))
HALVO_CAMERA_PROPERTY(ClearFlags, int, int, GetClearFlags(), SetClearFlags(UInt32(value)))
HALVO_CAMERA_PROPERTY(BackgroundColor, ColorRGBAf, ColorRGBAf, GetBackgroundColor(), SetBackgroundColor(value))
HALVO_CAMERA_PROPERTY(Rect, Rectf, Rectf, GetNormalizedViewportRect(), SetNormalizedViewportRect(value))
HALVO_CAMERA_PROPERTY(PixelRect, Rectf, Rectf, GetScreenViewportRect(), SetScreenViewportRect(value))
HALVO_CAMERA_PROPERTY(WorldToCameraMatrix, Matrix4x4f, Matrix4x4f, GetWorldToCameraMatrix(), SetWorldToCameraMatrix(value))
HALVO_CAMERA_PROPERTY(ProjectionMatrix, Matrix4x4f, Matrix4x4f, GetProjectionMatrix(), SetProjectionMatrix(value))
#undef HALVO_CAMERA_PROPERTY

#define HALVO_CAMERA_CALL(Name, Operation) \
    void Camera_CUSTOM_##Name(Reference<Camera> self) \
    { \
        if (Camera* camera = GetReference(self)) \
            camera->Operation; \
    }
HALVO_CAMERA_CALL(ResetAspect, ResetAspect())
HALVO_CAMERA_CALL(ResetWorldToCameraMatrix, ResetWorldToCameraMatrix())
HALVO_CAMERA_CALL(ResetProjectionMatrix, ResetProjectionMatrix())
HALVO_CAMERA_CALL(DoClear, DoClear())
HALVO_CAMERA_CALL(Render, StandaloneRender(0, nullptr, std::string()))
HALVO_CAMERA_CALL(RenderDontRestore, StandaloneRender(1, nullptr, std::string()))
HALVO_CAMERA_CALL(ResetReplacementShader, SetReplacementShader(nullptr, std::string()))
#undef HALVO_CAMERA_CALL

float Camera_Get_Custom_PropPixelWidth(Reference<Camera> self)
{
    Camera* camera = GetReference(self);
    // Comes from the same rectangle that the PixelRect property returns, so the two agree, and
    // setting PixelRect or Rect is the way to change it.
    return camera != nullptr ? camera->GetScreenViewportRect().width : 0.0f;
}

float Camera_Get_Custom_PropPixelHeight(Reference<Camera> self)
{
    Camera* camera = GetReference(self);
    return camera != nullptr ? camera->GetScreenViewportRect().height : 0.0f;
}

Matrix4x4f Camera_Get_Custom_PropCameraToWorldMatrix(Reference<Camera> self)
{
    Camera* camera = GetReference(self);
    return camera != nullptr ? camera->GetCameraToWorldMatrix() : Matrix4x4f();
}

Vector3f Camera_Get_Custom_PropVelocity(Reference<Camera> self)
{
    Camera* camera = GetReference(self);
    return camera != nullptr ? camera->GetVelocity() : Vector3f();
}

// Defines one point conversion. The position is dereferenced without a check once the camera is
// resolved, so the caller has to pass a valid pointer.
#define HALVO_CAMERA_POINT(Name, Operation) \
    Vector3f Camera_CUSTOM_##Name(Reference<Camera> self, const Vector3f* position) \
    { \
        Camera* camera = GetReference(self); \
        return camera != nullptr ? camera->Operation(*position) : Vector3f(); \
    }
HALVO_CAMERA_POINT(WorldToScreenPoint, WorldToScreenPoint)
HALVO_CAMERA_POINT(WorldToViewportPoint, WorldToViewportPoint)
HALVO_CAMERA_POINT(ViewportToWorldPoint, ViewportToWorldPoint)
HALVO_CAMERA_POINT(ScreenToWorldPoint, ScreenToWorldPoint)
HALVO_CAMERA_POINT(ScreenToViewportPoint, ScreenToViewportPoint)
HALVO_CAMERA_POINT(ViewportToScreenPoint, ViewportToScreenPoint)
#undef HALVO_CAMERA_POINT

// The ray through a point of the screen; its depth plays no part.
Ray Camera_CUSTOM_ScreenPointToRay(Reference<Camera> self, const Vector3f* position)
{
    Camera* camera = GetReference(self);
    return camera != nullptr ? camera->ScreenPointToRay(Vector2f(position->x, position->y)) : Ray();
}

Ray Camera_CUSTOM_ViewportPointToRay(Reference<Camera> self, const Vector3f* position)
{
    Camera* camera = GetReference(self);
    // Here too z is dropped: (0.5, 0.5, 10) gives the same ray as (0.5, 0.5, 0).
    return camera != nullptr ? camera->ViewportPointToRay(Vector2f(position->x, position->y)) : Ray();
}

void Camera_CUSTOM_RenderWithShader(Reference<Camera> self, Reference<Shader> shader, MonoString* replacementTag)
{
    // The leading 0 is what the plain Render call passes as well; RenderDontRestore passes 1. The
    // shader is optional, so a null one reaches the camera as nullptr.
    if (Camera* camera = GetReference(self))
        camera->StandaloneRender(0, GetReferenceOptional(shader), MonoStringToCpp(replacementTag));
}

void Camera_CUSTOM_SetReplacementShader(Reference<Camera> self, Reference<Shader> shader, MonoString* replacementTag)
{
    // A null shader is accepted and passed on, as ResetReplacementShader does, except that the tag
    // given here still goes along.
    if (Camera* camera = GetReference(self))
        camera->SetReplacementShader(GetReferenceOptional(shader), MonoStringToCpp(replacementTag));
}

bool Camera_CUSTOM_Internal_RenderToCubemapTexture(Reference<Camera> self, Reference<Cubemap> cubemap, int faceMask)
{
    // The target is checked before the camera, so a null cubemap is logged and answered with false
    // whatever the state of the camera.
    Cubemap* target = GetReferenceOptional(cubemap);
    if (target == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    Camera* camera = GetReference(self);
    return camera != nullptr && camera->StandaloneRenderToCubemap(target, faceMask);
}

bool Camera_CUSTOM_Internal_RenderToCubemapRT(Reference<Camera> self, Reference<RenderTexture> renderTexture, int faceMask)
{
    // Same order as for the cubemap texture: a null target is logged first, and only then is the
    // camera resolved.
    RenderTexture* target = GetReferenceOptional(renderTexture);
    if (target == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    Camera* camera = GetReference(self);
    return camera != nullptr && camera->StandaloneRenderToCubemap(target, faceMask);
}

MonoArray* Camera_Get_Custom_PropLayerCullDistances(Reference<Camera> self)
{
    Camera* camera = GetReference(self);
    if (camera == nullptr)
        return nullptr;
    // The script receives a new array of kNumLayers floats. Changing an element of it does not
    // reach the camera until the whole array is assigned back through the setter.
    return CreateStructArray(camera->GetLayerCullDistances(), Camera::kNumLayers, GetMonoManager()->GetCommonClasses().floatSingle);
}

void Camera_Set_Custom_PropLayerCullDistances(Reference<Camera> self, MonoArray* value)
{
    Camera* camera = GetReference(self);
    if (camera == nullptr)
        return;
    // The raise call is followed by a return so that the length check below never sees a null
    // array.
    if (value == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // SetLayerCullDistances gets a bare pointer and no length, so the count has to be settled
    // here. With 31 floats it would read past the end; 33 are refused too, since the match must be
    // exact.
    if (mono_array_length(value) != uintptr_t(Camera::kNumLayers))
    {
        RaiseMonoException(" Array needs to contain exactly 32 floats for layerCullDistances.");
        return;
    }
    camera->SetLayerCullDistances(mono_array_addr(value, float, 0));
}

MonoObject* Camera_Get_Custom_PropTargetTexture(Reference<Camera> self)
{
    Camera* camera = GetReference(self);
    return camera != nullptr ? ObjectToMonoObjectImpl(camera->GetTargetTexture()) : nullptr;
}

void Camera_Set_Custom_PropTargetTexture(Reference<Camera> self, Reference<RenderTexture> value)
{
    // Null is a valid value here and is passed on as "no target texture".
    if (Camera* camera = GetReference(self))
        camera->SetTargetTexture(GetReferenceOptional(value));
}

// Copying needs a live camera to copy from: without one nothing happens.
void Camera_CUSTOM_CopyFrom(Reference<Camera> self, Reference<Camera> other)
{
    Camera* camera = GetReference(self);
    if (camera == nullptr)
        return;
    if (Camera* source = GetReferenceOptional(other))
        camera->CopyFrom(*source);
}

void Camera_CUSTOM_SetupCurrent(Reference<Camera> camera)
{
    // A live camera sets itself up. A null reference instead clears the state: no current camera
    // and no active render texture.
    if (Camera* live = GetReferenceOptional(camera))
    {
        live->StandaloneSetup();
        return;
    }
    if (RenderManager* render = GetRenderManager())
        render->SetCurrentCamera(nullptr);
    // Done even when there is no render manager, so the active render texture is reset in either
    // case.
    RenderTexture::SetActive(nullptr);
}

MonoObject* Camera_Get_Custom_PropCurrent()
{
    RenderManager* render = GetRenderManager();
    return render != nullptr ? ObjectToMonoObjectImpl(render->GetCurrentCamera()) : nullptr;
}

MonoArray* Camera_Get_Custom_PropAllCameras()
{
    std::vector<Object*> cameras;
    // Only the cameras the render manager lists as on screen are collected, each resolved from its
    // PPtr to a plain pointer. Without a manager an empty list is converted.
    if (RenderManager* render = GetRenderManager())
        for (const PPtr<Camera>& camera : render->GetOnscreenCameras())
            cameras.push_back(static_cast<Camera*>(camera));
    return ContainerToMonoObjectArray(cameras, ClassID(Camera));
}

float Camera_CUSTOM_GetScreenWidth(Reference<Camera>)
{
    // The camera argument is left unnamed and is not resolved, so the answer is the same for a
    // null or destroyed camera.
    return float(GetScreenManager().GetWidth());
}

float Camera_CUSTOM_GetScreenHeight(Reference<Camera>)
{
    return float(GetScreenManager().GetHeight());
}

int Screen_Get_Custom_PropWidth()
{
    return GetScreenManager().GetWidth();
}

int Screen_Get_Custom_PropHeight()
{
    return GetScreenManager().GetHeight();
}

ScreenManager::Resolution Screen_Get_Custom_PropCurrentResolution()
{
    return GetScreenManager().GetCurrentResolution();
}

MonoArray* Screen_Get_Custom_PropResolutions()
{
    // The list is kept in a local so that its data stays valid while the script array is filled;
    // an empty list passes a null pointer with a count of 0.
    const std::vector<ScreenManager::Resolution> resolutions = GetScreenManager().GetResolutions();
    return CreateStructArray(resolutions.empty() ? nullptr : resolutions.data(), int(resolutions.size()),
        GetMonoManager()->GetCommonClasses().resolution);
}

void Screen_CUSTOM_SetResolution(int width, int height, ScriptingBool fullscreen, int preferredRefreshRate)
{
    // ScriptingBool is compared with 0 here, as in the other setters, so any nonzero value counts
    // as true.
    GetScreenManager().SetResolution(width, height, fullscreen != 0, preferredRefreshRate);
}

bool Screen_Get_Custom_PropShowCursor()
{
    return GetScreenManager().GetShowCursor();
}

void Screen_Set_Custom_PropShowCursor(ScriptingBool value)
{
    GetScreenManager().SetShowCursor(value != 0);
}

bool Screen_Get_Custom_PropLockCursor()
{
    return GetScreenManager().GetLockCursor();
}

void Screen_Set_Custom_PropLockCursor(ScriptingBool value)
{
    GetScreenManager().SetLockCursor(value != 0);
}

// The device's screen is always the whole screen.
bool Screen_Get_Custom_PropFullScreen()
{
    return true;
}

void Screen_Set_Custom_PropFullScreen(ScriptingBool value)
{
    GetScreenManager().SetIsFullScreen(value != 0);
}

void GeometryUtility_CUSTOM_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToProjectionMatrix)
{
    // The six planes are written in place: a shorter array would be written past its end.
    if (planes == nullptr)
    {
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    }
    // Longer arrays are accepted; only shorter ones raise.
    if (mono_array_length(planes) < uintptr_t(kPlaneFrustumNum))
    {
        RaiseOutOfRangeException("");
        return;
    }
    // The planes are computed in a local array and then copied over the first kPlaneFrustumNum
    // elements; whatever follows in the script's array stays as it was.
    Plane extracted[kPlaneFrustumNum];
    ExtractProjectionPlanes(*worldToProjectionMatrix, extracted);
    std::copy(extracted, extracted + kPlaneFrustumNum, mono_array_addr(planes, Plane, 0));
}

bool GeometryUtility_CUSTOM_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
{
    // A null array counts as zero planes, which leaves the mask at 0 and passes a null plane
    // pointer.
    const int count = MonoArrayLengthOrZero(planes);
    // One bit for each plane to test, bit i for plane i. Three planes give 1 + 2 + 4 = 7, and six
    // give 63, the value set directly for the usual frustum. The mask has 32 bits, so planes past
    // the 32nd are not tested, and the bound on i also keeps the shift within range.
    uint32_t mask = 0;
    if (count == 6)
        mask = 63;
    else
        for (int i = 0; i < count && i < 32; ++i)
            mask |= 1u << i;
    // The intersection call needs somewhere to write its resulting mask; only the yes or no answer
    // is used here.
    uint32_t outMask = 0;
    return IntersectAABBFrustum(*bounds, count > 0 ? mono_array_addr(planes, Plane, 0) : nullptr, mask, outMask);
}
