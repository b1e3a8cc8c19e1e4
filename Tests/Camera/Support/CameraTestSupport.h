#pragma once
// Helpers of the renderer, scene and culler tests: a renderer whose bounds, layer and materials
// a test sets and which records what the scene and the cullers ask of it, a scene of the
// test's own in the manager context, hand-made planes and camera matrices, and the stored
// image of a scene for damaged files.
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"

#include <functional>
#include <string>
#include <vector>

// Every event a RecordingRenderer saw, as "name: what", in order.
std::vector<std::string>& RendererEvents();

class RecordingRenderer : public BaseRenderer
{
public:
    explicit RecordingRenderer(const std::string& name, const AABB& bounds = AABB(Vector3f::zero, Vector3f::one), int layer = 0);
    // Leaves the scene it is filed in.
    ~RecordingRenderer() override;

    void Render(int) override {}
    void GetRenderData(Matrix4x4f& objectToWorld, Matrix4x4f& worldToObject) override;
    void GetObjectToWorldMatrix(Matrix4x4f& matrix) const override;
    void GetWorldAABB(AABB& result) override { result = m_Bounds; }
    void GetLocalAABB(AABB& result) override { result = AABB(Vector3f::zero, m_Bounds.m_Extent); }
    void FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    UInt32 GetLayerMask() const override { return 1u << m_Layer; }
    int GetLayer() const override { return m_Layer; }
    int GetRendererType() const override { return kRendererComponent; }
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Halvo::Material> GetMaterial(int index) const override { return m_Materials[size_t(index)]; }

    // Files the renderer in the scene of the manager context.
    void AddToScene();
    // Moves the renderer and tells the scene; the scene's answer.
    bool MoveTo(const AABB& bounds);

    std::string m_Name;
    AABB m_Bounds;
    int m_Layer;
    std::vector<PPtr<Halvo::Material>> m_Materials;
    // Run after the event is recorded; a test's stand-in for what a script would do.
    std::function<void()> m_OnVisible;
    std::function<void()> m_OnInvisible;
    // The current slot the render queue saw while the renderer was told it became visible.
    SceneSlot* m_CurrentSlotWhenVisible = nullptr;
};

// A scene of the test's own in the manager context while it lives; the previous one comes back
// afterwards.
class ScopedScene
{
public:
    ScopedScene();
    ~ScopedScene();
    ScopedScene(const ScopedScene&) = delete;
    ScopedScene& operator=(const ScopedScene&) = delete;

    Halvo::Scene& operator*() const { return *m_Scene; }
    Halvo::Scene* operator->() const { return m_Scene; }
    Halvo::Scene* Get() const { return m_Scene; }

private:
    Halvo::Scene* m_Scene;
    Object* m_Previous;
};

// The six planes, in frustum order, of the box from min to max: left and right bound x, bottom
// and top y, near z from below and far z from above, so that a far-plane term of d keeps z <= d.
void BoxPlanes(const Vector3f& min, const Vector3f& max, Plane planes[6]);

// The same far-plane term for all 32 layers.
std::vector<float> LayerFar(float distance);

// World-to-clip of a perspective camera at the position looking along +z (its own -z axis, as
// cameras look), with a square picture.
Matrix4x4f WorldToClipAlongZ(const Vector3f& position, float fieldOfView, float nearClip, float farClip);

// A KD tree of seven nodes over x in [-16, 16] (y and z in [-16, 16]): the root splits at x = 0
// into node 1 (x <= 0) and node 2 (x >= 0); node 1 splits at x = -8 into nodes 3 and 4, node 2
// at x = 8 into nodes 5 and 6.
std::vector<KDTreeNode> SevenNodeTree();

// The stored image of a scene with these trees, written field by field as the scene's transfer
// lays it out, for trees no scene would keep.
std::vector<UInt8> StoredSceneBytes(const std::vector<KDTreeNode>& tree, const std::vector<KDTreeVisibilityNode>& visibilityTree,
    const std::vector<SInt32>& visibleData);

class MeshRenderer;
class Mesh;
class Transform;
class RecordingComponent;
namespace Halvo
{
class GameObject;
}

// A game object that draws: a transform at the position, a mesh renderer showing a mesh of the
// given local bounds, and a RecordingComponent that hears the visibility messages (and claims
// "OnWillRenderObject" when asked to). Destroyed with its game object.
struct DrawnObject
{
    Halvo::GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    MeshRenderer* renderer = nullptr;
    RecordingComponent* listener = nullptr;
    Mesh* mesh = nullptr;

    void Destroy();
};
DrawnObject MakeDrawnObject(const std::string& name, const Vector3f& position, const AABB& localBounds = AABB(Vector3f::zero, Vector3f::one),
    bool wantsWillRenderObject = false);

// While it lives, the listeners of drawn objects record "OnBecameVisible", "OnBecameInvisible"
// and "OnWillRenderObject", then run the hook: a test's stand-in for a script's answer.
class ScopedVisibilityListeners
{
public:
    ScopedVisibilityListeners();
    ~ScopedVisibilityListeners();
    ScopedVisibilityListeners(const ScopedVisibilityListeners&) = delete;
    ScopedVisibilityListeners& operator=(const ScopedVisibilityListeners&) = delete;

    // Called with the listening component and the message's name after it is recorded.
    static std::function<void(Object* listener, const std::string& message)>& Hook();
};

// The visibility messages recorded since the last clear, as "game object name: message".
std::vector<std::string> VisibilityMessages();

// One cull of every layer, without cull distances, by a camera at the position looking along +z
// (90 degrees, near 1, far 200).
void CullAlongZ(Halvo::Culler& culler, const Vector3f& position, Halvo::Culler::VisibleSlots* visible = nullptr,
    UInt32 layerMask = ~0u, const Halvo::Culler::IntermediateRenderers* oneFrame = nullptr);

// The index of the tree node whose list holds the renderer's node, or -1.
int FiledIn(const Halvo::Scene& scene, const BaseRenderer& renderer);
