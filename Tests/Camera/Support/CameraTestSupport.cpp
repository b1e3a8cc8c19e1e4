#include "Tests/Camera/Support/CameraTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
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
    slot->m_WantsOnWillRenderObject = 0;
    if ((flags & kSceneInfoTransform) != 0)
        GetObjectToWorldMatrix(slot->m_ObjectMatrix);
    if ((flags & kSceneInfoBounds) != 0)
        GetLocalAABB(slot->m_Bounds);
}

void RecordingRenderer::RendererBecameVisible()
{
    RendererEvents().push_back(m_Name + ": Visible");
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
    DestroyObject(m_Scene);
    GetManagerContext().m_Managers[ManagerContext::kScene] = m_Previous;
}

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
    return projection * worldToCamera * translation;
}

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
