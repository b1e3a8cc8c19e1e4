/*
 * Turns a camera's settings and transform into view, projection and clip matrices, then culls and
 * draws the scene with them. Changed settings and the transform message mark matrices dirty; the
 * getters rebuild them on demand, unless a caller has supplied its own. DoCull fills
 * m_VisibleSlots, and RenderCamera then runs setup, pre layers, clear and scene, post layers,
 * image filters and the GUI layer in that order. StandaloneRender does both for one camera and can
 * put the previous device state back. Changing the depth or target texture refiles a registered
 * camera in the render manager.
 */
#include "Runtime/Camera/Camera.h"

#include "External/varnix/Library/globalproperties.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Viewport.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(Camera, Camera, false, &Camera::InitializeClass, nullptr)

namespace
{
// The background colour of a new camera, as bytes.
const ColorRGBAf kDefaultBackgroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
const Rectf kUnitRect(0.0f, 0.0f, 1.0f, 1.0f);

// Keeps a viewport inside the window or texture; one already inside stays exactly as it is.
void ClampToUnitRect(Rectf& rect)
{
    if (rect.x >= 0.0f && rect.y >= 0.0f && rect.width >= 0.0f && rect.height >= 0.0f && rect.x + rect.width <= 1.0f
        && rect.y + rect.height <= 1.0f)
        return;
    rect.Clamp(kUnitRect);
}

// Masks older files stored in place of a clear mode.
const UInt32 kOldDepthOnlyMask = 0x100;
const UInt32 kOldSolidColorMask = 0x4000;
// 0x4000 | 0x100, the two masks above in one value.
const UInt32 kOldSolidColorAndDepthMask = 0x4100;
}

// Subscribes to kTransformChanged; without it TransformChanged would not run and the cached view
// matrix would stay behind when the camera moves. The name conversion lets data saved as "is ortho
// graphic" load into the field transferred as "orthographic".
void Camera::InitializeClass()
{
    REGISTER_MESSAGE(Camera, kTransformChanged, TransformChanged, int);
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
}

Camera::Camera(ObjectCreationMode mode)
    : Behaviour(mode)
    , m_CurrentTargetTexture(nullptr)
    , m_RenderQueue(CreateRetainedQueue())
{
    m_VisibleSlots.reserve(200);
    m_ImageFilters.SetOwner(this);
    ResetDefaults();
}

Camera::~Camera()
{
    DeleteRetainedQueue(m_RenderQueue);
    ClearIntermediateRendererList(m_IntermediateRenderers, 0);
    // The render manager keeps the current camera as a pointer.
    RenderManager* render = GetRenderManager();
    // m_IsAdded alone is not enough: StandaloneSetup, or StandaloneRender with non-zero flags,
    // makes a camera current without adding it, and the render manager would then keep a pointer
    // to a destroyed object.
    if (render != nullptr && (m_IsAdded || render->GetCurrentCamera() == this))
        render->RemoveCamera(this);
}

void Camera::ResetDefaults()
{
    m_ClearFlags = kSkybox;
    m_BackGroundColor = kDefaultBackgroundColor;
    m_NormalizedViewPortRect = kUnitRect;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Depth = 0.0f;
    m_Velocity = Vector3f::zero;
    m_LastPosition = Vector3f::zero;
    m_OrthographicSize = 100.0f;
    m_FieldOfView = 60.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    std::fill(m_LayerCullDistances, m_LayerCullDistances + kNumLayers, 0.0f);
    m_Aspect = 1.0f;
    // The identities are placeholders: with the dirty and implicit flags set below, the first
    // query rebuilds each matrix from the transform and the settings.
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_ImplicitWorldToCameraMatrix = true;
    m_ImplicitProjectionMatrix = true;
    m_ImplicitAspect = true;
    m_Orthographic = false;
    m_TargetTexture = PPtr<RenderTexture>();
    m_ReplacementShader = PPtr<Shader>();
    m_ReplacementTag.clear();
}

void Camera::Reset()
{
    Super::Reset();
    ResetDefaults();
}

// The quoted names and the order of the fields are the saved format, so renaming or moving one
// changes how existing data is read. Aspect, velocity and the matrices are not part of it.
template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kDontAnimate);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kDontAnimate);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kDontAnimate);
    transfer.Transfer(m_Orthographic, "orthographic");
    // The bool does not fill four bytes; aligning puts the float after it back on a boundary.
    // Dropping this would shift everything that follows in binary data.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");

    // Older cameras kept their projection in a record of its own; without one its defaults hold.
    if (!transfer.IsCurrentVersion())
    {
        Viewport viewport;
        transfer.Transfer(viewport, "m_Viewport");
        m_OrthographicSize = viewport.m_OrthographicSize;
        m_NearClip = viewport.m_NearClip;
        m_FarClip = viewport.m_FarClip;
        m_FieldOfView = viewport.m_FieldOfView;
        m_Orthographic = viewport.m_Orthographic;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Camera)

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Noted before the base class runs, because that call may itself add or remove the camera;
    // only one that was registered before and still is needs to be filed again.
    const bool wasAdded = m_IsAdded;
    Super::AwakeFromLoad(mode);
    // Data changed in place may have moved the camera in depth or onto a texture.
    if ((mode & kDidLoadFromDisk) == 0 && wasAdded && m_IsAdded)
        RefileInRenderManager();
    // Loaded values bypass the setters, so their work is done here: the viewport is clamped, the
    // matrices are marked dirty and an implicit aspect is derived again.
    ClampToUnitRect(m_NormalizedViewPortRect);
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    WindowSizeHasChanged();
    HandleClearFlagsBackwardsCompatibility();
}

// A value from kSkybox to kDontClear is already a mode and stays. Anything else is converted, the
// skybox case first: a perspective camera with an enabled Skybox component and a skybox material
// in the render settings gets kSkybox even if it holds 0x4100. Failing that, 0x100 becomes
// kDepthOnly, 0x4000 and 0x4100 become kSolidColor, 0 becomes kDontClear, and an unknown value
// falls back to kSkybox.
void Camera::HandleClearFlagsBackwardsCompatibility()
{
    if (m_ClearFlags >= kSkybox && m_ClearFlags <= kDontClear)
        return;
    const Halvo::GameObject* gameObject = GetGameObjectPtr();
    const Skybox* skybox = gameObject != nullptr ? gameObject->QueryComponent<Skybox>() : nullptr;
    const RenderSettings* settings = GetRenderSettings();
    const bool hasSkyboxMaterial = settings != nullptr
        && dynamic_instanceID_cast<Halvo::Material*>(settings->GetSkyboxMaterial().GetInstanceID()) != nullptr;
    if (skybox != nullptr && skybox->GetEnabled() && hasSkyboxMaterial && !m_Orthographic)
        m_ClearFlags = kSkybox;
    else if (m_ClearFlags == kOldDepthOnlyMask)
        m_ClearFlags = kDepthOnly;
    else if (m_ClearFlags == kOldSolidColorMask || m_ClearFlags == kOldSolidColorAndDepthMask)
        m_ClearFlags = kSolidColor;
    else if (m_ClearFlags == 0)
        m_ClearFlags = kDontClear;
    else
        m_ClearFlags = kSkybox;
}

void Camera::AddToManager()
{
    if (RenderManager* render = GetRenderManager())
        render->AddCamera(this);
    WindowSizeHasChanged();
    // Starting from the present position with zero velocity keeps a move made while unregistered
    // from counting as speed in the next render.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
}

void Camera::RemoveFromManager()
{
    m_Culler.Flush();
    if (RenderManager* render = GetRenderManager())
        render->RemoveCamera(this);
}

// Removing and adding again files the camera under its present depth and target texture. It has
// side effects: the culler is flushed and AddToManager zeroes the velocity, which CopyFrom has to
// save around the call.
void Camera::RefileInRenderManager()
{
    RemoveFromManager();
    AddToManager();
}

bool Camera::IsValidToRender() const
{
    const Rectf& viewport = m_NormalizedViewPortRect;
    // Written as a negated "greater than" so that a NaN size fails as well; the test of near
    // against far has the same form.
    if (!(viewport.width > 1e-5f && viewport.height > 1e-5f))
        return false;
    if (!std::isfinite(m_NearClip) || !std::isfinite(m_FarClip) || !(m_NearClip < m_FarClip))
        return false;
    // An orthographic camera may have its near plane at or behind its own position; a perspective
    // projection works only with a near distance above 0.
    return m_Orthographic || m_NearClip > 0.0f;
}

void Camera::DoCull(bool force, const Vector3f& position, bool useVisibilityTree)
{
    if (!IsValidToRender())
        return;
    Halvo::Culler::SetLocked(true);
    // A renderable's PreCull may register or drop renderables.
    if (RenderManager* render = GetRenderManager())
    {
        std::vector<Renderable*> renderables;
        renderables.reserve(render->GetRenderables().size());
        for (const auto& entry : render->GetRenderables())
            renderables.push_back(entry.second);
        for (Renderable* renderable : renderables)
            renderable->PreCull();
    }
    if (Halvo::GameObject* gameObject = GetGameObjectPtr())
    {
        // Sent before the clip matrix, culling mask and cull distances are read, so a handler can
        // still change them for this cull.
        MessageData data;
        gameObject->SendMessageAny(kPreCull, data);
    }
    // Cleared even when no cull follows, so that an inactive camera does not draw the slots of an
    // earlier frame. StandaloneRender passes force to cull for a disabled camera too.
    m_VisibleSlots.clear();
    if (force || IsActiveAndEnabled())
    {
        float distances[kNumLayers];
        GetRelativeCullDistances(distances);
        m_Culler.Cull(position, GetWorldToClipMatrix(), m_CullingMask.m_Bits, distances, &m_IntermediateRenderers, &m_VisibleSlots,
            useVisibilityTree);
    }
    Halvo::Culler::SetLocked(false);
}

Vector2f Camera::GetParentViewSize() const
{
    const RenderManager* render = GetRenderManager();
    if (render == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(render->GetWindowRect().width, render->GetWindowRect().height);
}

Vector2f Camera::GetRenderSize() const
{
    // Render textures have no size until cameras render into them.
    if (GetTargetTexture() != nullptr)
        return Vector2f(0.0f, 0.0f);
    return GetParentViewSize();
}

// With an 800 by 600 window and a viewport of (0.5, 0, 0.5, 1) the result is (400, 0, 400, 600).
// While a target texture is set, GetRenderSize is 0 by 0 and the rectangle is empty.
Rectf Camera::GetScreenViewportRect() const
{
    const Vector2f size = GetRenderSize();
    const Rectf& v = m_NormalizedViewPortRect;
    Rectf rect(v.x * size.x, v.y * size.y, v.width * size.x, v.height * size.y);
    rect.Clamp(Rectf(0.0f, 0.0f, size.x, size.y));
    return rect;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    ClampToUnitRect(m_NormalizedViewPortRect);
    WindowSizeHasChanged();
    SetDirty();
}

void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    const Vector2f size = GetRenderSize();
    // Nothing to measure against: the viewport stays as it was.
    if (!(size.x > 0.0f && size.y > 0.0f))
        return;
    SetNormalizedViewportRect(Rectf(pixels.x / size.x, pixels.y / size.y, pixels.width / size.x, pixels.height / size.y));
}

// Derives the aspect again from the pixel rectangle unless SetAspect has fixed it: 400 by 600
// gives about 0.667. The projection depends on the aspect, and the clip matrix on the projection,
// so both are marked in either case.
void Camera::WindowSizeHasChanged()
{
    if (m_ImplicitAspect)
    {
        // An empty viewport has no aspect: the last one stays.
        const Rectf rect = GetScreenViewportRect();
        if (rect.width > 0.0f && rect.height > 0.0f)
            m_Aspect = rect.width / rect.height;
    }
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetAspect()
{
    m_ImplicitAspect = true;
    WindowSizeHasChanged();
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // A matrix given to SetWorldToCameraMatrix is returned as it is: TransformChanged still sets
    // the dirty flag, but nothing is rebuilt until ResetWorldToCameraMatrix turns the implicit
    // flag back on.
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        // The camera looks down its negative z axis.
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Transform* transform = QueryComponent<Transform>();
        Matrix4x4f worldToLocal;
        if (transform != nullptr)
            worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        else
            worldToLocal.SetIdentity();
        // The transform is applied first, then the flip: for an unrotated camera at the origin the
        // world point (0, 0, 5) becomes (0, 0, -5). Using the matrix without scale keeps a scaled
        // game object from stretching the view.
        m_WorldToCameraMatrix = flipZ * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        GetImplicitProjectionMatrix(m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

void Camera::GetImplicitProjectionMatrix(Matrix4x4f& out) const
{
    if (!m_Orthographic)
        out.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
    else
    {
        // m_OrthographicSize is half the visible height. Size 100 with aspect 1.5 gives a half
        // width of 150, so the view spans -150 to 150 across and -100 to 100 up.
        const float halfWidth = m_OrthographicSize * m_Aspect;
        out.SetOrtho(-halfWidth, halfWidth, -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
    }
}

// This product has a dirty flag of its own, so code that changes the view or the projection must
// set m_DirtyWorldToClipMatrix as well; otherwise culling and picking go on with the old one. The
// two getters refresh their matrices first, and the product applies the view before the
// projection.
const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetIdentity();
    InvertMatrix4x4_Full(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

// The implicit flag goes off so that later changes to the field of view, clip planes or aspect do
// not overwrite the matrix; ResetProjectionMatrix undoes this.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    ProjectionSettingsChanged();
}

void Camera::ProjectionSettingsChanged()
{
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::TransformChanged(int)
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::GetPixelViewport(int viewport[4]) const
{
    RectfToViewport(GetScreenViewportRect(), viewport);
}

// With the rectangle (400, 0, 400, 600) the viewport point (0.5, 0.5) lands on pixel (600, 300). z
// passes through unchanged, as the distance ScreenToWorldPoint takes.
Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    const Rectf rect = GetScreenViewportRect();
    return Vector3f(rect.x + v.x * rect.width, rect.y + v.y * rect.height, v.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf rect = GetScreenViewportRect();
    if (!(rect.width > 0.0f && rect.height > 0.0f))
        return Vector3f::zero;
    return Vector3f((s.x - rect.x) / rect.width, (s.y - rect.y) / rect.height, s.z);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& world, bool* ok) const
{
    int viewport[4];
    GetPixelViewport(viewport);
    Vector3f screen;
    const bool projected = CameraProject(world, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), viewport, screen);
    if (ok != nullptr)
        *ok = projected;
    return screen;
}

// screen.z is a distance from the camera in world units, not a depth buffer value:
// ScreenPointToRay passes the near clip distance and CalculateFarPlaneWorldSpaceLength the far
// one. A clip matrix that cannot be inverted gives the zero vector.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& screen) const
{
    int viewport[4];
    GetPixelViewport(viewport);
    Matrix4x4f clipToWorld;
    if (!InvertMatrix4x4_Full(GetWorldToClipMatrix(), clipToWorld))
        return Vector3f::zero;
    Vector3f world;
    CameraUnProject(screen, GetCameraToWorldMatrix(), clipToWorld, viewport, world);
    return world;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& world) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(world));
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

Ray Camera::ScreenPointToRay(const Vector2f& screen) const
{
    int viewport[4];
    GetPixelViewport(viewport);
    Matrix4x4f clipToWorld;
    if (InvertMatrix4x4_Full(GetWorldToClipMatrix(), clipToWorld))
    {
        const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
        Vector3f nearPoint, farPoint;
        // Two points under the pixel, at the near plane and one unit beyond it, define the ray. It
        // starts on the near plane and not at the camera, so an orthographic camera gets parallel
        // rays with different origins.
        if (CameraUnProject(Vector3f(screen.x, screen.y, m_NearClip), cameraToWorld, clipToWorld, viewport, nearPoint)
            && CameraUnProject(Vector3f(screen.x, screen.y, m_NearClip + 1.0f), cameraToWorld, clipToWorld, viewport, farPoint))
        {
            const Vector3f along = farPoint - nearPoint;
            const float length = Magnitude(along);
            // Checked before the division: points that coincide, or infinite or NaN coordinates,
            // have no usable direction. The fallback is a ray from the camera's position along
            // world z.
            if (length > 1e-6f && std::isfinite(length))
                return Ray(nearPoint, along / length);
        }
    }
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

Ray Camera::ViewportPointToRay(const Vector2f& viewport) const
{
    const Vector3f screen = ViewportToScreenPoint(Vector3f(viewport.x, viewport.y, 0.0f));
    return ScreenPointToRay(Vector2f(screen.x, screen.y));
}

// Measures the far plane's width by taking the two corners on the rect.y edge back to world space
// at the far clip distance. An orthographic camera with size 100 and aspect 1.5 gives about 300.
float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    const Rectf rect = GetScreenViewportRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(right - left);
}

void Camera::SetClearFlags(UInt32 flags)
{
    m_ClearFlags = flags;
    SetDirty();
}

void Camera::SetBackgroundColor(const ColorRGBAf& color)
{
    m_BackGroundColor = color;
    SetDirty();
}

void Camera::SetCullingMask(UInt32 mask)
{
    m_CullingMask.m_Bits = mask;
    SetDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    SetDirty();
    if (m_IsAdded)
        RefileInRenderManager();
}

// The value is not checked here: a near distance that does not fit the far one is accepted, and
// IsValidToRender then keeps the camera from culling and drawing. Near and far can therefore be
// changed one after the other in either order.
void Camera::SetNear(float nearClip)
{
    m_NearClip = nearClip;
    ProjectionSettingsChanged();
    SetDirty();
}

void Camera::SetFar(float farClip)
{
    m_FarClip = farClip;
    ProjectionSettingsChanged();
    SetDirty();
}

void Camera::SetFov(float fieldOfView)
{
    m_FieldOfView = fieldOfView;
    ProjectionSettingsChanged();
    SetDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    ProjectionSettingsChanged();
    SetDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    ProjectionSettingsChanged();
    SetDirty();
}

void Camera::SetLayerCullDistances(const float distances[kNumLayers])
{
    std::copy(distances, distances + kNumLayers, m_LayerCullDistances);
    SetDirty();
}

void Camera::GetRelativeCullDistances(float distances[kNumLayers]) const
{
    // The culler gets distances relative to the far plane: 300 with a far clip of 1000 becomes
    // -700. 0 stays 0, so such a layer reaches as far as the far plane.
    for (int i = 0; i < kNumLayers; ++i)
        distances[i] = m_LayerCullDistances[i] == 0.0f ? 0.0f : m_LayerCullDistances[i] - m_FarClip;
}

RenderTexture* Camera::GetTargetTexture() const
{
    return dynamic_instanceID_cast<RenderTexture*>(m_TargetTexture.GetInstanceID());
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    const PPtr<RenderTexture> reference(texture);
    // Setting the same texture again must not refile the camera, which would zero its velocity.
    if (reference == m_TargetTexture)
        return;
    m_TargetTexture = reference;
    SetDirty();
    if (m_IsAdded)
        RefileInRenderManager();
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* transform = QueryComponent<Transform>();
    const Transform* otherTransform = other.QueryComponent<Transform>();
    if (transform != nullptr && otherTransform != nullptr)
    {
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(otherTransform->GetRotation());
    }
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    const Halvo::GameObject* otherGameObject = other.GetGameObjectPtr();
    if (gameObject != nullptr && otherGameObject != nullptr)
        gameObject->SetLayer(int(otherGameObject->GetLayer()));

    // Compared before the fields are overwritten below; afterwards the two cameras would look
    // equal and the refiling would be skipped.
    const bool refile = m_Depth != other.m_Depth || m_TargetTexture != other.m_TargetTexture;
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    SetDirty();
    // A copied depth or target texture must reach the render manager's lists, or the camera
    // would keep its old place (or be drawn into the window while it has a texture).
    if (refile && m_IsAdded)
    {
        const Vector3f velocity = m_Velocity;
        const Vector3f lastPosition = m_LastPosition;
        RefileInRenderManager();
        m_Velocity = velocity;
        m_LastPosition = lastPosition;
    }
}

Vector3f Camera::GetPosition() const
{
    const Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

// Stores the bare pointer and does not look for duplicates: a layer added twice runs twice and
// needs two removals, as RemoveRenderable erases one entry. A layer must be removed before it is
// destroyed.
void Camera::AddRenderable(CameraRenderable* layer)
{
    m_RenderLayers.push_back(layer);
}

void Camera::RemoveRenderable(CameraRenderable* layer)
{
    std::vector<CameraRenderable*>::iterator it = std::find(m_RenderLayers.begin(), m_RenderLayers.end(), layer);
    if (it != m_RenderLayers.end())
        m_RenderLayers.erase(it);
}

// ---- rendering

namespace
{
using Varnix::FastPropertyName;

const float kPi = 3.1415927f;

Varnix::GlobalPropertySheet* CameraSharedSheet()
{
    return Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
}

// What a standalone render puts back when it is done.
struct SavedRenderState
{
    int material, shader, subShader, pass;
    int viewport[4];
    int renderTexture;
    Camera* camera;
};

// Each call must be matched by RestoreRenderState, because the matrices pushed here are popped
// there. An ID of 0 stands for no material, shader or render texture.
SavedRenderState StoreRenderState()
{
    SavedRenderState state;
    Halvo::Material* currentMaterial = nullptr;
    Shader* currentShader = nullptr;
    Halvo::Material::GetCurrentState(currentMaterial, currentShader, state.subShader, state.pass);
    // Kept by instance ID: what the camera renders may destroy either before it is put back.
    state.material = currentMaterial != nullptr ? currentMaterial->GetInstanceID() : 0;
    state.shader = currentShader != nullptr ? currentShader->GetInstanceID() : 0;
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(state.viewport);
    state.renderTexture = RenderTexture::GetActive() != nullptr ? RenderTexture::GetActive()->GetInstanceID() : 0;
    const RenderManager* render = GetRenderManager();
    state.camera = render != nullptr ? render->GetCurrentCamera() : nullptr;
    device.PushMVPMatrices();
    return state;
}

void RestoreRenderState(const SavedRenderState& state)
{
    if (RenderManager* render = GetRenderManager())
        render->SetCurrentCamera(state.camera);
    // Image filters only: the target, viewport and matrices come back below.
    if (state.camera != nullptr)
        state.camera->PrepareImageFiltersForRestore();
    GfxDevice& device = GetGfxDevice();
    Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(state.material);
    Shader* shader = dynamic_instanceID_cast<Shader*>(state.shader);
    if (material != nullptr && shader != nullptr)
        material->SetPassWithShader(state.pass, shader, state.subShader);
    RenderTexture::SetActive(dynamic_instanceID_cast<RenderTexture*>(state.renderTexture));
    device.SetViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
    device.PopMVPMatrices();
}
}

void Camera::RenderCamera(int flags, Shader* replacement, const std::string& tag)
{
    if (!IsValidToRender())
        return;
    // Without a device (tools, tests of the frame's order) nothing is drawn; the camera is still
    // current and its one-frame renderers still go.
    if (GetGfxDevicePtr() == nullptr)
    {
        if (RenderManager* render = GetRenderManager())
            render->SetCurrentCamera(this);
        ClearIntermediateRendererList(m_IntermediateRenderers, 0);
        return;
    }
    // Taken before the fallback to the stored shader. Only a shader passed in by the caller
    // suppresses the pre and post render messages and the image filters; one from
    // SetReplacementShader changes the drawing and keeps them.
    const bool explicitReplacement = replacement != nullptr;
    if (replacement == nullptr)
        replacement = dynamic_instanceID_cast<Shader*>(m_ReplacementShader.GetInstanceID());
    Halvo::Culler::SetLocked(true);

    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManager();
    // The distance moved since the last render times one over the frame time: 2 units at an
    // inverse delta of 50 is 100 units per second. Without a time manager it is 0.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;

    if (RenderManager* render = GetRenderManager())
        render->SetCurrentCamera(this);
    DoSetup(explicitReplacement ? flags : flags | kRenderFlagPrepareImageFilters);
    DoRenderPreLayers(replacement, tag);
    DoRender(nullptr, explicitReplacement, replacement, tag);
    // Asked after DoRender, as a message handler may have disabled the camera meanwhile. A
    // standalone render runs the layers even for a disabled camera.
    const bool runLayers = (flags & kRenderFlagStandalone) != 0 || GetEnabled();
    if (runLayers)
    {
        DoRenderPostLayers(replacement, tag);
        if (!explicitReplacement)
            m_ImageFilters.DoRender(GetTargetTexture());
    }
    m_ImageFilters.Cleanup();
    // The filters are done, so the camera's own target counts as current again and
    // GetRenderRectangle answers with the screen viewport, no longer with the full size of an
    // intermediate texture. What the last layers draw is not filtered.
    m_CurrentTargetTexture = GetTargetTexture();
    if (runLayers)
        DoRenderLastLayers(explicitReplacement ? replacement : nullptr, tag);
    Halvo::Culler::SetLocked(false);
    // Queued for this render only, drawn or not.
    ClearIntermediateRendererList(m_IntermediateRenderers, 0);
}

void Camera::DoSetup(int flags)
{
    RenderTexture* target = GetTargetTexture();
    if (flags & kRenderFlagPrepareImageFilters)
        m_ImageFilters.Prepare(target);
    // With image filters this may be an intermediate texture in place of the target. Prepare has
    // to run before it, and GetRenderRectangle below depends on the result.
    m_CurrentTargetTexture = m_ImageFilters.CalcSourceTexture(0, target);
    RenderManager* render = GetRenderManager();
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    if (render != nullptr)
        render->SetCurrentViewPort(viewport);
    GfxDevice& device = GetGfxDevice();
    if (flags & kRenderFlagSetRenderTarget)
    {
        RenderTexture::SetActive(m_CurrentTargetTexture);
        if (m_CurrentTargetTexture != nullptr)
            RectfToViewport(GetRenderRectangle(), viewport);
        else if (render != nullptr)
            std::copy(render->GetCurrentViewPort(), render->GetCurrentViewPort() + 4, viewport);
        FlipScreenRectIfNeeded(device, viewport);
        device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    device.SetProjectionMatrix(GetProjectionMatrix().GetPtr(), m_Orthographic);
    device.SetMatrix(GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderProps();
}

void Camera::PrepareImageFiltersForRestore()
{
    DoSetup(kRenderFlagPrepareImageFilters);
}

void Camera::StandaloneSetup()
{
    if (RenderManager* render = GetRenderManager())
        render->SetCurrentCamera(this);
    DoSetup(kRenderFlagSetRenderTarget);
}

Rectf Camera::GetRenderRectangle() const
{
    // An intermediate texture of the image filters is drawn whole.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(m_CurrentTargetTexture->GetDataWidth()), float(m_CurrentTargetTexture->GetDataHeight()));
    return GetScreenViewportRect();
}

void Camera::SetCameraShaderProps()
{
    Varnix::GlobalPropertySheet* sheet = CameraSharedSheet();
    if (sheet == nullptr)
        return;
    static const FastPropertyName kWorldToCameraName("_WorldToCamera");
    static const FastPropertyName kCameraToWorldName("_CameraToWorld");
    static const FastPropertyName kReflectionName("_Reflection");
    static const FastPropertyName kTimeName("_Time");
    static const FastPropertyName kSinTimeName("_SinTime");
    static const FastPropertyName kCosTimeName("_CosTime");
    static const FastPropertyName kPiTimeName("_PiTime");
    static const FastPropertyName kProjectionParamsName("_ProjectionParams");
    static const FastPropertyName kZBufferParamsName("_ZBufferParams");

    const Transform* transform = QueryComponent<Transform>();
    Matrix4x4f worldToCamera, cameraToWorld;
    worldToCamera.SetIdentity();
    cameraToWorld.SetIdentity();
    if (transform != nullptr)
    {
        // Read from the transform and not from GetWorldToCameraMatrix, so these two lack the z
        // flip and ignore a view matrix set by hand.
        worldToCamera = transform->GetWorldToLocalMatrixNoScale();
        cameraToWorld = transform->GetLocalToWorldMatrixNoScale();
    }
    // Rotation only.
    worldToCamera.SetPosition(Vector3f::zero);
    cameraToWorld.SetPosition(Vector3f::zero);
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    cameraToWorld = cameraToWorld * flipY;
    sheet->SetMatrix(kWorldToCameraName, worldToCamera);
    sheet->SetMatrix(kCameraToWorldName, cameraToWorld);
    sheet->SetMatrix(kReflectionName, cameraToWorld);

    const TimeManager* time = GetTimeManager();
    const float t = time != nullptr ? float(time->GetCurTime()) : 0.0f;
    sheet->SetVector(kTimeName, t / 20.0f, t, 2.0f * t, 3.0f * t);
    sheet->SetVector(kSinTimeName, std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    sheet->SetVector(kCosTimeName, std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Wrapped at pi: for t = 4 the first value is about 0.858. This keeps the numbers small
    // however long the time runs.
    sheet->SetVector(kPiTimeName, std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi), std::fmod(4.0f * t, kPi));

    const GfxDevice* device = GetGfxDevicePtr();
    const float flip = device != nullptr && device->GetInvertProjectionMatrix() ? -1.0f : 1.0f;
    sheet->SetVector(kProjectionParamsName, flip, m_NearClip, m_FarClip, 1.0f / m_FarClip);
    // With near 1 and far 1000, q is 1000 and the vector is (-999, 1000, -0.999, 1). A shader gets
    // the distance as a fraction of far from 1 / (x * depth + y): 0.001 at depth 0 and 1 at depth
    // 1.
    const float q = m_FarClip / m_NearClip;
    sheet->SetVector(kZBufferParamsName, 1.0f - q, q, (1.0f - q) / m_FarClip, q / m_FarClip);
}

// An enabled Skybox component wins over the render settings, but one without a material falls
// through to them. Null means no skybox, which DoRender and DoClear turn into a solid colour
// clear.
Halvo::Material* Camera::GetSkyboxMaterial() const
{
    const Halvo::GameObject* gameObject = GetGameObjectPtr();
    const Skybox* skybox = gameObject != nullptr ? gameObject->QueryComponent<Skybox>() : nullptr;
    if (skybox != nullptr && skybox->GetEnabled())
    {
        if (Halvo::Material* material = skybox->GetMaterial())
            return material;
    }
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? dynamic_instanceID_cast<Halvo::Material*>(settings->GetSkyboxMaterial().GetInstanceID()) : nullptr;
}

namespace
{
void CalcClearFlagsFromBackgroundMode(UInt32 mode, bool& clearColor, bool& clearDepth)
{
    clearColor = mode == Camera::kSolidColor;
    clearDepth = mode == Camera::kSolidColor || mode == Camera::kDepthOnly;
}
}

void Camera::ClearWithSkybox(Halvo::Material* skybox, Shader* replacement, const std::string& tag)
{
    // When neither capability asks for a clear, the skybox is drawn without one. Otherwise depth
    // is cleared first, and colour as well if clearColorFlag is set.
    if (!gGraphicsCaps.clearBeforeSkybox && !gGraphicsCaps.clearColorFlag)
    {
        Skybox::RenderSkybox(skybox, true, replacement, tag);
        return;
    }
    DoClear(gGraphicsCaps.clearColorFlag, true);
    Skybox::RenderSkybox(skybox, false, replacement, tag);
}

void Camera::DoRender(void (*callback)(Camera&), bool explicitReplacement, Shader* replacement, const std::string& tag)
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (!explicitReplacement && gameObject != nullptr)
    {
        MessageData data;
        gameObject->SendMessageAny(kPreRender, data);
    }
    // Read after the pre-render message, so a handler can still change the clear mode for this
    // render.
    UInt32 mode = m_ClearFlags;
    Halvo::Material* skybox = mode == kSkybox ? GetSkyboxMaterial() : nullptr;
    if (mode == kSkybox && skybox == nullptr)
        mode = kSolidColor;
    if (mode == kSkybox)
        ClearWithSkybox(skybox, replacement, tag);
    else
    {
        bool clearColor, clearDepth;
        CalcClearFlagsFromBackgroundMode(mode, clearColor, clearDepth);
        DoClear(clearColor, clearDepth);
    }
    if (callback != nullptr)
        callback(*this);
    else
        RenderRetained(*m_RenderQueue, m_VisibleSlots, replacement, tag);
    GetGfxDevice().SetAppBackfaceMode(false);
    if (!explicitReplacement && gameObject != nullptr)
    {
        MessageData data;
        gameObject->SendMessageAny(kPostRender, data);
    }
}

void Camera::DoClear(bool clearColor, bool clearDepth)
{
    if (!clearColor && !clearDepth)
        return;
    GfxDevice& device = GetGfxDevice();
    int rect[4];
    RectfToViewport(GetRenderRectangle(), rect);
    FlipScreenRectIfNeeded(device, rect);
    // The scissor keeps the clear inside this camera's rectangle; without it, what other cameras
    // drew elsewhere in the target would be wiped. The rectangle is flipped the same way as the
    // viewport in DoSetup, so that the two match.
    device.SetScissor(true);
    device.SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
    const float color[4] = {m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, m_BackGroundColor.a};
    device.Clear(clearColor, clearDepth, color, 1.0f);
    device.SetScissor(false);
}

// Clears by the same rules as DoRender but draws no scene: kSkybox without a material clears to
// the background colour, and kDontClear leaves the target as it is.
void Camera::DoClear()
{
    Halvo::Material* skybox = m_ClearFlags == kSkybox ? GetSkyboxMaterial() : nullptr;
    if (skybox != nullptr)
        ClearWithSkybox(skybox, nullptr, std::string());
    else if (m_ClearFlags == kSkybox || m_ClearFlags == kSolidColor)
        DoClear(true, true);
    else if (m_ClearFlags == kDepthOnly)
        DoClear(false, true);
}

void Camera::DoRenderPreLayers(Shader* replacement, const std::string& tag)
{
    // From the last added to the first; a layer may leave the list while it runs.
    std::vector<CameraRenderable*> layers(m_RenderLayers);
    // For layers A and B the calls are B, A here and A, B in DoRenderPostLayers, so the pairs nest
    // around the scene.
    for (std::vector<CameraRenderable*>::reverse_iterator it = layers.rbegin(); it != layers.rend(); ++it)
    {
        if (std::find(m_RenderLayers.begin(), m_RenderLayers.end(), *it) != m_RenderLayers.end())
            (*it)->PreRender(replacement, tag);
    }
}

void Camera::DoRenderPostLayers(Shader* replacement, const std::string& tag)
{
    std::vector<CameraRenderable*> layers(m_RenderLayers);
    for (CameraRenderable* layer : layers)
    {
        // The loop runs over a copy, which stays valid when the list changes; the search in the
        // live list skips a layer that an earlier one removed and whose pointer may no longer be
        // good.
        if (std::find(m_RenderLayers.begin(), m_RenderLayers.end(), layer) != m_RenderLayers.end())
            layer->PostRender(replacement, tag);
    }
}

void Camera::DoRenderLastLayers(Shader* replacement, const std::string& tag)
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    // Looked up on the game object and not taken from m_RenderLayers, because it has to run after
    // the image filters, when the post layers are long done.
    GUILayer* layer = gameObject != nullptr ? gameObject->QueryComponent<GUILayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->PostRender(replacement, tag);
}

void Camera::StandaloneRender(int flags, Shader* replacement, const std::string& tag)
{
    Renderer::UpdateAllRenderers();
    SavedRenderState saved;
    // Must come before SetCurrentCamera, or the previous camera would be lost. With non-zero flags
    // nothing is stored or put back: this camera stays current, and saved is neither filled nor
    // read.
    if (flags == 0)
        saved = StoreRenderState();
    if (RenderManager* render = GetRenderManager())
        render->SetCurrentCamera(this);
    WindowSizeHasChanged();
    DoCull(true, GetPosition(), true);
    RenderCamera(kRenderFlagStandalone | kRenderFlagSetRenderTarget, replacement, tag);
    if (flags == 0)
        RestoreRenderState(saved);
}

bool Camera::StandaloneRenderToCubemap(RenderTexture* texture, int)
{
    // A null texture is no cube map either.
    if (texture == nullptr || texture->GetDimension() != kTexDimCube)
    {
        ErrorStringObject("Render texture must be a cubemap", this);
        return false;
    }
    // The faces are rendered only where the device can render into cube maps, which this
    // device's capability record rules out.
    return false;
}

bool Camera::StandaloneRenderToCubemap(Cubemap* cubemap, int)
{
    if (cubemap == nullptr)
    {
        ErrorStringObject("Cubemap is null", this);
        return false;
    }
    const TextureFormat format = cubemap->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
    {
        ErrorStringObject("Unsupported cubemap format - needs to be ARGB32 or RGB24", this);
        return false;
    }
    // As above: this device cannot render into cube maps.
    return false;
}
