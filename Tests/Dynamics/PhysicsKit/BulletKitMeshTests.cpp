// Collision meshes on the Bullet back end: spheres rolling over the edges between a mesh's faces,
// bodies resting on hulls, ray hits naming faces, and the capsule sweeps and overlaps the character
// controllers move by.
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
class BulletKitMeshTest : public testing::Test
{
protected:
    BulletKitMeshTest() : world(&CreateBulletSDK) {}

    KitWorld world;
};

// Accepts every shape but one.
class AllBut : public KitShapeFilter
{
public:
    explicit AllBut(const KitShape* excluded = nullptr) : m_Excluded(excluded) {}
    bool Accepts(const KitShape& shape) const override { return &shape != m_Excluded; }

private:
    const KitShape* m_Excluded;
};
}

TEST_F(BulletKitMeshTest, ABallRollsAcrossTheEdgeBetweenTwoFlatFacesWithoutABump)
{
    // Rolling along x at several places across z, the ball crosses the square's diagonal where the
    // two faces meet; the edge is flat and must not throw a sphere rolling smoothly up.
    KitActorDesc floorDesc;
    floorDesc.shapes.push_back(KitShapeDesc::TriangleMesh(MakeTriangleMesh(*world.sdk, FlatSquare(20.0f))));
    floorDesc.shapes[0].meshFlags = kKitMeshSmoothSphereCollisions;
    ASSERT_NE(world.scene->CreateActor(floorDesc), nullptr);
    KitMaterialDesc grip;
    grip.dynamicFriction = grip.staticFriction = 0.6f;
    world.scene->GetMaterialFromIndex(0)->LoadFromDesc(grip);
    for (float z : {-3.0f, 0.0f, 2.5f})
    {
        SCOPED_TRACE(z);
        KitActor* ball = world.AddBody(KitShapeDesc::Sphere(0.5f), Vector3f(z - 2.0f, 0.5f, z));
        ASSERT_NE(ball, nullptr);
        ball->SetLinearVelocity(Vector3f(4, 0, 0));
        ball->SetAngularVelocity(Vector3f(0, 0, -8));
        float highest = 0.0f, fastestUp = 0.0f;
        for (int step = 0; step < 120; ++step)
        {
            world.Step(1, 0.01f);
            highest = std::max(highest, ball->GetGlobalPosition().y);
            fastestUp = std::max(fastestUp, ball->GetLinearVelocity().y);
        }
        EXPECT_GT(ball->GetGlobalPosition().x, z + 0.5f) << "the ball crossed the edge";
        EXPECT_LT(highest, 0.5f + 0.005f);
        EXPECT_LT(fastestUp, 0.05f);
        world.scene->ReleaseActor(*ball);
    }
}

TEST_F(BulletKitMeshTest, ABoxComesToRestLevelOnAHull)
{
    KitConvexMesh* hull = MakeConvexMesh(*world.sdk, ClosedBox(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)));
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(AddStaticHull(*world.scene, hull), nullptr);
    KitActor* box = world.AddBody(KitShapeDesc::Box(Vector3f(0.25f, 0.25f, 0.25f)), Vector3f(0.3f, 2.0f, -0.2f));
    ASSERT_NE(box, nullptr);
    world.Step(150, 0.02f);
    const KitPose pose = box->GetGlobalPose();
    // On the hull's top face, its rounding and the kit's skin apart.
    EXPECT_NEAR(pose.position.y, 1.25f, 0.03f);
    EXPECT_NEAR(pose.position.x, 0.3f, 0.01f);
    EXPECT_NEAR(pose.position.z, -0.2f, 0.01f);
    EXPECT_GT((pose.rotation * Vector3f(0, 1, 0)).y, 0.999f);
    EXPECT_LT(Magnitude(box->GetLinearVelocity()), 0.01f);
}

TEST_F(BulletKitMeshTest, ARayHitOnAMeshNamesTheFaceAndWhereOnItInTheWindingHandedOver)
{
    const struct
    {
        Vector3f at;
        uint32_t face;
        float u, v;
    } hits[] = {{Vector3f(0.6f, 0, -0.5f), 0, 0.25f, 0.55f}, {Vector3f(-0.5f, 0, 0.6f), 1, 0.55f, 0.25f}};
    for (uint32_t flip : {0u, uint32_t(kKitMeshFlipNormals)})
    {
        SCOPED_TRACE(flip);
        KitTriangleMesh* mesh = MakeTriangleMesh(*world.sdk, FlatSquare(2.0f), flip);
        KitActor* floor = AddStaticMesh(*world.scene, mesh, Vector3f(5, 0, 0));
        ASSERT_NE(floor, nullptr);
        for (const auto& h : hits)
        {
            KitRaycastHit hit;
            ASSERT_TRUE(world.scene->RaycastClosestShape(Vector3f(5, 1, 0) + h.at, Vector3f(0, -1, 0), ~0u, 10.0f, hit));
            EXPECT_EQ(hit.shape, floor->GetShapes()[0]);
            EXPECT_EQ(hit.faceID, h.face);
            EXPECT_NEAR(hit.u, h.u, 1e-4f);
            EXPECT_NEAR(hit.v, h.v, 1e-4f);
            EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
            // The shape cast alone answers the same.
            KitRaycastHit alone;
            ASSERT_TRUE(floor->GetShapes()[0]->Raycast(Vector3f(5, 1, 0) + h.at, Vector3f(0, -1, 0), 10.0f, alone));
            EXPECT_EQ(alone.faceID, h.face);
            EXPECT_NEAR(alone.u, h.u, 1e-4f);
        }
        world.scene->ReleaseActor(*floor);
    }
    // A lone triangle handed over twice answers as its one face.
    KitMeshData lone;
    lone.points = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)};
    lone.triangles = {0, 1, 2, 0, 1, 2};
    KitActor* single = AddStaticMesh(*world.scene, MakeTriangleMesh(*world.sdk, lone));
    ASSERT_NE(single, nullptr);
    KitRaycastHit hit;
    ASSERT_TRUE(world.scene->RaycastClosestShape(Vector3f(0.2f, 1, 0.3f), Vector3f(0, -1, 0), ~0u, 10.0f, hit));
    EXPECT_EQ(hit.faceID, 0u);
}

TEST_F(BulletKitMeshTest, ATriangleMeshOnAKinematicCompoundIsTheShapeItsHitsName)
{
    KitBodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    body.flags = kKitBodyKinematic;
    KitActorDesc desc;
    desc.body = &body;
    KitShapeDesc box = KitShapeDesc::Box(Vector3f(0.5f, 0.5f, 0.5f));
    box.localPose.position = Vector3f(0, 3, 0);
    desc.shapes.push_back(box);
    desc.shapes.push_back(KitShapeDesc::TriangleMesh(MakeTriangleMesh(*world.sdk, FlatSquare(4.0f))));
    KitActor* actor = world.scene->CreateActor(desc);
    ASSERT_NE(actor, nullptr);
    KitRaycastHit hit;
    ASSERT_TRUE(world.scene->RaycastClosestShape(Vector3f(1.5f, 1, 0.2f), Vector3f(0, -1, 0), ~0u, 10.0f, hit));
    EXPECT_EQ(hit.shape, actor->GetShapes()[1]);
    ASSERT_TRUE(world.scene->RaycastClosestShape(Vector3f(0, 5, 0), Vector3f(0, -1, 0), ~0u, 10.0f, hit));
    EXPECT_EQ(hit.shape, actor->GetShapes()[0]);
}

namespace
{
struct TriggerOthers : KitTriggerReport
{
    void OnTrigger(KitShape&, KitShape& other, uint32_t) override { others.push_back(&other); }
    std::vector<KitShape*> others;
};
}

// The library names a mesh's face where it names a compound's child; the face must not be taken
// for a child, whose material would rule the contact and which a trigger would name.
TEST_F(BulletKitMeshTest, ContactsOnATriangleMeshOfACompoundTakeTheMeshsMaterialAndTriggersNameTheMesh)
{
    KitMaterialDesc sticky;
    sticky.dynamicFriction = sticky.staticFriction = 1.0f;
    KitMaterialDesc frictionless;
    frictionless.flags = kKitMaterialDisableFriction;
    KitBodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    body.flags = kKitBodyKinematic;
    KitActorDesc desc;
    desc.body = &body;
    desc.shapes.push_back(BoxShape(Vector3f(0.5f, 0.5f, 0.5f), 0, world.scene->CreateMaterial(sticky)->GetMaterialIndex()));
    desc.shapes.back().localPose.position = Vector3f(0, 5, 0);
    desc.shapes.push_back(KitShapeDesc::TriangleMesh(MakeTriangleMesh(*world.sdk, FlatSquare(20.0f))));
    desc.shapes.back().materialIndex = world.scene->CreateMaterial(frictionless)->GetMaterialIndex();
    KitActor* ground = world.scene->CreateActor(desc);
    ASSERT_NE(ground, nullptr);

    // Well inside the square's first face, which the library names as face 0.
    KitBodyDesc slidingBody;
    slidingBody.mass = 1.0f;
    slidingBody.massSpaceInertia = Vector3f(1, 1, 1);
    KitActorDesc slidingDesc;
    slidingDesc.body = &slidingBody;
    slidingDesc.globalPose.position = Vector3f(-3, 0.495f, -5);
    slidingDesc.shapes.push_back(BoxShape(Vector3f(0.5f, 0.5f, 0.5f)));
    slidingDesc.shapes.push_back(BoxShape(Vector3f(0.6f, 0.6f, 0.6f)));
    slidingDesc.shapes.back().shapeFlags = kKitTriggerEnable;
    KitActor* sliding = world.scene->CreateActor(slidingDesc);
    ASSERT_NE(sliding, nullptr);
    sliding->SetLinearVelocity(Vector3f(5, 0, 0));
    TriggerOthers triggers;
    world.scene->SetUserTriggerReport(&triggers);
    world.Step(25);
    world.scene->SetUserTriggerReport(nullptr);

    EXPECT_NEAR(sliding->GetLinearVelocity().x, 5.0f, 0.05f);
    ASSERT_FALSE(triggers.others.empty());
    for (KitShape* other : triggers.others)
        EXPECT_EQ(other, ground->GetShapes()[1]);
}

TEST_F(BulletKitMeshTest, ASweptCapsuleStopsAtWhatItMovesTowardsAndOverlapsShowTheWayOut)
{
    KitActor* block = world.AddStaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    KitActor* floor = AddStaticMesh(*world.scene, MakeTriangleMesh(*world.sdk, FlatSquare(20.0f)), Vector3f(0, -5, 0));
    ASSERT_NE(floor, nullptr);
    const AllBut all;
    KitSweepHit hit;
    ASSERT_TRUE(world.scene->SweepCapsule(Vector3f(-3, 0, 0), 0.5f, 0.5f, Vector3f(4, 0, 0), all, hit));
    EXPECT_EQ(hit.shape, block->GetShapes()[0]);
    EXPECT_NEAR(hit.fraction, 0.375f, 0.002f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, -1.0f, 0.01f);
    // Moving away, or with the block filtered out, nothing stops it.
    EXPECT_FALSE(world.scene->SweepCapsule(Vector3f(-3, 0, 0), 0.5f, 0.5f, Vector3f(-4, 0, 0), all, hit));
    EXPECT_FALSE(world.scene->SweepCapsule(Vector3f(-3, 0, 0), 0.5f, 0.5f, Vector3f(4, 0, 0), AllBut(block->GetShapes()[0]), hit));
    // Down onto the mesh: its face and its normal.
    ASSERT_TRUE(world.scene->SweepCapsule(Vector3f(4, -2, 0.5f), 0.5f, 0.5f, Vector3f(0, -4, 0), all, hit));
    EXPECT_EQ(hit.shape, floor->GetShapes()[0]);
    EXPECT_NEAR(hit.fraction, 0.5f, 0.002f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit.faceID, 0u);
    // Along the floor it touches, it slides free.
    EXPECT_FALSE(world.scene->SweepCapsule(Vector3f(4, -4, 0.5f), 0.5f, 0.5f, Vector3f(2, 0, 0), all, hit));

    std::vector<KitOverlapContact> contacts;
    world.scene->CapsuleContacts(Vector3f(-1.3f, 0, 0), 0.5f, 0.5f, all, contacts);
    ASSERT_FALSE(contacts.empty());
    EXPECT_EQ(contacts[0].shape, block->GetShapes()[0]);
    EXPECT_NEAR(contacts[0].depth, 0.2f, 0.01f);
    EXPECT_NEAR(contacts[0].normal.x, -1.0f, 1e-3f);
    world.scene->CapsuleContacts(Vector3f(-1.6f, 0, 0), 0.5f, 0.5f, all, contacts);
    EXPECT_TRUE(contacts.empty());
    // The kit refuses capsules and motions it cannot take.
    EXPECT_FALSE(world.scene->SweepCapsule(Vector3f(0, 0, 0), -1.0f, 0.5f, Vector3f(1, 0, 0), all, hit));
    EXPECT_TRUE(world.errors.Contains("KitScene::SweepCapsule"));
}
