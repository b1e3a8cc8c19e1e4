/*
 * Declares the entry points that script calls land on, named by a fixed pattern: _Get_Custom_Prop
 * and _Set_Custom_Prop for the two halves of a property, _CUSTOM_ for a method. Small values such
 * as matrices, colours and rectangles are returned by value, so their headers are included in
 * full, while engine objects travel as Reference arguments or as MonoObject results.
 */
#pragma once
// The native side of the scripts' Camera, Screen and GeometryUtility classes: camera settings and
// matrices, conversions between world, viewport and screen, rendering by hand, the screen's size
// and the frustum tests. Each instance call resolves its camera as a required argument.
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

// These four appear only as the argument of Reference, so a forward declaration is enough and the
// rendering headers stay out of this one.
class Camera;
class Cubemap;
class RenderTexture;
class Shader;

// Declares a getter and setter pair. Type and SetType are separate because a flag comes in as
// ScriptingBool but goes out as bool, as Orthographic shows. The source file has a list of the
// same names with the operations behind them, so a new property needs an entry in both.
#define HALVO_CAMERA_PROPERTY(Name, Type, SetType) \
    Type Camera_Get_Custom_Prop##Name(Reference<Camera> self); \
    void Camera_Set_Custom_Prop##Name(Reference<Camera> self, SetType value);
HALVO_CAMERA_PROPERTY(FieldOfView, float, float)
HALVO_CAMERA_PROPERTY(NearClipPlane, float, float)
HALVO_CAMERA_PROPERTY(FarClipPlane, float, float)
HALVO_CAMERA_PROPERTY(OrthographicSize, float, float)
HALVO_CAMERA_PROPERTY(Orthographic, bool, ScriptingBool)
HALVO_CAMERA_PROPERTY(Depth, float, float)
HALVO_CAMERA_PROPERTY(Aspect, float, float)
HALVO_CAMERA_PROPERTY(CullingMask, int, int)
HALVO_CAMERA_PROPERTY(ClearFlags, int, int)
HALVO_CAMERA_PROPERTY(BackgroundColor, ColorRGBAf, ColorRGBAf)
HALVO_CAMERA_PROPERTY(Rect, Rectf, Rectf)
HALVO_CAMERA_PROPERTY(PixelRect, Rectf, Rectf)
HALVO_CAMERA_PROPERTY(WorldToCameraMatrix, Matrix4x4f, Matrix4x4f)
HALVO_CAMERA_PROPERTY(ProjectionMatrix, Matrix4x4f, Matrix4x4f)
#undef HALVO_CAMERA_PROPERTY
void Camera_CUSTOM_ResetAspect(Reference<Camera> self);
// Pixel width and height have no setters of their own; they follow the camera's pixel rectangle.
float Camera_Get_Custom_PropPixelWidth(Reference<Camera> self);
float Camera_Get_Custom_PropPixelHeight(Reference<Camera> self);
// Read-only: the view is changed through the WorldToCameraMatrix property.
Matrix4x4f Camera_Get_Custom_PropCameraToWorldMatrix(Reference<Camera> self);
void Camera_CUSTOM_ResetWorldToCameraMatrix(Reference<Camera> self);
void Camera_CUSTOM_ResetProjectionMatrix(Reference<Camera> self);
Vector3f Camera_Get_Custom_PropVelocity(Reference<Camera> self);
// The six conversions take the point by pointer and read it without a null check.
Vector3f Camera_CUSTOM_WorldToScreenPoint(Reference<Camera> self, const Vector3f* position);
Vector3f Camera_CUSTOM_WorldToViewportPoint(Reference<Camera> self, const Vector3f* position);
Vector3f Camera_CUSTOM_ViewportToWorldPoint(Reference<Camera> self, const Vector3f* position);
Vector3f Camera_CUSTOM_ScreenToWorldPoint(Reference<Camera> self, const Vector3f* position);
Vector3f Camera_CUSTOM_ScreenToViewportPoint(Reference<Camera> self, const Vector3f* position);
Vector3f Camera_CUSTOM_ViewportToScreenPoint(Reference<Camera> self, const Vector3f* position);
Ray Camera_CUSTOM_ScreenPointToRay(Reference<Camera> self, const Vector3f* position);
Ray Camera_CUSTOM_ViewportPointToRay(Reference<Camera> self, const Vector3f* position);
void Camera_CUSTOM_DoClear(Reference<Camera> self);
void Camera_CUSTOM_Render(Reference<Camera> self);
void Camera_CUSTOM_RenderWithShader(Reference<Camera> self, Reference<Shader> shader, MonoString* replacementTag);
void Camera_CUSTOM_RenderDontRestore(Reference<Camera> self);
void Camera_CUSTOM_SetReplacementShader(Reference<Camera> self, Reference<Shader> shader, MonoString* replacementTag);
void Camera_CUSTOM_ResetReplacementShader(Reference<Camera> self);
// False when the target is null, which is also logged, when the camera cannot be resolved, or when
// the rendering itself reports false.
bool Camera_CUSTOM_Internal_RenderToCubemapTexture(Reference<Camera> self, Reference<Cubemap> cubemap, int faceMask);
bool Camera_CUSTOM_Internal_RenderToCubemapRT(Reference<Camera> self, Reference<RenderTexture> renderTexture, int faceMask);
MonoArray* Camera_Get_Custom_PropLayerCullDistances(Reference<Camera> self);
// Raises for a null array or for any length other than Camera::kNumLayers, and leaves the camera's
// distances unchanged in both cases.
void Camera_Set_Custom_PropLayerCullDistances(Reference<Camera> self, MonoArray* value);
MonoObject* Camera_Get_Custom_PropTargetTexture(Reference<Camera> self);
void Camera_Set_Custom_PropTargetTexture(Reference<Camera> self, Reference<RenderTexture> value);
void Camera_CUSTOM_CopyFrom(Reference<Camera> self, Reference<Camera> other);
// Null is meaningful here: it clears the current camera and the active render texture.
void Camera_CUSTOM_SetupCurrent(Reference<Camera> camera);
// Null when there is no render manager.
MonoObject* Camera_Get_Custom_PropCurrent();
MonoArray* Camera_Get_Custom_PropAllCameras();
// Size of the whole screen as a float, whichever camera is passed; the pixel width and height
// above are the camera's own.
float Camera_CUSTOM_GetScreenWidth(Reference<Camera> self);
float Camera_CUSTOM_GetScreenHeight(Reference<Camera> self);

int Screen_Get_Custom_PropWidth();
int Screen_Get_Custom_PropHeight();
ScreenManager::Resolution Screen_Get_Custom_PropCurrentResolution();
MonoArray* Screen_Get_Custom_PropResolutions();
void Screen_CUSTOM_SetResolution(int width, int height, ScriptingBool fullscreen, int preferredRefreshRate);
bool Screen_Get_Custom_PropShowCursor();
void Screen_Set_Custom_PropShowCursor(ScriptingBool value);
bool Screen_Get_Custom_PropLockCursor();
void Screen_Set_Custom_PropLockCursor(ScriptingBool value);
bool Screen_Get_Custom_PropFullScreen();
void Screen_Set_Custom_PropFullScreen(ScriptingBool value);

// Writes the six planes of the matrix's frustum into a Plane array of at least six elements.
void GeometryUtility_CUSTOM_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToProjectionMatrix);
// Takes any number of planes, of which the first 32 are tested. A null or empty array means that
// no plane is tested.
bool GeometryUtility_CUSTOM_TestPlanesAABB(MonoArray* planes, const AABB* bounds);
