// One-frame renderers: pooled, queued on a camera or on the scene, seen by cullers without the
// spatial tree, never told of their visibility, and safe when their mesh goes first.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A matrix that only moves, so expected bounds and inverses can be worked out by adding or
// negating the position.
Matrix4x4f At(const Vector3f& position)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(position);
    return matrix;
}

// Supplies a scene, a mesh and a material for renderers that the tests either own themselves or
// queue. Queued ones belong to the list they are in and are deleted with it.
class OneFrameRenderers : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        m_Mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        // The centre lies one unit above the origin, so that local and world bounds differ even in
        // a renderer placed on the ground plane.
        m_Mesh->SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
        m_Material = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
        m_Material->Reset();
    }
    void TearDown() override
    {
        // Renderers still queued on the scene go first, while the mesh and the material they were
        // made with exist.
        m_Scene->ClearIntermediateRenderers();
        DestroyObject(m_Mesh);
        DestroyObject(m_Material);
    }

    // The caller owns the result until it passes it to AddIntermediateRenderer. The fixed
    // arguments are casting shadows, not receiving them, and submesh 2.
    IntermediateRenderer* New(const Vector3f& position, int layer = 0)
    {
        return new IntermediateRenderer(At(position), m_Mesh, PPtr<Halvo::Material>(m_Material), layer, true, false, 2);
    }

    ScopedScene m_Scene;
    Mesh* m_Mesh = nullptr;
    Halvo::Material* m_Material = nullptr;
};
}

TEST_F(OneFrameRenderers, ARendererCarriesItsOwnNodeAndSlotFilledAtConstruction)
{
    const Matrix4x4f matrix = At(Vector3f(3, 0, 10));
    // Layer, shadow flags and submesh all differ from what New passes, and the two flags differ
    // from each other, so swapped arguments would show.
    std::unique_ptr<IntermediateRenderer> renderer(
        new IntermediateRenderer(matrix, m_Mesh, PPtr<Halvo::Material>(m_Material), 6, false, true, 1));
    RendererNode& node = renderer->GetNode();
    SceneSlot& slot = renderer->GetSlot();
    // The node holds world bounds: the mesh's centre (0, 1, 0) moved by (3, 0, 10) gives (3, 1,
    // 10), with the extents unchanged.
    EXPECT_EQ(node.m_Bounds, AABB(Vector3f(3, 1, 10), Vector3f(1, 1, 1)));
    // Node and slot point at each other and both are part of the renderer, so these pointers are
    // valid just as long as the renderer is.
    EXPECT_EQ(node.m_Slot, &slot);
    EXPECT_EQ(node.m_Renderer, renderer.get());
    EXPECT_EQ(node.m_Layer, 6);
    EXPECT_FALSE(node.m_Link.IsInList());
    EXPECT_EQ(slot.m_Node, &node);
    // The slot holds the mesh's local bounds, unlike the node, and keeps the matrix beside them.
    EXPECT_EQ(slot.m_Bounds, m_Mesh->GetBounds());
    EXPECT_EQ(slot.m_ObjectMatrix.GetPosition(), Vector3f(3, 0, 10));
    EXPECT_EQ(slot.m_Flags, 0);
    EXPECT_EQ(slot.m_RefCount, 0);
    EXPECT_EQ(slot.m_WantsOnWillRenderObject, 0);
    EXPECT_EQ(slot.m_TransformType, 0);
    EXPECT_EQ(renderer->GetSceneNode(), &node);
    EXPECT_EQ(renderqueue::g_CurrentSlot, nullptr);

    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetLightmapIndexInt(), -1);
    EXPECT_EQ(renderer->GetRendererType(), int(kRendererIntermediate));
    // The layer is stored as an index and turned into a bit here: layer 6 gives 64.
    EXPECT_EQ(renderer->GetLayerMask(), 1u << 6);
    EXPECT_EQ(renderer->GetSubMeshIndex(), 1);
    // One material, whatever the index asked.
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    // Indices past the end and below zero are asked as well, and get the same material.
    for (int index : {0, 1, 7, -1})
        EXPECT_EQ(renderer->GetMaterial(index).GetInstanceID(), m_Material->GetInstanceID()) << index;

    Matrix4x4f objectToWorld, worldToObject;
    renderer->GetRenderData(objectToWorld, worldToObject);
    EXPECT_EQ(objectToWorld.GetPosition(), Vector3f(3, 0, 10));
    // The inverse of a pure move is the move back, hence the negated position.
    EXPECT_EQ(worldToObject.GetPosition(), Vector3f(-3, 0, -10));
    AABB world;
    renderer->GetWorldAABB(world);
    EXPECT_EQ(world, node.m_Bounds);

    // Refilling asks nothing of scripts.
    slot.m_WantsOnWillRenderObject = 1;
    slot.m_Bounds = AABB();
    // The slot was spoiled beforehand to show what each refill writes. A transform refill resets
    // the script flag but leaves the emptied bounds alone; the bounds come back only with the
    // bounds refill.
    renderer->FillSceneInfo(&node, &slot, kSceneInfoTransform);
    EXPECT_EQ(slot.m_WantsOnWillRenderObject, 0);
    EXPECT_EQ(slot.m_Bounds, AABB());
    renderer->FillSceneInfo(&node, &slot, kSceneInfoBounds);
    EXPECT_EQ(slot.m_Bounds, m_Mesh->GetBounds());
}

TEST_F(OneFrameRenderers, RenderersComeFromAPoolThatGrowsIn256Blocks)
{
    // The pool is static and may already hold renderers of other tests, so the counts below are
    // compared with those taken at the start.
    MemoryPool& pool = IntermediateRenderer::s_PoolAllocator;
    EXPECT_STREQ(pool.GetName(), "IntermediateRenderer");
    const int live = pool.GetAllocatedObjectsCount();
    const int bubbles = pool.GetBubbleCount();
    // Places left in the blocks that exist: with one block and 10 live renderers this is 246. It
    // may be zero, and then the first allocation below already needs a new block.
    const int free = bubbles * 256 - live;
    std::vector<IntermediateRenderer*> renderers;
    for (int i = 0; i < free; ++i)
        renderers.push_back(New(Vector3f::zero));
    EXPECT_EQ(pool.GetBubbleCount(), bubbles);
    renderers.push_back(New(Vector3f::zero));
    EXPECT_EQ(pool.GetBubbleCount(), bubbles + 1);
    // The renderer that opened the new block took one of its 256 places; these 255 fill it
    // exactly, without opening another.
    for (int i = 0; i < 255; ++i)
        renderers.push_back(New(Vector3f::zero));
    EXPECT_EQ(pool.GetBubbleCount(), bubbles + 1);
    EXPECT_EQ(pool.GetAllocatedObjectsCount(), live + free + 256);
    // The list skips empty entries and keeps those before the start.
    renderers.insert(renderers.begin() + 10, nullptr);
    // Deletes from index 5 to the end and cuts the list there. The null at index 10 is inside that
    // range, so it is met and passed over.
    ClearIntermediateRendererList(renderers, 5);
    EXPECT_EQ(renderers.size(), 5u);
    EXPECT_EQ(pool.GetAllocatedObjectsCount(), live + 5);
    // A start beyond the end deletes nothing and does not lengthen the list.
    ClearIntermediateRendererList(renderers, 9);
    EXPECT_EQ(renderers.size(), 5u);
    ClearIntermediateRendererList(renderers, 0);
    EXPECT_TRUE(renderers.empty());
    EXPECT_EQ(pool.GetAllocatedObjectsCount(), live);
}

TEST_F(OneFrameRenderers, ASceneWideRendererIsSeenByEveryCameraUntilTheFrameClearsTheList)
{
    // A null camera queues the renderer on the scene. Of the three, two lie ahead on layers 0 and
    // 3, and one lies behind the cameras.
    AddIntermediateRenderer(New(Vector3f(0, 0, 10)), nullptr);
    AddIntermediateRenderer(New(Vector3f(0, 0, 10), 3), nullptr);
    AddIntermediateRenderer(New(Vector3f(0, 0, -10)), nullptr);
    ASSERT_EQ(m_Scene->GetIntermediateRenderers().size(), 3u);
    Halvo::Culler first, second;
    Halvo::Culler::VisibleSlots firstVisible, secondVisible;
    CullAlongZ(first, Vector3f::zero, &firstVisible);
    // The mask 1u admits layer 0 alone, so this camera misses the renderer on layer 3 that the
    // first one sees.
    CullAlongZ(second, Vector3f::zero, &secondVisible, 1u);
    EXPECT_EQ(firstVisible.size(), 2u);
    ASSERT_EQ(secondVisible.size(), 1u);
    // Visible lists hold addresses of slots inside the renderers, so they must not be read after
    // the renderers are cleared until another cull has refilled them.
    EXPECT_EQ(secondVisible[0], &m_Scene->GetIntermediateRenderers()[0]->GetSlot());
    // Seen or not, its slot is nobody's: no references, no kept entries, no messages.
    EXPECT_TRUE(first.GetKeptSlots().empty());
    EXPECT_EQ(secondVisible[0]->m_RefCount, 0);

    // The frame's last step clears the list; the next frame's cameras see nothing of it.
    const int live = IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount();
    m_Scene->ClearIntermediateRenderers();
    EXPECT_TRUE(m_Scene->GetIntermediateRenderers().empty());
    EXPECT_EQ(IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount(), live - 3);
    CullAlongZ(first, Vector3f::zero, &firstVisible);
    EXPECT_TRUE(firstVisible.empty());
}

TEST_F(OneFrameRenderers, ACamerasRenderersGoOnlyToItsCullsAndTwoDrawsOfAMeshAreTwoRenderers)
{
    std::unique_ptr<Camera> camera(new Camera(kCreateObjectDefault));
    AddIntermediateRenderer(New(Vector3f(0, 0, 10)), camera.get());
    AddIntermediateRenderer(New(Vector3f(0, 0, 10)), camera.get());
    EXPECT_TRUE(m_Scene->GetIntermediateRenderers().empty());
    ASSERT_EQ(camera->GetIntermediateRenderers().size(), 2u);
    IntermediateRenderer* one = camera->GetIntermediateRenderers()[0];
    IntermediateRenderer* two = camera->GetIntermediateRenderers()[1];
    EXPECT_NE(one, two);

    Halvo::Culler mine, another;
    Halvo::Culler::VisibleSlots visible, otherVisible;
    // The camera's own list is handed to the cull explicitly; the other culler gets none and so
    // finds nothing.
    CullAlongZ(mine, Vector3f::zero, &visible, ~0u, &camera->GetIntermediateRenderers());
    CullAlongZ(another, Vector3f::zero, &otherVisible);
    // Same mesh, material and place, yet two slots in the order of queuing: equal draws are not
    // merged.
    EXPECT_EQ(visible, (Halvo::Culler::VisibleSlots{&one->GetSlot(), &two->GetSlot()}));
    EXPECT_TRUE(otherVisible.empty());
    // They live until the camera's next render, drawn or not: a disabled camera's too.
    const int live = IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount();
    camera->Reset();
    camera->SetEnabled(false);
    // Culling looks at the queue without using it up, so the number of live renderers stays the
    // same.
    camera->DoCull(true, Vector3f::zero, false);
    EXPECT_EQ(camera->GetVisibleSlots().size(), 2u);
    EXPECT_EQ(IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount(), live);
    // Rendering is what empties the queue, even though the camera is disabled.
    camera->RenderCamera(0, nullptr, std::string());
    EXPECT_TRUE(camera->GetIntermediateRenderers().empty());
    EXPECT_EQ(IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount(), live - 2);
    // A camera that goes takes its queued renderers along.
    AddIntermediateRenderer(New(Vector3f(0, 0, 10)), camera.get());
    camera.reset();
    EXPECT_EQ(IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount(), live - 2);

    // Without a scene there is nobody to draw it: it is not kept.
    Object* scene = GetManagerContext().m_Managers[ManagerContext::kScene];
    // Takes the scene out of the manager table for one call. It has to be put back before the test
    // ends, because the tear-down still uses the scene.
    GetManagerContext().m_Managers[ManagerContext::kScene] = nullptr;
    AddIntermediateRenderer(New(Vector3f::zero), nullptr);
    // The count is unchanged although one was allocated, so the call took ownership and deleted
    // the renderer it could not queue.
    EXPECT_EQ(IntermediateRenderer::s_PoolAllocator.GetAllocatedObjectsCount(), live - 2);
    GetManagerContext().m_Managers[ManagerContext::kScene] = scene;
}

TEST_F(OneFrameRenderers, ThePropertyBlockIsAppliedToTheMaterialBeforeDrawing)
{
    std::unique_ptr<IntermediateRenderer> plain(New(Vector3f::zero));
    std::unique_ptr<IntermediateRenderer> tinted(New(Vector3f::zero));
    MaterialPropertyBlock block;
    block.AddFloat(Varnix::FastPropertyName("_Shininess"), 0.75f);
    // Set before the block is changed to 0.25, so that reading 0.75 later shows which values the
    // renderer uses.
    tinted->SetPropertyBlock(block);
    // The renderer keeps its own copy.
    block.Clear();
    block.AddFloat(Varnix::FastPropertyName("_Shininess"), 0.25f);

    // The renderer without a block goes first: both share one material, and the value written by
    // the other stays in it.
    plain->BeforeRender(0);
    EXPECT_EQ(m_Material->GetFloat(Varnix::FastPropertyName("_Shininess")), 0.0f);
    // Index 5 is beyond the single material and still reaches it.
    tinted->BeforeRender(5);
    EXPECT_EQ(m_Material->GetFloat(Varnix::FastPropertyName("_Shininess")), 0.75f);

    // A material that does not resolve is left alone.
    std::unique_ptr<IntermediateRenderer> orphan(
        new IntermediateRenderer(At(Vector3f::zero), m_Mesh, PPtr<Halvo::Material>::FromInstanceID(987654), 0, true, true, 0));
    orphan->SetPropertyBlock(block);
    // This block holds 0.25, so a material still at 0.75 shows that nothing was written to it.
    orphan->BeforeRender(0);
    EXPECT_EQ(m_Material->GetFloat(Varnix::FastPropertyName("_Shininess")), 0.75f);
}

TEST_F(OneFrameRenderers, ARendererOutlivesItsMeshDrawingNothingWithEmptyBounds)
{
    // A mesh of the test's own, since the fixture destroys its mesh in the tear-down and this one
    // has to go earlier.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->SetBounds(AABB(Vector3f::zero, Vector3f(2, 2, 2)));
    std::unique_ptr<IntermediateRenderer> renderer(
        new IntermediateRenderer(At(Vector3f(0, 0, 10)), mesh, PPtr<Halvo::Material>(m_Material), 0, true, true, 0));
    std::unique_ptr<IntermediateRenderer> second(
        new IntermediateRenderer(At(Vector3f(0, 0, 10)), mesh, PPtr<Halvo::Material>(m_Material), 0, true, true, 0));
    // A renderer that goes first leaves the mesh's list.
    second.reset();
    DestroyObject(mesh);
    // Destroying the mesh clears the pointer in the renderers still attached to it, which is what
    // makes the calls below possible.
    EXPECT_EQ(renderer->GetMesh(), nullptr);
    AABB local;
    renderer->GetLocalAABB(local);
    EXPECT_EQ(local, AABB(Vector3f::zero, Vector3f::zero));
    AABB world;
    renderer->GetWorldAABB(world);
    // The empty local box is still moved by the matrix: a point at (0, 0, 10).
    EXPECT_EQ(world, AABB(Vector3f(0, 0, 10), Vector3f::zero));
    // No result is compared here; both calls just have to return without a mesh to draw.
    renderer->Render(0);
    renderer->BeforeRender(0);
}
