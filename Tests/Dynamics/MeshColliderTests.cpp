// Mesh colliders: their shapes and flags on the recording back end (rebuilds, scales, the mesh
// filter's mesh, the stored form, bodies that cannot hold a triangle mesh), and a ray's hit on one
// on Bullet.
#include "Runtime/Dynamics/CollisionMeshes.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

namespace
{
// Makes a mesh object that the caller owns and must destroy. The indices go three to a triangle;
// with an empty list no triangles are set at all, which leaves a mesh that has vertices and
// nothing to collide with.
Mesh* NewTriangles(const std::string& name, const std::vector<Vector3f>& vertices, const std::vector<UInt32>& triangles)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->SetName(name);
    mesh->SetVertices(vertices.data(), unsigned(vertices.size()));
    if (!triangles.empty())
        mesh->SetTriangles(triangles.data(), unsigned(triangles.size()), 0, false);
    return mesh;
}

// Runs each test on the recording back end, whose calls are kept as strings, so a test can tell a
// rebuilt shape from a kept one by what was called. Objects handed to Keep are destroyed in
// TearDown, which runs before the members go, so the physics scope is still there when the meshes
// are destroyed.
class MeshColliderTest : public testing::Test
{
protected:
    MeshColliderTest() : physics(&RecordingKit::Create) {}

    void SetUp() override
    {
        // Four corners of a unit square at y = 0, as two triangles that share the edge from corner
        // 0 to corner 2. Corner 1 lies at x = 1, so after scaling its x is the x scale itself; the
        // scale test relies on that.
        square = Keep(NewTriangles("Square", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)}, {0, 2, 1, 0, 3, 2}));
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    // Returns its argument, so that an object can be made and registered in one expression.
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    // Adds the collider first and assigns the mesh afterwards, so a shape comes from SetSharedMesh
    // on a component already in place. Without a transform it gets a new one at the origin, with
    // no body.
    MeshCollider* Collider(Mesh* mesh, Transform* transform = nullptr)
    {
        if (transform == nullptr)
            transform = physics.NewTransform("Collider", Vector3f(0, 0, 0));
        MeshCollider* collider = AddComponentTo<MeshCollider>(*transform);
        collider->SetSharedMesh(mesh);
        return collider;
    }

    // The calls that made or released a shape or a kit mesh since the calls were cleared.
    static std::vector<std::string> Rebuilds()
    {
        std::vector<std::string> rebuilds;
        for (const std::string& call : RecordingKit::Calls())
        {
            // Matches part of the name, capitals included, so "createActor static" and
            // "releaseActor" both count. The order of the calls is kept, as the tests compare
            // whole sequences.
            if (call.find("Shape") != std::string::npos || call.find("Actor") != std::string::npos || call.find("Mesh") != std::string::npos)
                rebuilds.push_back(call);
        }
        return rebuilds;
    }

    ScopedPhysics physics;
    Mesh* square = nullptr;
    std::vector<Object*> m_Objects;
};
}

TEST_F(MeshColliderTest, AMeshOfOneTriangleGetsAShapeAndOneOfLessNone)
{
    Mesh* lone = Keep(NewTriangles("Lone", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, {0, 1, 2}));
    Mesh* bare = Keep(NewTriangles("Bare", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, {}));
    Texture2D* picture = Keep(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D))));
    // The cases go by instance ID rather than by pointer, since a reference can then name no
    // object (0) or an object of another type, here a texture.
    const struct
    {
        const char* name;
        int instanceID;
        bool shape;
    } cases[] = {
        {"one triangle", lone->GetInstanceID(), true},
        {"no triangles", bare->GetInstanceID(), false},
        {"no mesh", 0, false},
        {"a reference to a texture", picture->GetInstanceID(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, opened before the collider is made, so both the creation
        // and the assignment have to stay silent.
        LogCapture log;
        MeshCollider* collider = Collider(nullptr);
        collider->SetSharedMesh(PPtr<Mesh>::FromInstanceID(c.instanceID));
        EXPECT_EQ(collider->GetShape() != nullptr, c.shape);
        // Having nothing to collide with is no failure to report.
        EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        if (c.shape)
        {
            EXPECT_EQ(collider->GetShape()->GetType(), kKitShapeMesh);
            EXPECT_EQ(collider->GetShape()->GetUserData(), collider);
            // The source mesh has three indices, one triangle, yet the kit's mesh is expected to
            // count two: a lone triangle does not reach the kit as it is.
            EXPECT_EQ(collider->GetShape()->GetMesh()->GetTriangleCount(), 2u);
        }
    }
}

TEST_F(MeshColliderTest, FlagsRebuildTheShapeOnlyWhenTheyChange)
{
    MeshCollider* collider = Collider(square);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->GetMeshFlags(), 0u);
    // Drops the calls that built the first shape, so that what is listed below comes from the flag
    // setters alone.
    RecordingKit::Calls().clear();
    collider->SetConvex(false);
    collider->SetSmoothSphereCollisions(false);
    EXPECT_TRUE(Rebuilds().empty());

    collider->SetConvex(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->GetType(), kKitShapeConvex);
    // Going from triangles to a hull needs another cooked mesh: the old actor goes first, then the
    // hull is cooked from the square's 4 vertices and 2 triangles, then a static actor, as there
    // is no body, gets the new shape.
    EXPECT_EQ(Rebuilds(), (std::vector<std::string>{"releaseActor", "createConvexMesh 4 2 flags 4", "createActor static", "createShape"}));

    RecordingKit::Calls().clear();
    collider->SetSmoothSphereCollisions(true);
    EXPECT_EQ(collider->GetShape()->GetMeshFlags(), uint32_t(kKitMeshSmoothSphereCollisions));
    // The smooth flag belongs to the shape and not to the cooked mesh, so the actor and shape are
    // made again but no mesh is cooked.
    EXPECT_EQ(Rebuilds(), (std::vector<std::string>{"releaseActor", "createActor static", "createShape"}));

    // An inactive collider only keeps the value.
    collider->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    // Cleared after the deactivation, so that whatever it released is not taken for a rebuild by
    // SetConvex.
    RecordingKit::Calls().clear();
    collider->SetConvex(false);
    EXPECT_TRUE(Rebuilds().empty());
    EXPECT_FALSE(collider->GetConvex());
}

// Two rules side by side: new vertices in a mesh leave a live collider's shape and cooked points
// alone, while a changed world scale replaces the cooked mesh. An unscaled collider uses the one
// kit mesh shared for its source mesh; a scaled one has a private copy with the scale worked into
// its points.
TEST_F(MeshColliderTest, EditingTheMeshKeepsTheShapeButEveryScaleChangeCooksAgain)
{
    Mesh* edited = Keep(NewTriangles("Edited", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)}, {0, 1, 2}));
    MeshCollider* kept = Collider(edited);
    const KitShape* shape = kept->GetShape();
    ASSERT_NE(shape, nullptr);
    const std::vector<Vector3f> moved = {Vector3f(5, 5, 5), Vector3f(6, 5, 5), Vector3f(5, 5, 6)};
    RecordingKit::Calls().clear();
    edited->SetVertices(moved.data(), 3);
    EXPECT_EQ(kept->GetShape(), shape);
    EXPECT_EQ(shape->GetMesh()->GetPoints()[1], Vector3f(1, 0, 0)) << "the cooked mesh is the one made before";
    EXPECT_TRUE(Rebuilds().empty());

    Transform* parent = physics.NewTransform("Parent", Vector3f(0, 0, 0));
    Transform* holder = physics.NewTransform("Holder", Vector3f(0, 0, 0), parent);
    MeshCollider* collider = Collider(square, holder);
    // The steps build on each other, so their order matters. At "by its parent" the holder still
    // has its scale of (1, 3, 1), which makes the x scale 2 * 1 = 2; "mirrored" first sets the
    // holder back to 1, which leaves the parent's -1.
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool shared;
        float secondX;
    } steps[] = {
        {"doubled", [&] { holder->SetLocalScale(Vector3f(2, 2, 2)); }, false, 2.0f},
        {"stretched", [&] { holder->SetLocalScale(Vector3f(1, 3, 1)); }, false, 1.0f},
        {"by its parent", [&] { parent->SetLocalScale(Vector3f(2, 1, 1)); }, false, 2.0f},
        {"mirrored", [&] { holder->SetLocalScale(Vector3f(1, 1, 1)); parent->SetLocalScale(Vector3f(-1, 1, 1)); }, false, -1.0f},
        {"unscaled again", [&] { parent->SetLocalScale(Vector3f(1, 1, 1)); }, true, 1.0f},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        RecordingKit::Calls().clear();
        s.change();
        ASSERT_NE(collider->GetShape(), nullptr);
        EXPECT_EQ(collider->IsCookedMeshShared(), s.shared);
        EXPECT_EQ(collider->GetShape()->GetMesh() == GetSharedKitMesh(*square), s.shared);
        EXPECT_FLOAT_EQ(collider->GetShape()->GetMesh()->GetPoints()[1].x, s.secondX);
        // Mirroring one axis turns the triangles' winding round, so the cooked mesh must carry the
        // flip flag exactly when the x scale is negative.
        EXPECT_EQ((collider->GetShape()->GetMesh()->GetFlags() & kKitMeshFlipNormals) != 0, s.secondX < 0.0f);
        // Back at scale 1 the collider returns to the shared mesh, which is still there, so
        // nothing is cooked; the other steps each have to cook.
        EXPECT_EQ(RecordingKit::CallsStartingWith("createTriangleMesh").empty(), s.shared);
        // No private mesh outlives the shape it was cooked for: the two shared ones and this one.
        EXPECT_EQ(GetDynamicsSDK()->GetNbTriangleMeshes(), s.shared ? 2 : 3);
    }
}

TEST_F(MeshColliderTest, ResetTakesTheMeshFiltersMeshOnlyWhenItHasNone)
{
    Mesh* other = Keep(NewTriangles("Other", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, {0, 1, 2}));
    Transform* filtered = physics.NewTransform("Filtered", Vector3f(0, 0, 0));
    MeshFilter* filter = AddComponentTo<MeshFilter>(*filtered);
    // The filter has its mesh before the collider is added, so there is one for Reset to find.
    filter->SetSharedMesh(square);
    MeshCollider* adopting = AddComponentTo<MeshCollider>(*filtered);
    // As the engine adds a component: reset again once it sits on its game object.
    adopting->Reset();
    EXPECT_EQ(adopting->GetSharedMesh(), PPtr<Mesh>(square));
    ASSERT_NE(adopting->GetShape(), nullptr);
    EXPECT_FALSE(adopting->GetConvex());

    adopting->SetSharedMesh(other);
    // Set to true so that the next Reset has a flag to clear; the mesh assigned above must survive
    // that same call.
    adopting->SetConvex(true);
    adopting->Reset();
    EXPECT_EQ(adopting->GetSharedMesh(), PPtr<Mesh>(other)) << "a collider with a mesh keeps it";
    EXPECT_FALSE(adopting->GetConvex());
    EXPECT_EQ(adopting->GetShape()->GetType(), kKitShapeMesh) << "the live shape follows the flags Reset cleared";
}

TEST_F(MeshColliderTest, TheStoredFormIsVersionTwoAndReadsBackIntoAShape)
{
    MeshCollider* collider = Collider(square);
    // Both flags are set away from their false defaults, so a field lost in storing or reading
    // would show in the copy.
    collider->SetConvex(true);
    collider->SetSmoothSphereCollisions(true);
    ExpectStoredFields(*collider, {{"m_GameObject", "PPtr<GameObject>", false}, {"m_Material", "PPtr<PhysicMaterial>", true},
                                      {"m_IsTrigger", "bool", true}, {"m_SmoothSphereCollisions", "bool", false}, {"m_Convex", "bool", false},
                                      {"m_Mesh", "PPtr<Mesh>", false}});
    TypeTree tree;
    GenerateTypeTree(*collider, tree);
    EXPECT_EQ(tree.m_Version, 2);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*collider);

    MeshCollider* copy = Collider(nullptr);
    // The stored fields include m_GameObject, so reading overwrites the copy's own with the
    // original's. The copy's is kept here and put back before AwakeFromLoad, after which the shape
    // is expected.
    Halvo::GameObject* home = copy->GetGameObjectPtr();
    ReadObjectFromBytes(*copy, bytes);
    copy->SetGameObject(home);
    copy->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(copy->GetSharedMesh(), PPtr<Mesh>(square));
    ASSERT_NE(copy->GetShape(), nullptr);
    EXPECT_EQ(copy->GetShape()->GetType(), kKitShapeConvex);
    EXPECT_EQ(copy->GetShape()->GetMeshFlags(), uint32_t(kKitMeshSmoothSphereCollisions));
}

// A triangle mesh is refused on a body that physics moves, with a single message naming the game
// object; a convex hull on the same body, or triangles on a kinematic one, get a shape.
TEST_F(MeshColliderTest, ATriangleMeshGoesOnAKinematicBodyButNotOnAMovingOne)
{
    Rigidbody* body = physics.NewBody("Moving", Vector3f(0, 0, 0));
    LogCapture log;
    MeshCollider* refused = Collider(square, body->QueryComponent<Transform>());
    EXPECT_EQ(refused->GetShape(), nullptr);
    ASSERT_EQ(log.Count(), 1u) << testing::PrintToString(log.Messages());
    EXPECT_TRUE(log.Contains("The MeshCollider of 'Moving' gets no shape while its Rigidbody is not kinematic"))
        << testing::PrintToString(log.Messages());
    // A hull is fine on it, and a kinematic body takes the triangles.
    refused->SetConvex(true);
    // The shape is checked only after both calls, so the test does not tell which of the two made
    // it.
    refused->SetSharedMesh(square);
    EXPECT_NE(refused->GetShape(), nullptr);
    Rigidbody* kinematic = physics.NewBody("Kinematic", Vector3f(0, 0, 0));
    // Made kinematic before the collider is added, so the triangles are accepted at once; the next
    // test covers the other order.
    kinematic->SetIsKinematic(true);
    MeshCollider* held = Collider(square, kinematic->QueryComponent<Transform>());
    ASSERT_NE(held->GetShape(), nullptr);
    EXPECT_EQ(held->GetRigidbody(), kinematic);
}

// A refused collider is not lost: when its body turns kinematic, SetIsKinematic gives the shape to
// the colliders that belong to that body. A collider belongs to the nearest body at or above it,
// so the one under the nested body is left out until that body changes too.
TEST_F(MeshColliderTest, TrianglesAddedBeforeTheirBodyBecomesKinematicGetTheirShapeWhenItDoes)
{
    // On the body and on a child of it; a grandchild under a moving body of its own waits for that one.
    Rigidbody* body = physics.NewBody("Handle", Vector3f(0, 0, 0));
    Transform& handle = *body->QueryComponent<Transform>();
    Transform* child = physics.NewTransform("Blade", Vector3f(1, 0, 0), &handle);
    Rigidbody* nested = physics.NewBody("Loose", Vector3f(2, 0, 0), child);
    LogCapture log;
    MeshCollider* own = Collider(square, &handle);
    MeshCollider* below = Collider(square, child);
    MeshCollider* underNested = Collider(square, nested->QueryComponent<Transform>());
    // One refusal for each of the three colliders; the count must still be three after the first
    // body changes, so the one left waiting is not reported again.
    EXPECT_EQ(log.Count(), 3u);
    for (MeshCollider* collider : {own, below, underNested})
        EXPECT_EQ(collider->GetShape(), nullptr);

    body->SetIsKinematic(true);
    ASSERT_NE(own->GetShape(), nullptr);
    ASSERT_NE(below->GetShape(), nullptr);
    EXPECT_EQ(own->GetRigidbody(), body);
    EXPECT_EQ(below->GetRigidbody(), body);
    EXPECT_EQ(underNested->GetShape(), nullptr);
    EXPECT_EQ(log.Count(), 3u) << "no new refusal: " << testing::PrintToString(log.Messages());
    nested->SetIsKinematic(true);
    ASSERT_NE(underNested->GetShape(), nullptr);
    EXPECT_EQ(underNested->GetRigidbody(), nested);
}

// Checks on the real library that a hit is given in terms of the source mesh: the index of its
// triangle and the weights u and v of that triangle's second and third corners, unaffected by the
// transform's place and scale.
TEST(MeshColliderOnBullet, ARayHitOnTheMeshNamesItsFaceAndThePlaceOnIt)
{
    ScopedPhysics physics(&CreateBulletSDK);
    Mesh* mesh = NewTriangles("Floor", {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 0, 1), Vector3f(-1, 0, 1)}, {0, 2, 1, 0, 3, 2});
    Transform* transform = physics.NewTransform("Floor", Vector3f(3, 0, 0));
    transform->SetLocalScale(Vector3f(2, 1, 2));
    MeshCollider* collider = AddComponentTo<MeshCollider>(*transform);
    collider->SetSharedMesh(mesh);
    RaycastHit hit;
    // The ray falls on local x = 0.6, z = -0.5. Face 0 has the corners (-1, -1), (1, 1) and (1,
    // -1) in x and z, so z gives -1 + 2u = -0.5, u = 0.25, and x gives -1 + 2u + 2v = 0.6, v =
    // 0.55. It starts 5 above the floor, hence the distance.
    ASSERT_TRUE(physics.Manager().Raycast(Ray(Vector3f(3 + 2 * 0.6f, 5, 2 * -0.5f), Vector3f(0, -1, 0)), 10.0f, hit, -1));
    EXPECT_EQ(hit.collider, collider);
    EXPECT_EQ(hit.faceID, 0u);
    EXPECT_NEAR(hit.u, 0.25f, 1e-4f);
    EXPECT_NEAR(hit.v, 0.55f, 1e-4f);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    // Destroyed while its collider is still alive: the collider has to let go of its shape. No
    // fixture does the cleaning up here, so the test must destroy the mesh itself.
    DestroyObject(mesh);
    EXPECT_EQ(collider->GetShape(), nullptr);
}
