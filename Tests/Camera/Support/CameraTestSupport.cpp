/*
 * Builds scenes, renderers and culling input for visibility tests and logs what the engine calls
 * on them. ScopedScene puts a fresh scene in the global manager slot, and RecordingRenderer joins
 * whichever scene is current there, writing its callbacks to a process-wide event list. For real
 * game objects, ScopedVisibilityListeners routes visibility messages to the recorded calls, which
 * VisibilityMessages turns into text. The remaining helpers make planes, matrices, trees and
 * stored bytes with values that can be checked by hand.
 */
#include "Tests/Camera/Support/CameraTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/FrustumCulling.h"
#include "Tests/Support/SceneSupport.h"

std::vector<std::string>& RendererEvents()
{
    static std::vector<std::string> events;
    return events;
}

RecordingRenderer::RecordingRenderer(const std::string& name, const AABB& bounds, int layer)
    : m_Name(name)
    , m_Bounds(bounds)
    , m_Layer(layer)
{
}

RecordingRenderer::~RecordingRenderer()
{
    // Dropped before the removal, so a report of becoming invisible on the way out is still logged
    // but cannot call into a test whose locals are gone.
    m_OnInvisible = nullptr;
    RemoveFromScene();
}

void RecordingRenderer::GetRenderData(Matrix4x4f& objectToWorld, Matrix4x4f& worldToObject)
{
    objectToWorld.SetTranslate(m_Bounds.m_Center);
    worldToObject.SetTranslate(-m_Bounds.m_Center);
}

void RecordingRenderer::GetObjectToWorldMatrix(Matrix4x4f& matrix) const
{
    matrix.SetTranslate(m_Bounds.m_Center);
}

void RecordingRenderer::FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags)
{
    RendererEvents().push_back(m_Name + ": Fill " + std::to_string(flags));
    m_SceneNode = node;
    // Written whatever the flags say, while the matrix and bounds below are filled only on request
    // and otherwise keep what the slot held.
    slot->m_WantsOnWillRenderObject = 0;
    if ((flags & kSceneInfoTransform) != 0)
        GetObjectToWorldMatrix(slot->m_ObjectMatrix);
    if ((flags & kSceneInfoBounds) != 0)
        GetLocalAABB(slot->m_Bounds);
}

void RecordingRenderer::RendererBecameVisible()
{
    RendererEvents().push_back(m_Name + ": Visible");
    // The current slot is a global that moves on, so it is copied during the callback, before the
    // hook, which can then read the copy.
    m_CurrentSlotWhenVisible = renderqueue::g_CurrentSlot;
    if (m_OnVisible)
        m_OnVisible();
}

void RecordingRenderer::RendererBecameInvisible()
{
    RendererEvents().push_back(m_Name + ": Invisible");
    if (m_OnInvisible)
        m_OnInvisible();
}

void RecordingRenderer::AddToScene()
{
    m_SceneNode = Halvo::GetScene()->AddIntoSpatialIndex(this);
}

bool RecordingRenderer::MoveTo(const AABB& bounds)
{
    // The new bounds are stored before the scene is told, so it reads them if it asks the
    // renderer. AddToScene must have run first to supply the node.
    m_Bounds = bounds;
    return Halvo::GetScene()->BoundingVolumeChanged(m_SceneNode);
}

ScopedScene::ScopedScene()
{
    EnsureMessageHandlersBuilt();
    m_Scene = static_cast<Halvo::Scene*>(Object::Produce(ClassID(Scene)));
    m_Scene->Reset();
    ManagerContext& context = GetManagerContext();
    m_Previous = context.m_Managers[ManagerContext::kScene];
    context.m_Managers[ManagerContext::kScene] = m_Scene;
}

ScopedScene::~ScopedScene()
{
    // The scene is destroyed while still in its slot; only then does the earlier one return.
    // Nested scopes therefore have to end in reverse order.
    DestroyObject(m_Scene);
    GetManagerContext().m_Managers[ManagerContext::kScene] = m_Previous;
}

// Normals point inwards, so a point is inside where every plane gives zero or more. With min.x =
// -2 the left plane is (1, 0, 0, 2): x = 0 gives 2, inside, and x = -3 gives -1, outside.
void BoxPlanes(const Vector3f& min, const Vector3f& max, Plane planes[6])
{
    planes[kPlaneFrustumLeft] = Plane(1, 0, 0, -min.x);
    planes[kPlaneFrustumRight] = Plane(-1, 0, 0, max.x);
    planes[kPlaneFrustumBottom] = Plane(0, 1, 0, -min.y);
    planes[kPlaneFrustumTop] = Plane(0, -1, 0, max.y);
    planes[kPlaneFrustumNear] = Plane(0, 0, 1, -min.z);
    planes[kPlaneFrustumFar] = Plane(0, 0, -1, max.z);
}

std::vector<float> LayerFar(float distance)
{
    return std::vector<float>(32, distance);
}

Matrix4x4f WorldToClipAlongZ(const Vector3f& position, float fieldOfView, float nearClip, float farClip)
{
    Matrix4x4f projection;
    projection.SetPerspective(fieldOfView, 1.0f, nearClip, farClip);
    Matrix4x4f worldToCamera;
    worldToCamera.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    // Applied right to left: move the camera to the origin, flip z because the projection looks
    // down negative z, then project. From a camera at z = 5, a point at z = 15 goes to 10, then
    // -10, which is in front.
    return projection * worldToCamera * translation;
}

// Children are indices into this vector and -1 marks a leaf. Node i has children 2i + 1 and 2i +
// 2, each taking half its parent's x range: node 1 spans -16 to 0, so its centre is -8 and its x
// extent 8.
std::vector<KDTreeNode> SevenNodeTree()
{
    const auto box = [](float minX, float maxX) {
        return AABB(Vector3f((minX + maxX) * 0.5f, 0, 0), Vector3f((maxX - minX) * 0.5f, 16, 16));
    };
    return {
        KDTreeNode(box(-16, 16), 1, 2),
        KDTreeNode(box(-16, 0), 3, 4),
        KDTreeNode(box(0, 16), 5, 6),
        KDTreeNode(box(-16, -8), -1, -1),
        KDTreeNode(box(-8, 0), -1, -1),
        KDTreeNode(box(0, 8), -1, -1),
        KDTreeNode(box(8, 16), -1, -1),
    };
}

// Each array is written as a count and then its elements, so an empty one still leaves a zero.
// Seven tree nodes of eight values with both other arrays empty make 1 + 56 + 1 + 1 = 59 values.
std::vector<UInt8> StoredSceneBytes(const std::vector<KDTreeNode>& tree, const std::vector<KDTreeVisibilityNode>& visibilityTree,
    const std::vector<SInt32>& visibleData)
{
    StreamBuilder stream;
    const auto box = [&stream](const AABB& bounds) {
        for (int axis = 0; axis < 3; ++axis)
            stream.Float(bounds.m_Center[axis]);
        for (int axis = 0; axis < 3; ++axis)
            stream.Float(bounds.m_Extent[axis]);
    };
    stream.Int(SInt32(tree.size()));
    for (const KDTreeNode& node : tree)
    {
        box(node.m_Bounds);
        stream.Int(node.m_Children[0]).Int(node.m_Children[1]);
    }
    stream.Int(SInt32(visibilityTree.size()));
    for (const KDTreeVisibilityNode& node : visibilityTree)
    {
        box(node.m_Bounds);
        stream.Int(node.m_Children[0]).Int(node.m_Children[1]).Int(node.m_VisibleDataIndex).Int(node.m_VisibleDataSize);
    }
    stream.Int(SInt32(visibleData.size()));
    for (SInt32 index : visibleData)
        stream.Int(index);
    return stream.bytes;
}

namespace
{
void RecordAndRunHook(void* receiver, int messageID, MessageData& data)
{
    // Recorded before the hook runs, because the hook gets its message name from the last recorded
    // call.
    RecordMessage(receiver, messageID, data);
    if (ScopedVisibilityListeners::Hook())
        ScopedVisibilityListeners::Hook()(static_cast<Object*>(receiver), RecordedCalls().back().what);
}

void RegisterVisibilityListeners()
{
    for (const MessageIdentifier* message : {&Halvo::kBecameVisible, &Halvo::kBecameInvisible, &Halvo::kOnWillRenderObject})
        Halvo::GameObject::RegisterMessageHandler(kRecordingClassC, *message, &RecordAndRunHook, nullptr);
}
}

ScopedVisibilityListeners::ScopedVisibilityListeners()
{
    RebuildMessageHandlers(&RegisterVisibilityListeners);
    RecordedCalls().clear();
}

ScopedVisibilityListeners::~ScopedVisibilityListeners()
{
    // The hook is static and would otherwise outlive the test along with whatever it captured.
    Hook() = nullptr;
    RebuildMessageHandlers(nullptr);
}

std::function<void(Object*, const std::string&)>& ScopedVisibilityListeners::Hook()
{
    static std::function<void(Object*, const std::string&)> hook;
    return hook;
}

std::vector<std::string> VisibilityMessages()
{
    std::vector<std::string> messages;
    for (const ComponentCall& call : RecordedCalls())
    {
        if (call.what != "OnBecameVisible" && call.what != "OnBecameInvisible" && call.what != "OnWillRenderObject")
            continue;
        // The name is read now, not when the message came, so the components must still be alive.
        const Halvo::Component* component = dynamic_cast<const Halvo::Component*>(call.component);
        messages.push_back((component != nullptr ? component->GetName() : std::string("?")) + ": " + call.what);
    }
    return messages;
}

DrawnObject MakeDrawnObject(const std::string& name, const Vector3f& position, const AABB& localBounds, bool wantsWillRenderObject)
{
    EnsureMessageHandlersBuilt();
    DrawnObject drawn;
    drawn.gameObject = NewGameObject(name);
    drawn.transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    drawn.transform->Reset();
    drawn.transform->SetLocalPosition(position);
    drawn.gameObject->AddComponent(drawn.transform);
    drawn.mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    drawn.mesh->SetBounds(localBounds);
    drawn.listener = new RecordingComponent(kRecordingClassC, wantsWillRenderObject ? Halvo::kHasOnWillRenderObject : 0);
    // The renderer is attached last, when the transform, mesh and listener it works with are
    // already in place.
    drawn.gameObject->AddComponent(drawn.listener);
    drawn.renderer = static_cast<MeshRenderer*>(Object::Produce(ClassID(MeshRenderer)));
    drawn.renderer->Reset();
    drawn.renderer->SetSharedMesh(PPtr<Mesh>(drawn.mesh));
    drawn.gameObject->AddComponent(drawn.renderer);
    return drawn;
}

void DrawnObject::Destroy()
{
    DestroyObject(gameObject);
    // The mesh is not a component and does not go with the game object; it is destroyed after the
    // renderer that uses it.
    DestroyObject(mesh);
    *this = DrawnObject();
}

void CullAlongZ(Halvo::Culler& culler, const Vector3f& position, Halvo::Culler::VisibleSlots* visible, UInt32 layerMask,
    const Halvo::Culler::IntermediateRenderers* oneFrame)
{
    std::vector<float> offsets(32, 0.0f);
    if (visible != nullptr)
        visible->clear();
    // With 90 degrees and a square aspect, the view at distance 10 reaches 10 to each side. The
    // list was emptied above, so it holds this cull's result alone.
    culler.Cull(position, WorldToClipAlongZ(position, 90, 1, 200), layerMask, offsets.data(), oneFrame, visible, false);
}

int FiledIn(const Halvo::Scene& scene, const BaseRenderer& renderer)
{
    const std::vector<KDTreeNode>& tree = scene.GetKDTree();
    for (size_t i = 0; i < tree.size(); ++i)
    {
        // The cast only gives access to the list's iterators; nothing is changed. A renderer found
        // in no node's list yields -1.
        List<RendererNode>& list = const_cast<List<RendererNode>&>(tree[i].m_Renderers);
        for (List<RendererNode>::iterator it = list.begin(); it != list.end(); ++it)
        {
            if (it->GetData() == renderer.GetSceneNode())
                return int(i);
        }
    }
    return -1;
}
