/*
 * Checks the box computed for a game object in local and in world space. The fixture gives each
 * test a bare game object and a mesh with known bounds, and the tests add components through Add
 * to change what there is to measure. A filter's mesh supplies the box unless an enabled renderer
 * on an active object supplies its own, and without either the result is false with a zero box.
 * The transform matters only to the world box.
 */
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

namespace
{
class GameObjectBounds : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        m_GameObject = NewGameObject("Bounded");
        m_Mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        m_Mesh->SetBounds(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));
    }
    void TearDown() override
    {
        DestroyObject(m_GameObject);
        DestroyObject(m_Mesh);
    }

    template <class T>
    T* Add()
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        m_GameObject->AddComponent(component);
        return component;
    }

    Halvo::GameObject* m_GameObject = nullptr;
    Mesh* m_Mesh = nullptr;
};
}

TEST_F(GameObjectBounds, NothingToMeasureGivesAZeroBox)
{
    // The box starts at nines so that the zeros expected below can only have been written by the
    // call; the same is done again before the world variant.
    AABB box(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(CalculateLocalAABB(*m_GameObject, box));
    EXPECT_EQ(box, AABB(Vector3f::zero, Vector3f::zero));
    box = AABB(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(CalculateWorldAABB(*m_GameObject, box));
    EXPECT_EQ(box, AABB(Vector3f::zero, Vector3f::zero));

    // A mesh filter whose reference names no mesh measures nothing either.
    MeshFilter* filter = Add<MeshFilter>();
    filter->SetSharedMesh(PPtr<Mesh>::FromInstanceID(m_GameObject->GetInstanceID()));
    EXPECT_FALSE(CalculateLocalAABB(*m_GameObject, box));
}

TEST_F(GameObjectBounds, AMeshIsMeasuredInItsOwnSpaceAndPlacedByTheTransform)
{
    Transform* transform = Add<Transform>();
    MeshFilter* filter = Add<MeshFilter>();
    filter->SetSharedMesh(m_Mesh);
    transform->SetLocalPosition(Vector3f(0, 5, 0));
    transform->SetLocalScale(Vector3f(2, 2, 2));

    AABB box;
    EXPECT_TRUE(CalculateLocalAABB(*m_GameObject, box));
    EXPECT_EQ(box, m_Mesh->GetBounds());
    EXPECT_TRUE(CalculateWorldAABB(*m_GameObject, box));
    // The mesh's centre (1, 0, 0) is doubled and moved by (0, 5, 0), which gives (2, 5, 0); the
    // extents (1, 2, 3) are only doubled, to (2, 4, 6).
    EXPECT_EQ(box, AABB(Vector3f(2, 5, 0), Vector3f(2, 4, 6)));
    EXPECT_EQ(CalculateWorldAABB(*m_GameObject), box);
}

TEST_F(GameObjectBounds, AnEnabledRendererOnAnActiveGameObjectWins)
{
    MeshFilter* filter = Add<MeshFilter>();
    filter->SetSharedMesh(m_Mesh);
    MeshRenderer* renderer = Add<MeshRenderer>();
    EXPECT_TRUE(HasAABB(*renderer));

    // The renderer's own bounds are taken: those of the mesh it draws, here not the filter's.
    Mesh* drawn = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    drawn->SetBounds(AABB(Vector3f(0, 4, 0), Vector3f(1, 1, 1)));
    renderer->SetSharedMesh(PPtr<Mesh>(drawn));
    AABB box;
    EXPECT_TRUE(CalculateLocalAABB(*m_GameObject, box));
    EXPECT_EQ(box, drawn->GetBounds());

    // Disabling the renderer makes the measurement fall back to the filter's mesh, so the box
    // returns to that of m_Mesh.
    renderer->SetEnabled(false);
    EXPECT_FALSE(HasAABB(*renderer));
    EXPECT_TRUE(CalculateLocalAABB(*m_GameObject, box));
    EXPECT_EQ(box, m_Mesh->GetBounds());

    // The renderer is enabled again first, so that the inactive game object alone explains the
    // false that follows.
    renderer->SetEnabled(true);
    m_GameObject->Deactivate(Halvo::kNormalDeactivate);
    EXPECT_FALSE(HasAABB(*renderer));
    // Once removed, the renderer no longer belongs to the game object, so the test destroys it
    // itself.
    m_GameObject->RemoveComponent(renderer);
    EXPECT_FALSE(HasAABB(*renderer));
    DestroyObject(renderer);
    DestroyObject(drawn);
}
