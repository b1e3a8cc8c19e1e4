#pragma once
// What the culler and the render queue ask of anything that draws: the renderer components of
// game objects and the renderers code submits for one frame.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

namespace Halvo
{
class Material;
}
struct RendererNode;
struct SceneSlot;

enum RendererType
{
    kRendererComponent = 0,
    kRendererIntermediate = 1,
};

// What FillSceneInfo is asked to refresh.
enum SceneInfoFlags
{
    kSceneInfoTransform = 4,
    kSceneInfoBounds = 8,
};

// The renderer interface: its link into the scene's spatial tree, its lightmap data and the
// operations the culler and the render queue call.
class BaseRenderer
{
public:
    BaseRenderer();
    virtual ~BaseRenderer();

    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws the part of the geometry that the material at subsetIndex covers.
    virtual void Render(int subsetIndex) = 0;
    // Called before the pass is set up.
    virtual void BeforeRender(int) {}
    virtual void GetRenderData(Matrix4x4f& objectToWorld, Matrix4x4f& worldToObject) = 0;
    virtual void GetObjectToWorldMatrix(Matrix4x4f& matrix) const = 0;
    virtual void GetWorldAABB(AABB& result) = 0;
    virtual void GetLocalAABB(AABB& result) = 0;
    // Fills the slot's cached draw data; flags are SceneInfoFlags.
    virtual void FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags) = 0;
    virtual void RendererBecameVisible() {}
    virtual void RendererBecameInvisible() {}
    virtual UInt32 GetLayerMask() const = 0;
    virtual int GetLayer() const = 0;
    virtual int GetRendererType() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Halvo::Material> GetMaterial(int index) const = 0;

    // In the scene, and some camera's latest cull saw it.
    bool IsVisibleInScene() const;
    // Leaves the spatial tree; a renderer a camera saw hears at once that it became invisible.
    void RemoveFromScene();
    RendererNode* GetSceneNode() const { return m_SceneNode; }

    // The lightmap index with "none" (255) as -1.
    int GetLightmapIndexInt() const;
    void SetLightmapIndexInt(int index);
    UInt8 GetLightmapIndex() const { return m_LightmapIndex; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& tilingOffset) { m_LightmapTilingOffset = tilingOffset; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool cast) { m_CastShadows = cast; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }

protected:
    RendererNode* m_SceneNode;
    Vector4f m_LightmapTilingOffset;
    bool m_CastShadows;
    bool m_ReceiveShadows;
    UInt8 m_LightmapIndex;
};
