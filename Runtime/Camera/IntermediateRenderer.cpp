#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"

MemoryPool IntermediateRenderer::s_PoolAllocator(int(sizeof(IntermediateRenderer)), 256, "IntermediateRenderer");

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Halvo::Material> material, int layer,
    bool castShadows, bool receiveShadows, int subMeshIndex)
    : m_MeshNode(this)
    , m_Material(material)
    , m_Mesh(mesh)
    , m_PropertyBlock(nullptr)
    , m_Layer(layer)
    , m_SubMeshIndex(subMeshIndex)
{
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_Slot.m_Node = &m_Node;
    m_Slot.m_Flags = 0;
    m_Slot.m_RefCount = 0;
    m_Slot.m_WantsOnWillRenderObject = 0;
    if (mesh != nullptr)
        mesh->AddIntermediateUser(m_MeshNode);

    m_Slot.m_ObjectMatrix = matrix;
    m_Slot.m_TransformType = kNoScaleTransform;

    AABB local;
    GetLocalAABB(local);
    TransformAABB(local, matrix, kNoScaleTransform, m_Node.m_Bounds);
    m_Node.m_Layer = layer;
    m_Node.m_Slot = &m_Slot;
    m_Node.m_Renderer = this;
    FillSceneInfo(&m_Node, &m_Slot, kSceneInfoBounds);
    renderqueue::g_CurrentSlot = nullptr;
}

IntermediateRenderer::~IntermediateRenderer()
{
    // The node is a member and dies with this object, so the base class, whose destructor runs
    // afterwards, must not still point to it.
    m_SceneNode = nullptr;
    delete m_PropertyBlock;
    // The mesh-user and list links unlink themselves.
}

void* IntermediateRenderer::operator new(size_t size)
{
    return s_PoolAllocator.Allocate(size);
}

void IntermediateRenderer::operator delete(void* block)
{
    s_PoolAllocator.Deallocate(block);
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    delete m_PropertyBlock;
    m_PropertyBlock = new MaterialPropertyBlock(block);
}

void IntermediateRenderer::Render(int)
{
    if (m_Mesh != nullptr)
        DrawUtil::DrawMeshRaw(*m_Mesh, m_SubMeshIndex);
}

void IntermediateRenderer::BeforeRender(int)
{
    if (m_PropertyBlock == nullptr)
        return;
    if (Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(m_Material.GetInstanceID()))
        m_PropertyBlock->ApplyToMaterial(material);
}

void IntermediateRenderer::GetRenderData(Matrix4x4f& objectToWorld, Matrix4x4f& worldToObject)
{
    objectToWorld = m_Slot.m_ObjectMatrix;
    InvertMatrix4x4_General3D(objectToWorld, worldToObject);
}

void IntermediateRenderer::GetLocalAABB(AABB& result)
{
    // The mesh may be null from the start or cleared by OnMeshDeleted; the box then has no size.
    if (m_Mesh != nullptr)
        result = m_Mesh->GetBounds();
    else
        result = AABB(Vector3f::zero, Vector3f::zero);
}

void IntermediateRenderer::GetWorldAABB(AABB& result)
{
    AABB local;
    GetLocalAABB(local);
    TransformAABB(local, m_Slot.m_ObjectMatrix, TransformType(m_Slot.m_TransformType), result);
}

void IntermediateRenderer::FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags)
{
    m_SceneNode = node;
    slot->m_WantsOnWillRenderObject = 0;
    if ((flags & kSceneInfoBounds) != 0)
        GetLocalAABB(slot->m_Bounds);
}

// The cast turns a negative layer into a large number, so one comparison catches both ends: layer
// 5 gives 0x20, while -1 and 32 give 0 and avoid an undefined shift.
UInt32 IntermediateRenderer::GetLayerMask() const
{
    // Scripts choose the layer: one outside the 32 is in no mask.
    return unsigned(m_Layer) < 32 ? 1u << m_Layer : 0u;
}

// The caller gives up the renderer in each case. With neither camera nor scene it is deleted at
// once, so the pointer must not be used after the call.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (camera != nullptr)
    {
        camera->GetIntermediateRenderers().push_back(renderer);
        return;
    }
    if (Halvo::Scene* scene = Halvo::GetScene())
    {
        scene->GetIntermediateRenderers().push_back(renderer);
        return;
    }
    // Without a scene no camera can draw it.
    delete renderer;
}

void ClearIntermediateRendererList(std::vector<IntermediateRenderer*>& renderers, unsigned start)
{
    // Without this test a start past the end would make resize grow the list with null entries.
    // With five entries and a start of 2, entries 2 to 4 are destroyed and two stay.
    if (start >= renderers.size())
        return;
    for (size_t i = start; i < renderers.size(); ++i)
        delete renderers[i];
    renderers.resize(start);
}
