// Raycast colliders on the recording back end: the kit capsule a ray hangs as under every kind of
// scale, on a body and on its own, a trigger's thicker ray, their defaults, poses that are not
// finite, live lengths, and their stored form.
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace
{
// Checks that a raycast collider becomes a kit capsule flagged as a ray, hanging from the
// collider's centre down its local y axis. Make prepares a collider before attaching it, and
// RayEnds turns the resulting shape's pose and height into two world points, which the tests
// compare with the expected start and end. Further tests cover the radius for triggers, Reset and
// live lengths, a centre that is not finite, and the stored bytes. Tests that look at the kit's
// recorded calls clear the shared list first.
void ExpectNearPoint(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Where the kit capsule's ray starts (its own -y end) and ends (its +y end), in the world.
void RayEnds(const KitShape& shape, Vector3f& from, Vector3f& to)
{
    const KitPose pose = shape.GetGlobalPose();
    // The pose sits at the capsule's middle, so the ends lie half a height away on either side.
    // The radius is left out, as the ray has no caps worth counting.
    from = pose.Transform(Vector3f(0, -shape.GetHeight() * 0.5f, 0));
    to = pose.Transform(Vector3f(0, shape.GetHeight() * 0.5f, 0));
}

// Gives each test its own physics set-up on the recording back end, and a way to make a collider
// that is complete before it gets its first shape.
class RaycastColliderTest : public testing::Test
{
protected:
    RaycastColliderTest() : physics(&RecordingKit::Create) {}

    RaycastCollider* Make(const Vector3f& scale, const std::function<void(RaycastCollider&)>& prepare, Transform* parent = nullptr)
    {
        Transform* transform = physics.NewTransform("Stilt", Vector3f(0, 0, 0), parent);
        transform->SetLocalScale(scale);
        RaycastCollider* ray = static_cast<RaycastCollider*>(Object::Produce(ClassID(RaycastCollider)));
        // Reset must run before prepare, or it would wipe the centre, length or trigger flag that
        // a test has just set.
        ray->Reset();
        prepare(*ray);
        // Attaching last lets the first shape see the scale and the prepared values together. The
        // trigger test depends on this, since the radius is chosen when the shape is made.
        transform->GetGameObject().AddComponent(ray);
        return ray;
    }

    ScopedPhysics physics;
};
}

TEST_F(RaycastColliderTest, TheRayHangsFromItsCentreAsLongAsItsLengthUnderTheYScale)
{
    // The centre is (0, 1, 0) in all rows, and both it and the length take the Y scale. Under a Y
    // scale of 3 the ray starts at 1 * 3 = 3 and runs 2 * 3 = 6 down to -3. X and Z scales change
    // nothing, and a Y scale of 0 brings both ends to the origin.
    const struct
    {
        const char* name;
        Vector3f scale;
        float length;
        Vector3f from, to;
    } cases[] = {
        {"unscaled", Vector3f(1, 1, 1), 2, Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {"stretched", Vector3f(1, 3, 1), 2, Vector3f(0, 3, 0), Vector3f(0, -3, 0)},
        {"widened", Vector3f(3, 1, 3), 2, Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {"no length", Vector3f(1, 1, 1), 0, Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
        {"flattened", Vector3f(1, 0, 1), 2, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // On its own, then on a body: the same ray in the world.
        for (Transform* parent : {static_cast<Transform*>(nullptr), body->QueryComponent<Transform>()})
        {
            RaycastCollider* ray = Make(c.scale, [&](RaycastCollider& r) {
                r.SetCenter(Vector3f(0, 1, 0));
                r.SetLength(c.length);
            }, parent);
            const KitShape* shape = ray->GetShape();
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(ray->GetRigidbody(), parent != nullptr ? body : nullptr);
            EXPECT_EQ(shape->GetType(), kKitShapeCapsule);
            EXPECT_EQ(shape->GetDesc().capsuleFlags, uint32_t(kKitCapsuleRay));
            // The radius is a fixed small value that ignores the scale, even in the row widened
            // three times.
            EXPECT_EQ(shape->GetRadius(), 0.00001f);
            // A length of 0 or a flat Y scale still leaves the capsule a tiny height in place of
            // zero.
            const float height = std::max(std::fabs(c.length * c.scale.y), 0.00001f);
            EXPECT_EQ(ray->GetGlobalLength(), height);
            EXPECT_EQ(shape->GetHeight(), height);
            Vector3f from, to;
            RayEnds(*shape, from, to);
            ExpectNearPoint(from, c.from);
            ExpectNearPoint(to, c.to);
        }
    }
    // The unscaled ray of length 2 is centred on the Transform's origin.
    RaycastCollider* plain = Make(Vector3f(1, 1, 1), [](RaycastCollider& r) {
        r.SetCenter(Vector3f(0, 1, 0));
        r.SetLength(2);
    });
    // The kit's pose is the ray's midpoint: from the centre at y = 1, half the length of 2 down is
    // 0.
    ExpectNearPoint(plain->GetShape()->GetGlobalPose().position, Vector3f(0, 0, 0));
}

TEST_F(RaycastColliderTest, ATriggerRayIsThickerFromTheNextShapeItMakes)
{
    // The flag is set before the first shape exists, so that shape is already made with the
    // thicker radius.
    RaycastCollider* ray = Make(Vector3f(1, 1, 1), [](RaycastCollider& r) { r.SetIsTrigger(true); });
    EXPECT_EQ(ray->GetShape()->GetRadius(), 0.05f);
    EXPECT_TRUE(ray->GetShape()->IsTrigger());
    ray->SetIsTrigger(false);
    EXPECT_FALSE(ray->GetShape()->IsTrigger());
    // Clearing the flag reaches the live shape at once, but its radius stays as made until
    // RecreateCollider builds a new one.
    EXPECT_EQ(ray->GetShape()->GetRadius(), 0.05f);
    ray->RecreateCollider();
    EXPECT_EQ(ray->GetShape()->GetRadius(), 0.00001f);
    ray->SetIsTrigger(true);
    // The same holds the other way: a ray made thin stays thin when it becomes a trigger.
    EXPECT_EQ(ray->GetShape()->GetRadius(), 0.00001f);
}

TEST_F(RaycastColliderTest, ResetFitsTheBoundsAndALiveLengthKeepsTheRayHangingFromItsCentre)
{
    // A unit cube stretched to stand on the ground: bounds centre (0, 1, 0), extent (0.5, 1, 0.5).
    Mesh* mesh = NewPrimitiveMesh(kCubeShape, "Post");
    std::vector<Vector3f> vertices(mesh->GetVertices().begin(), mesh->GetVertices().end());
    for (Vector3f& v : vertices)
        v = Vector3f(v.x, v.y * 2 + 1, v.z);
    mesh->SetVertices(vertices.data(), unsigned(vertices.size()));
    // Reset fits the ray to the mesh's bounds, so they have to be brought up to date with the
    // moved vertices, whose y now runs from 0 to 2.
    mesh->RecalculateBounds();
    Transform* post = physics.NewTransform("Post", Vector3f(0, 0, 0));
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
    post->GetGameObject().AddComponent(filter);
    filter->SetSharedMesh(mesh);
    RaycastCollider* ray = AddComponentTo<RaycastCollider>(*post);
    // Moves the length off the value Reset should give, so that a Reset without effect would be
    // noticed.
    ray->SetLength(5);
    ray->Reset();
    // The length is the vertical extent, 1, not the full height of 2. From the bounds' centre at y
    // = 1 the ray thus ends at 0, on the bottom of the bounds.
    EXPECT_EQ(ray->GetLength(), 1.0f);
    EXPECT_EQ(ray->GetCenter(), Vector3f(0, 1, 0));
    Vector3f from, to;
    RayEnds(*ray->GetShape(), from, to);
    ExpectNearPoint(from, Vector3f(0, 1, 0));
    ExpectNearPoint(to, Vector3f(0, 0, 0));

    // A new length on a live ray: still from the centre down.
    ray->SetLength(3);
    // Resizing alone would stretch the capsule both ways about its middle. The pose has to move as
    // well, to y = 1 - 3 / 2 = -0.5, for the start to stay at 1 and the end to reach -2.
    EXPECT_EQ(ray->GetShape()->GetHeight(), 3.0f);
    RayEnds(*ray->GetShape(), from, to);
    ExpectNearPoint(from, Vector3f(0, 1, 0));
    ExpectNearPoint(to, Vector3f(0, -2, 0));
    DestroyObject(mesh);

    // Without bounds: the origin and 1.
    RaycastCollider* plain = AddComponentTo<RaycastCollider>(*physics.NewTransform("Plain", Vector3f(0, 0, 0)));
    EXPECT_EQ(plain->GetLength(), 1.0f);
    EXPECT_EQ(plain->GetCenter(), Vector3f(0, 0, 0));
}

TEST_F(RaycastColliderTest, APoseThatIsNotFiniteIsReportedAndTheRayStaysWhereItWas)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    RaycastCollider* ray = Make(Vector3f(1, 1, 1), [](RaycastCollider&) {}, body->QueryComponent<Transform>());
    // Under a body the collider's offset shows in the shape's local pose, which is kept here for
    // an exact comparison afterwards.
    const KitPose before = ray->GetShape()->GetLocalPose();
    LogCapture log;
    ray->SetCenter(Vector3f(std::numeric_limits<float>::infinity(), 0, 0));
    // Comparing the whole list also proves that the message was logged once and nothing else with
    // it.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Invalid parameter because it was infinity or nan."});
    EXPECT_EQ(ray->GetShape()->GetLocalPose(), before);
}

TEST_F(RaycastColliderTest, TheStoredFormFollowsTheColliderAndALengthThatIsNotFiniteMakesNoShape)
{
    RaycastCollider* ray = Make(Vector3f(1, 1, 1), [](RaycastCollider& r) {
        r.SetCenter(Vector3f(0, 0.5f, 0));
        r.SetLength(1.5f);
    });
    // The centre comes before the length here, so the length is the last four bytes of the stored
    // form; the damage done further down relies on that.
    ExpectStoredFields(*ray, {{"m_GameObject", "PPtr<GameObject>", false}, {"m_Material", "PPtr<PhysicMaterial>", true},
                                 {"m_IsTrigger", "bool", true}, {"m_Center", "Vector3f", true}, {"m_Length", "float", true}});
    TypeTree tree;
    GenerateTypeTree(*ray, tree);
    EXPECT_EQ(tree.m_Version, 1);
    std::vector<UInt8> bytes = WriteObjectToBytes(*ray);
    RaycastCollider* copy = Make(Vector3f(1, 1, 1), [](RaycastCollider&) {});
    // Reading also replaces the stored m_GameObject link, so the collider's own game object is
    // kept and set again afterwards.
    Halvo::GameObject* home = copy->GetGameObjectPtr();
    ReadObjectFromBytes(*copy, bytes);
    copy->SetGameObject(home);
    EXPECT_EQ(copy->GetCenter(), Vector3f(0, 0.5f, 0));
    EXPECT_EQ(copy->GetLength(), 1.5f);

    ray->GetGameObject().SetName("Stored");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Overwrites the length, the last float stored, and leaves the rest of the bytes valid.
    std::memcpy(bytes.data() + bytes.size() - 4, &nan, sizeof(nan));
    home = ray->GetGameObjectPtr();
    ReadObjectFromBytes(*ray, bytes);
    ray->SetGameObject(home);
    LogCapture log;
    // Cleared after the read, so the createShape check covers what AwakeFromLoad does and not the
    // shapes made earlier.
    RecordingKit::Calls().clear();
    ray->AwakeFromLoad(kDidLoadFromDisk);
    // The shape the ray had before is gone as well; it does not live on with its old length.
    EXPECT_EQ(ray->GetShape(), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("'Stored'"), std::string::npos);
    EXPECT_NE(log.Reports()[0].message.find("a length"), std::string::npos);
    EXPECT_TRUE(RecordingKit::CallsStartingWith("createShape").empty());
}
