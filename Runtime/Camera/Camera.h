#pragma once
// The component that turns the scene into an image: the view and projection, the viewport in
// the window or its target texture, the background clearing, its culler and camera layers, and
// the point and ray conversions between world, viewport and screen.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

namespace Halvo
{
class Material;
}

#include <string>
#include <vector>

class CameraRenderable;
class Cubemap;
class IntermediateRenderer;
class RenderTexture;
class RetainedRenderQueue;
class Shader;

class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum ClearMode
    {
        kSkybox = 1,
        kSolidColor = 2,
        kDepthOnly = 3,
        kDontClear = 4,
    };
    enum
    {
        kNumLayers = 32
    };

    explicit Camera(ObjectCreationMode mode);
    ~Camera() override;

    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Flags of RenderCamera and DoSetup.
    enum RenderFlags
    {
        // Rendered on request: layers and filters run even while the camera is disabled.
        kRenderFlagStandalone = 1,
        // Set the render target and viewport.
        kRenderFlagSetRenderTarget = 2,
        // Prepare the image filters.
        kRenderFlagPrepareImageFilters = 4,
    };

    // Renders the culled scene: target, viewport, matrices and shader values, clearing, the
    // camera layers, the render queue, the image filters and the GUI layer. The render manager
    // passes flags 2, a standalone render 3, a cube-map face 1.
    virtual void RenderCamera(int flags, Shader* replacement, const std::string& tag);
    // Culls and renders once outside the frame loop; flags 0 restores the camera, viewport,
    // target, matrices and material pass that were current.
    void StandaloneRender(int flags, Shader* replacement, const std::string& tag);
    // Makes the camera current and sets up target, viewport, matrices and shader values.
    void StandaloneSetup();
    // What restoring a saved render state runs on the camera it makes current again.
    void PrepareImageFiltersForRestore();
    // Render the faces of the mask; false for a bad argument (with an error) or where the
    // device cannot render into cube maps.
    bool StandaloneRenderToCubemap(RenderTexture* texture, int faceMask);
    bool StandaloneRenderToCubemap(Cubemap* cubemap, int faceMask);
    // Clears by the camera's clear mode.
    void DoClear();
    void DoClear(bool clearColor, bool clearDepth);
    // The rectangle drawn into: an intermediate texture's full size, else the viewport.
    Rectf GetRenderRectangle() const;
    // The camera's own skybox material, else the scene's.
    Halvo::Material* GetSkyboxMaterial() const;
    RetainedRenderQueue& GetRenderQueue() { return *m_RenderQueue; }
    // Takes the aspect from the viewport when it is implicit.
    virtual void WindowSizeHasChanged();
    // The size of the window the camera renders into when it has no target texture.
    virtual Vector2f GetParentViewSize() const;

    // Fills the visible slots for this camera.
    void DoCull(bool force, const Vector3f& position, bool useVisibilityTree);
    // Positive sizes, near before far and finite, near above 0 unless orthographic: otherwise
    // the camera neither culls nor renders.
    bool IsValidToRender() const;

    // Viewport and aspect.
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // In pixels of the render size: the target texture's size, or the parent view's.
    Rectf GetScreenViewportRect() const;
    void SetScreenViewportRect(const Rectf& pixels);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsImplicitAspect() const { return m_ImplicitAspect; }

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    void GetImplicitProjectionMatrix(Matrix4x4f& out) const;
    // False while a projection set from outside stands in for the one of the settings.
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    // Makes the matrices follow the transform and the projection settings again.
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();

    // Conversions.
    Vector3f ViewportToScreenPoint(const Vector3f& viewport) const;
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f WorldToScreenPoint(const Vector3f& world, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& screen) const;
    Vector3f WorldToViewportPoint(const Vector3f& world) const;
    Vector3f ViewportToWorldPoint(const Vector3f& viewport) const;
    Ray ScreenPointToRay(const Vector2f& screen) const;
    Ray ViewportPointToRay(const Vector2f& viewport) const;
    float CalculateFarPlaneWorldSpaceLength() const;

    // Settings.
    UInt32 GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(UInt32 flags);
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color);
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask);
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearClip);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farClip);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fieldOfView);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kNumLayers]);
    // Per layer: 0 when the layer has no cull distance of its own, else that distance minus the
    // far clip distance.
    void GetRelativeCullDistances(float distances[kNumLayers]) const;

    // Null renders into the window.
    RenderTexture* GetTargetTexture() const;
    PPtr<RenderTexture> GetTargetTextureReference() const { return m_TargetTexture; }
    void SetTargetTexture(RenderTexture* texture);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetReplacementShader(Shader* shader, const std::string& tag);
    PPtr<Shader> GetReplacementShader() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }

    // The other camera's pose, layer and settings, matrices included.
    void CopyFrom(const Camera& other);
    Vector3f GetPosition() const;
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // The camera layers of the game object, in the order they were added.
    void AddRenderable(CameraRenderable* layer);
    void RemoveRenderable(CameraRenderable* layer);
    const std::vector<CameraRenderable*>& GetRenderLayers() const { return m_RenderLayers; }

    Halvo::Culler& GetCuller() { return m_Culler; }
    // What the latest cull saw.
    const Halvo::Culler::VisibleSlots& GetVisibleSlots() const { return m_VisibleSlots; }
    // The one-frame renderers queued for this camera's next render.
    std::vector<IntermediateRenderer*>& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    bool IsActiveAndEnabled() const { return GetEnabled() && IsActive(); }

    // The filters of this camera's finished picture, in sort-index order.
    ImageFilters& GetImageFilters() { return m_ImageFilters; }

    // Message handler of kTransformChanged.
    void TransformChanged(int mask);

private:
    void ResetDefaults();
    void DoSetup(int flags);
    void SetCameraShaderProps();
    // The clearing and queue steps; the custom callback fills and draws in place of the queue.
    void DoRender(void (*callback)(Camera&), bool explicitReplacement, Shader* replacement, const std::string& tag);
    void DoRenderPreLayers(Shader* replacement, const std::string& tag);
    void DoRenderPostLayers(Shader* replacement, const std::string& tag);
    void DoRenderLastLayers(Shader* replacement, const std::string& tag);
    void ClearWithSkybox(Halvo::Material* skybox, Shader* replacement, const std::string& tag);
    // Old files hold bit masks where now a clear mode is stored.
    void HandleClearFlagsBackwardsCompatibility();
    // The viewport in whole pixels, as projections use it.
    void GetPixelViewport(int viewport[4]) const;
    // The size the normalized viewport is measured against.
    Vector2f GetRenderSize() const;
    // Changes to the projection settings leave the cached projection stale.
    void ProjectionSettingsChanged();
    // Files the camera anew in the render manager while it is registered there.
    void RefileInRenderManager();

    UInt32 m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    std::vector<CameraRenderable*> m_RenderLayers;
    std::vector<IntermediateRenderer*> m_IntermediateRenderers;
    Halvo::Culler::VisibleSlots m_VisibleSlots;
    BitField m_CullingMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    float m_LayerCullDistances[kNumLayers];
    float m_Aspect;
    Halvo::Culler m_Culler;
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitAspect;
    bool m_Orthographic;
    PPtr<RenderTexture> m_TargetTexture;
    RenderTexture* m_CurrentTargetTexture;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    RetainedRenderQueue* m_RenderQueue;
    ImageFilters m_ImageFilters;
};
