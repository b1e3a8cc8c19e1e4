// Culling a scene of 10,000 mesh renderers filed in a stored KD tree, with one camera and with
// two, in the steady state of a running game: every renderer already filed, the visible ones
// already holding their slots.
#include "Benchmarks/Support/AllocationCounter.h"
#include "Benchmarks/Support/EngineSetUp.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/FrustumCulling.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kSide = 100;
const int kRendererCount = kSide * kSide;
const float kSpacing = 2.0f;
// The field of renderers covers x and z from 0 to 200.
const float kFieldSize = kSide * kSpacing;
const int kTreeDepth = 8;

// A KD tree as a scene tool would store it: boxes halved along x and z in turn, kTreeDepth
// levels below the root.
void Split(std::vector<KDTreeNode>& tree, int index, int depth)
{
    if (depth == kTreeDepth)
        return;
    const AABB bounds = tree[size_t(index)].m_Bounds;
    const int axis = depth % 2 == 0 ? 0 : 2;
    AABB halves[2] = {bounds, bounds};
    halves[0].m_Extent[axis] *= 0.5f;
    halves[1].m_Extent[axis] *= 0.5f;
    halves[0].m_Center[axis] -= halves[0].m_Extent[axis];
    halves[1].m_Center[axis] += halves[1].m_Extent[axis];
    for (int c = 0; c < 2; ++c)
    {
        const int child = int(tree.size());
        tree[size_t(index)].m_Children[c] = child;
        tree.push_back(KDTreeNode(halves[c], -1, -1));
        Split(tree, child, depth + 1);
    }
}

// The scene with its stored tree and the renderers on a 100 by 100 grid, filed.
struct Field
{
    Halvo::Scene* scene = nullptr;
    Mesh* mesh = nullptr;
    std::vector<Halvo::GameObject*> gameObjects;

    Field()
    {
        SetUpEngineClassesAndMessages();
        scene = static_cast<Halvo::Scene*>(Object::Produce(ClassID(Scene)));
        scene->Reset();
        GetManagerContext().m_Managers[ManagerContext::kScene] = scene;
        std::vector<KDTreeNode> tree{KDTreeNode(AABB(Vector3f(kFieldSize * 0.5f, 0, kFieldSize * 0.5f),
                                                     Vector3f(kFieldSize * 0.5f, 10, kFieldSize * 0.5f)),
            -1, -1)};
        Split(tree, 0, 0);
        scene->SetTrees(tree, {}, {});

        mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        mesh->SetBounds(AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f)));
        for (int i = 0; i < kRendererCount; ++i)
        {
            Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
            gameObject->Reset();
            Transform* transform = new Transform(kCreateObjectDefault);
            transform->Reset();
            transform->SetLocalPosition(Vector3f((float(i % kSide) + 0.5f) * kSpacing, 0.5f, (float(i / kSide) + 0.5f) * kSpacing));
            gameObject->AddComponent(transform);
            MeshRenderer* renderer = new MeshRenderer(kCreateObjectDefault);
            renderer->Reset();
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
            gameObject->AddComponent(renderer);
            gameObjects.push_back(gameObject);
        }
        Renderer::UpdateAllRenderers();
    }
    ~Field()
    {
        for (Halvo::GameObject* gameObject : gameObjects)
            DestroyObject(gameObject);
        DestroyObject(mesh);
        GetManagerContext().m_Managers[ManagerContext::kScene] = nullptr;
        DestroyObject(scene);
    }
};

// A camera 20 units above the field's near edge, looking along +z and 30 degrees down.
struct View
{
    Vector3f position;
    Matrix4x4f worldToClip;

    explicit View(float x)
    {
        position = Vector3f(x, 20.0f, -10.0f);
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.5f, 0.3f, 150.0f);
        Matrix4x4f look;
        look.SetTR(position, AxisAngleToQuaternion(Vector3f::xAxis, 0.5236f));
        Matrix4x4f worldToCamera;
        InvertMatrix4x4_Full(look, worldToCamera);
        // Cameras look down their own -z axis.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        worldToClip = projection * flip * worldToCamera;
    }

    void Cull(Halvo::Culler& culler, Halvo::Culler::VisibleSlots& visible) const
    {
        float offsets[32] = {};
        visible.clear();
        culler.Cull(position, worldToClip, ~0u, offsets, nullptr, &visible, false);
    }
};

void Cull(benchmark::State& state, int cameraCount)
{
    Field field;
    const View views[2] = {View(kFieldSize * 0.35f), View(kFieldSize * 0.65f)};
    Halvo::Culler cullers[2];
    Halvo::Culler::VisibleSlots visible[2];
    for (int c = 0; c < cameraCount; ++c)
    {
        visible[c].reserve(kRendererCount);
        views[c].Cull(cullers[c], visible[c]);
    }
    const long before = gAllocations.load();
    for (auto _ : state)
    {
        for (int c = 0; c < cameraCount; ++c)
            views[c].Cull(cullers[c], visible[c]);
    }
    state.counters["allocations per cull"] =
        benchmark::Counter(double(gAllocations.load() - before) / cameraCount, benchmark::Counter::kAvgIterations);
    state.counters["time per renderer"] =
        benchmark::Counter(double(kRendererCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["visible"] = double(visible[0].size());
    state.counters["tree nodes"] = double(field.scene->GetKDTree().size());
}

void BM_Cull10000RenderersInAStoredTree_OneCamera(benchmark::State& state)
{
    Cull(state, 1);
}

void BM_Cull10000RenderersInAStoredTree_TwoCameras(benchmark::State& state)
{
    Cull(state, 2);
}
}

BENCHMARK(BM_Cull10000RenderersInAStoredTree_OneCamera)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cull10000RenderersInAStoredTree_TwoCameras)->Unit(benchmark::kMicrosecond);
