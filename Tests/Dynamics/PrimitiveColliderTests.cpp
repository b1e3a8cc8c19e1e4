// Box, sphere and capsule colliders on the recording back end: sizes under every kind of scale,
// the capsule's direction, live changes of centre, size, radius and scale, sizes from mesh bounds,
// and their stored forms, old and damaged ones included.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
// Checks how box, sphere and capsule colliders turn their local sizes and their Transform's scale
// into kit shapes, by reading back the shapes the recording back end holds. Make sets a collider
// up before it is attached, so its first shape comes from prepared values; the live-change and
// Reset tests then alter colliders that already have shapes. The kit's recorded calls are reached
// through a static accessor, so the tests that inspect them clear the list first. The last two
// tests go through stored bytes, and the final one damages single floats at offsets counted from
// the end.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The floor expected for sphere radii, capsule radii and capsule cylinder heights. Box extents
// have no such floor: a zero scale is expected to give exactly flat boxes.
const float kMinSize = 0.00001f;

// Compares axis by axis, so a failure names the component that is off. A NaN component fails too,
// since no difference from it is within the tolerance.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The direction the kit capsule's own axis points in the world.
Vector3f CapsuleAxis(const KitShape& shape) { return shape.GetGlobalPose().rotation * Vector3f(0, 1, 0); }

// Gives each test its own physics set-up on the recording back end, whose shapes can be asked for
// the sizes and poses they were given.
class PrimitiveColliderTest : public testing::Test
{
protected:
    PrimitiveColliderTest() : physics(&RecordingKit::Create) {}

    // A collider set up by `prepare` before it joins a game object scaled so.
    template <class T>
    T* Make(const Vector3f& scale, const std::function<void(T&)>& prepare, Transform* parent = nullptr)
    {
        Transform* transform = physics.NewTransform("Shape", Vector3f(0, 0, 0), parent);
        // The scale must be in place before the collider joins, or the first shape would be built
        // at unit scale and the tables would test a later resize instead.
        transform->SetLocalScale(scale);
        T* collider = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        // Reset comes before prepare, so a test states just the values it cares about and the rest
        // are the defaults; the other way round, Reset would wipe what prepare set.
        collider->Reset();
        prepare(*collider);
        // Attaching comes last because the tests expect a shape right after Make returns, built
        // from the scale and the prepared values together.
        transform->GetGameObject().AddComponent(collider);
        return collider;
    }

    ScopedPhysics physics;
};
}

TEST_F(PrimitiveColliderTest, KitSizesAreTheLocalSizesUnderTheWorldScale)
{
    // Expected half extents are half the absolute product of size and scale on each axis. For the
    // first row, 2 * 1, 4 * -2 and 6 * 0.5 give 2, -8 and 3, so the halves are 1, 4 and 1.5.
    const struct
    {
        const char* name;
        Vector3f size;
        Vector3f scale;
        Vector3f halfExtents;
    } boxes[] = {
        {"mirrored and squashed", Vector3f(2, 4, 6), Vector3f(1, -2, 0.5f), Vector3f(1, 4, 1.5f)},
        {"a flat axis has no extent", Vector3f(1, 1, 1), Vector3f(0, 1, 1), Vector3f(0, 0.5f, 0.5f)},
        {"negative sizes", Vector3f(-2, 2, 2), Vector3f(1, 1, 1), Vector3f(1, 1, 1)},
    };
    for (const auto& c : boxes)
    {
        SCOPED_TRACE(c.name);
        BoxCollider* box = Make<BoxCollider>(c.scale, [&](BoxCollider& b) { b.SetSize(c.size); });
        // The collider's own figure and the kit shape's dimensions are checked separately, so a
        // right calculation that is handed on wrongly still fails.
        ExpectNear(box->GetGlobalExtents(), c.halfExtents);
        ASSERT_NE(box->GetShape(), nullptr);
        ExpectNear(box->GetShape()->GetDimensions(), c.halfExtents);
    }

    // A sphere cannot be squashed, so its radius is multiplied by the largest absolute scale: 0.5
    // under (1, -4, 2) becomes 0.5 * 4 = 2. The sign of a negative radius is dropped.
    const struct
    {
        const char* name;
        float radius;
        Vector3f scale;
        float expected;
    } spheres[] = {
        {"the largest axis", 0.5f, Vector3f(1, 3, 2), 1.5f},
        {"a mirrored axis counts by its size", 0.5f, Vector3f(1, -4, 2), 2.0f},
        {"scaled to nothing", 0.5f, Vector3f(0, 0, 0), kMinSize},
        {"a negative radius", -0.5f, Vector3f(1, 1, 1), 0.5f},
    };
    for (const auto& c : spheres)
    {
        SCOPED_TRACE(c.name);
        SphereCollider* sphere = Make<SphereCollider>(c.scale, [&](SphereCollider& s) { s.SetRadius(c.radius); });
        // The tolerance is a hundredth of kMinSize, so a radius of plain zero would not pass for
        // the floor in the row scaled to nothing.
        EXPECT_NEAR(sphere->GetScaledRadius(), c.expected, 1e-7f);
        ASSERT_NE(sphere->GetShape(), nullptr);
        EXPECT_NEAR(sphere->GetShape()->GetRadius(), c.expected, 1e-7f);
    }

    // The radius takes the larger absolute scale of X and Z, and the height the absolute Y scale,
    // whatever the direction. The cylinder is the scaled height less both caps, floored at
    // kMinSize. Radius 0.5 and height 4 under (1, 2, 3) give 1.5 and 4 * 2 - 2 * 1.5 = 5; radius
    // 0.5 and height 2 under (3, 1, 1) give 2 - 3 = -1, hence the floor.
    const struct
    {
        const char* name;
        float radius, height;
        int direction;
        Vector3f scale;
        float expectedRadius, expectedCylinder;
    } capsules[] = {
        {"upright", 0.5f, 2, 1, Vector3f(1, 1, 1), 0.5f, 1},
        {"shorter than its caps", 0.5f, 0.8f, 1, Vector3f(1, 1, 1), 0.5f, kMinSize},
        // Along X, yet the height takes the Y scale and the radius the X scale.
        {"along X under an X scale", 0.5f, 2, 0, Vector3f(3, 1, 1), 1.5f, kMinSize},
        {"along Z, the larger of X and Z", 0.5f, 4, 2, Vector3f(1, 2, 3), 1.5f, 5},
        {"a mirrored height", 0.25f, 2, 1, Vector3f(1, -1, 1), 0.25f, 1.5f},
        {"scaled to nothing", 0.5f, 2, 1, Vector3f(0, 0, 0), kMinSize, kMinSize},
    };
    for (const auto& c : capsules)
    {
        SCOPED_TRACE(c.name);
        CapsuleCollider* capsule = Make<CapsuleCollider>(c.scale, [&](CapsuleCollider& k) {
            k.SetRadius(c.radius);
            k.SetHeight(c.height);
            k.SetDirection(c.direction);
        });
        float radius, cylinder;
        capsule->GetGlobalExtents(radius, cylinder);
        EXPECT_NEAR(radius, c.expectedRadius, 1e-7f);
        // The cylinder is a difference of two scaled values, so it is allowed more rounding than
        // the radius, yet still a tenth of kMinSize.
        EXPECT_NEAR(cylinder, c.expectedCylinder, 1e-6f);
        ASSERT_NE(capsule->GetShape(), nullptr);
        EXPECT_NEAR(capsule->GetShape()->GetRadius(), c.expectedRadius, 1e-7f);
        // The kit's height is the cylinder between the caps, not the collider's full height: the
        // upright row sets 2 and the kit holds 1.
        EXPECT_NEAR(capsule->GetShape()->GetHeight(), c.expectedCylinder, 1e-6f);
    }
}

TEST_F(PrimitiveColliderTest, ACapsuleLiesAlongTheAxisItsDirectionNames)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    // Half a radian about Z tilts the X and Y axes away from the world's, so a shape that ignored
    // the Transform's rotation would fail for those directions. The Z axis is left where it is.
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f);
    // Directions outside 0 to 2, here 7 and -1, are expected to lie along Y like direction 1.
    const struct
    {
        int direction;
        Vector3f localAxis;
    } cases[] = {{0, Vector3f(1, 0, 0)}, {1, Vector3f(0, 1, 0)}, {2, Vector3f(0, 0, 1)}, {7, Vector3f(0, 1, 0)}, {-1, Vector3f(0, 1, 0)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.direction);
        // Runs first without a parent, then under the body, because the shape's pose has to come
        // out the same in the world whether it stands alone or belongs to a body. The cast gives
        // both list elements one type.
        for (Transform* parent : {static_cast<Transform*>(nullptr), body->QueryComponent<Transform>()})
        {
            CapsuleCollider* capsule = Make<CapsuleCollider>(Vector3f(1, 1, 1), [&](CapsuleCollider& k) { k.SetDirection(c.direction); }, parent);
            Transform* transform = capsule->QueryComponent<Transform>();
            // The rotation is set after the shape exists, so it has to reach a live shape as well.
            transform->SetRotation(turn);
            ASSERT_NE(capsule->GetShape(), nullptr);
            EXPECT_EQ(capsule->GetRigidbody(), parent != nullptr ? body : nullptr);
            const Vector3f axis = CapsuleAxis(*capsule->GetShape());
            // A capsule looks the same from both ends, so an axis pointing the opposite way is
            // accepted: the absolute value of the dot product is 1 for either sign.
            EXPECT_NEAR(std::fabs(Dot(axis, turn * c.localAxis)), 1.0f, 1e-5f);
            // A new direction on a live capsule turns it at once.
            capsule->SetDirection(c.direction == 0 ? 2 : 0);
            const Vector3f turned = CapsuleAxis(*capsule->GetShape());
            // The new direction differs from the old in every row: 0 goes to 2, and the others, 7
            // and -1 included, go to 0. The old and new axes are perpendicular, so a capsule that
            // had not turned would give about 0 here.
            EXPECT_NEAR(std::fabs(Dot(turned, turn * (c.direction == 0 ? Vector3f(0, 0, 1) : Vector3f(1, 0, 0)))), 1.0f, 1e-5f);
        }
    }
}

TEST_F(PrimitiveColliderTest, LiveChangesReachTheShapeWithoutANewOne)
{
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Transform* child = physics.NewTransform("Part", Vector3f(0, 1, 0), body->QueryComponent<Transform>());
    BoxCollider* box = AddComponentTo<BoxCollider>(*child);
    // The pointer is kept to show at the end that the same shape took all the box's changes.
    KitShape* shape = box->GetShape();
    ASSERT_NE(shape, nullptr);
    // Cleared after the box has its first shape, so that its creation is not counted by the
    // createShape check below.
    RecordingKit::Calls().clear();

    box->SetCenter(Vector3f(0, 0, 2));
    // The local pose is relative to the body: the child's offset (0, 1, 0) plus the centre (0, 0,
    // 2).
    ExpectNear(shape->GetLocalPose().position, Vector3f(0, 1, 2));
    box->SetSize(Vector3f(2, 2, 4));
    ExpectNear(shape->GetDimensions(), Vector3f(1, 1, 2));
    // A scale change alone both re-poses and resizes: the centre is scaled too.
    physics.Manager().SetTransformMessageEnabled(false);
    // Set while transform messages are off, so the collider is told by the direct call below, with
    // the scale flag and no other.
    child->SetLocalScale(Vector3f(1, 1, 3));
    physics.Manager().SetTransformMessageEnabled(true);
    box->TransformChanged(Transform::kScaleChanged);
    // The centre's z of 2 times the scale of 3 gives 6, while the child's own offset of 1 in y is
    // not scaled.
    ExpectNear(shape->GetLocalPose().position, Vector3f(0, 1, 6));
    // The size's z of 4 times 3, halved, is 6 as well; x and y keep their scale of 1.
    ExpectNear(shape->GetDimensions(), Vector3f(1, 1, 6));
    EXPECT_TRUE(RecordingKit::CallsStartingWith("createShape").empty());
    EXPECT_EQ(box->GetShape(), shape);

    // A capsule's radius alone changes; its height follows at the next scale change.
    CapsuleCollider* capsule = Make<CapsuleCollider>(Vector3f(1, 1, 1), [](CapsuleCollider& k) { k.SetHeight(4); });
    // The height of 4 less two caps of the default radius 0.5 leaves a cylinder of 3.
    ASSERT_NEAR(capsule->GetShape()->GetHeight(), 3.0f, 1e-6f);
    capsule->SetRadius(1);
    EXPECT_NEAR(capsule->GetShape()->GetRadius(), 1.0f, 1e-6f);
    // With the new radius the cylinder would be 4 - 2 * 1 = 2, but SetRadius leaves the kit's
    // height at 3. Code that needs both in step must not rely on the radius call alone.
    EXPECT_NEAR(capsule->GetShape()->GetHeight(), 3.0f, 1e-6f);
    // The height alone, from the radius as it is now.
    capsule->SetHeight(6);
    // 6 less two caps of radius 1 is 4.
    EXPECT_NEAR(capsule->GetShape()->GetHeight(), 4.0f, 1e-6f);
    // Messages are on again here, so setting the scale is enough to refit the shape: the height
    // becomes 6 * 2 - 2 * 1 = 10, and the radius stays because X and Z are still 1.
    capsule->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_NEAR(capsule->GetShape()->GetRadius(), 1.0f, 1e-6f);
    EXPECT_NEAR(capsule->GetShape()->GetHeight(), 10.0f, 1e-6f);

    // So does a sphere's radius.
    SphereCollider* sphere = Make<SphereCollider>(Vector3f(2, 2, 2), [](SphereCollider&) {});
    sphere->SetRadius(3);
    // The radius of 3 is taken under the world scale of 2.
    EXPECT_NEAR(sphere->GetShape()->GetRadius(), 6.0f, 1e-6f);
}

TEST_F(PrimitiveColliderTest, ResetFitsTheGameObjectsMeshBounds)
{
    // A unit cube stretched to stand on the ground: bounds centre (0, 1, 0), extent (0.5, 1, 0.5).
    Mesh* mesh = NewPrimitiveMesh(kCubeShape, "Post");
    // Works on a copy of the vertices, which is handed back whole through SetVertices. The cube's
    // y runs from -0.5 to 0.5, so y * 2 + 1 runs from 0 to 2.
    std::vector<Vector3f> vertices(mesh->GetVertices().begin(), mesh->GetVertices().end());
    for (Vector3f& v : vertices)
        v = Vector3f(v.x, v.y * 2 + 1, v.z);
    mesh->SetVertices(vertices.data(), unsigned(vertices.size()));
    mesh->RecalculateBounds();
    // Everything below follows from these bounds, so a wrong mesh stops the test here rather than
    // showing up as wrong collider sizes.
    ASSERT_EQ(mesh->GetBounds(), AABB(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f)));

    Transform* post = physics.NewTransform("Post", Vector3f(0, 0, 0));
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
    post->GetGameObject().AddComponent(filter);
    // The filter needs its mesh before the colliders are reset, since Reset takes its bounds from
    // the game object.
    filter->SetSharedMesh(mesh);
    BoxCollider* box = AddComponentTo<BoxCollider>(*post);
    SphereCollider* sphere = AddComponentTo<SphereCollider>(*post);
    CapsuleCollider* capsule = AddComponentTo<CapsuleCollider>(*post);
    // Moves the direction off 1, so that the check for 1 after Reset proves it was put back.
    capsule->SetDirection(0);
    for (Collider* collider : {static_cast<Collider*>(box), static_cast<Collider*>(sphere), static_cast<Collider*>(capsule)})
        collider->Reset();
    // The box's full size is twice the extent (0.5, 1, 0.5).
    EXPECT_EQ(box->GetSize(), Vector3f(1, 2, 1));
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 1, 0));
    // The sphere takes the largest extent, 1, as its radius.
    EXPECT_EQ(sphere->GetRadius(), 1.0f);
    EXPECT_EQ(sphere->GetCenter(), Vector3f(0, 1, 0));
    // The capsule's radius comes from the sideways extent of 0.5, and its height is twice the
    // vertical extent of 1.
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetHeight(), 2.0f);
    EXPECT_EQ(capsule->GetCenter(), Vector3f(0, 1, 0));
    EXPECT_EQ(capsule->GetDirection(), 1);
    // The live shapes were refitted where they stand.
    ExpectNear(box->GetShape()->GetDimensions(), Vector3f(0.5f, 1, 0.5f));
    ExpectNear(box->GetShape()->GetGlobalPose().position, Vector3f(0, 1, 0));
    EXPECT_EQ(sphere->GetShape()->GetRadius(), 1.0f);
    ExpectNear(sphere->GetShape()->GetGlobalPose().position, Vector3f(0, 1, 0));
    // The full height of 2 less two caps of 0.5 leaves a cylinder of 1.
    EXPECT_NEAR(capsule->GetShape()->GetHeight(), 1.0f, 1e-6f);
    ExpectNear(capsule->GetShape()->GetGlobalPose().position, Vector3f(0, 1, 0));
    // Upright again, as its direction now says.
    EXPECT_NEAR(std::fabs(CapsuleAxis(*capsule->GetShape()).y), 1.0f, 1e-5f);

    // Without bounds: the unit sizes at the origin.
    Transform* empty = physics.NewTransform("Empty", Vector3f(0, 0, 0));
    BoxCollider* plain = AddComponentTo<BoxCollider>(*empty);
    // Size and centre are moved off their defaults first, otherwise a Reset that did nothing would
    // pass.
    plain->SetSize(Vector3f(3, 3, 3));
    plain->SetCenter(Vector3f(1, 1, 1));
    plain->Reset();
    EXPECT_EQ(plain->GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(plain->GetCenter(), Vector3f(0, 0, 0));
    SphereCollider* ball = AddComponentTo<SphereCollider>(*empty);
    EXPECT_EQ(ball->GetRadius(), 0.5f);
    CapsuleCollider* pill = AddComponentTo<CapsuleCollider>(*empty);
    EXPECT_EQ(pill->GetRadius(), 0.5f);
    EXPECT_EQ(pill->GetHeight(), 1.0f);
    DestroyObject(mesh);
}

namespace
{
// A box as the first layout stored it: half extents instead of full sizes.
struct OldBox
{
    PPtr<Halvo::GameObject> m_GameObject;
    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger = false;
    // Half the size on each axis, so a reader of this form has to double it to get m_Size.
    Vector3f m_Extents = Vector3f(0, 0, 0);
    Vector3f m_Center = Vector3f(0, 0, 0);

    // Goes by the present collider's type name, so that the tree built from this struct describes
    // a BoxCollider.
    static const char* GetTypeString() { return "BoxCollider"; }
    // The order of the calls is the order of the bytes. No version is declared here, and the test
    // relies on the resulting tree having version 1.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_GameObject);
        TRANSFER(m_Material);
        TRANSFER(m_IsTrigger);
        // Pads after the one-byte flag, so the extents start on a four-byte boundary.
        transfer.Align();
        TRANSFER(m_Extents);
        TRANSFER(m_Center);
    }
};
}

TEST_F(PrimitiveColliderTest, StoredFormsListTheirFieldsAndOldBoxesDoubleTheirExtents)
{
    BoxCollider* box = Make<BoxCollider>(Vector3f(1, 1, 1), [](BoxCollider& b) {
        b.SetSize(Vector3f(1, 2, 3));
        b.SetCenter(Vector3f(0, 1, 0));
    });
    SphereCollider* sphere = Make<SphereCollider>(Vector3f(1, 1, 1), [](SphereCollider& s) { s.SetRadius(0.75f); });
    CapsuleCollider* capsule = Make<CapsuleCollider>(Vector3f(1, 1, 1), [](CapsuleCollider& k) { k.SetDirection(2); });
    const std::vector<StoredField> head = {{"m_GameObject", "PPtr<GameObject>", false}, {"m_Material", "PPtr<PhysicMaterial>", true},
        {"m_IsTrigger", "bool", true}};
    // Copies the shared head before appending, so head stays the same for the next collider.
    auto with = [&head](std::vector<StoredField> tail) {
        std::vector<StoredField> fields = head;
        fields.insert(fields.end(), tail.begin(), tail.end());
        return fields;
    };
    ExpectStoredFields(*box, with({{"m_Size", "Vector3f", true}, {"m_Center", "Vector3f", false}}));
    ExpectStoredFields(*sphere, with({{"m_Radius", "float", true}, {"m_Center", "Vector3f", false}}));
    ExpectStoredFields(*capsule, with({{"m_Radius", "float", true}, {"m_Height", "float", true}, {"m_Direction", "int", false},
                                          {"m_Center", "Vector3f", false}}));
    TypeTree tree;
    GenerateTypeTree(*box, tree);
    EXPECT_EQ(tree.m_Version, 2);
    GenerateTypeTree(*sphere, tree);
    EXPECT_EQ(tree.m_Version, 2);
    GenerateTypeTree(*capsule, tree);
    EXPECT_EQ(tree.m_Version, 1);

    // The sphere's radius follows the trigger flag's one byte at once; the box pads to 4 first.
    sphere->SetIsTrigger(true);
    // From the flag on, the sphere stores 1 + 4 + 12 = 17 bytes, and the box 1 + 3 of padding + 12
    // + 12 = 28. The difference is the 11 checked below.
    const std::vector<UInt8> sphereBytes = WriteObjectToBytes(*sphere);
    const std::vector<UInt8> boxBytes = WriteObjectToBytes(*box);
    ASSERT_EQ(sphereBytes.size() + 11, boxBytes.size());
    // Counted from the end: 12 bytes of centre, 4 of radius, then the flag, which is the 17th byte
    // from the back.
    EXPECT_EQ(sphereBytes[sphereBytes.size() - 17], 1);
    float radius;
    // Copied out bytewise, because a float that follows a lone byte need not be aligned for a
    // direct read.
    std::memcpy(&radius, sphereBytes.data() + sphereBytes.size() - 16, sizeof(radius));
    EXPECT_EQ(radius, 0.75f);
    // Read back, the trigger flag reaches the live shape.
    SphereCollider* copy = Make<SphereCollider>(Vector3f(1, 1, 1), [](SphereCollider&) {});
    // The stored bytes carry m_GameObject too, so the copy's own game object is kept aside and put
    // back after the read.
    Halvo::GameObject* home = copy->GetGameObjectPtr();
    ReadObjectFromBytes(*copy, sphereBytes);
    copy->SetGameObject(home);
    EXPECT_EQ(copy->GetRadius(), 0.75f);
    EXPECT_TRUE(copy->GetIsTrigger());
    EXPECT_TRUE(copy->GetShape()->IsTrigger());

    OldBox old;
    old.m_Extents = Vector3f(0.5f, 1, 2);
    old.m_Center = Vector3f(0, 0, 1);
    const TypeTree oldTree = SerializeTest::BuildTree(old);
    // Version 1 against the box's present 2 is what tells the two layouts apart when the bytes are
    // read.
    ASSERT_EQ(oldTree.m_Version, 1);
    BoxCollider* converted = Make<BoxCollider>(Vector3f(1, 1, 1), [](BoxCollider&) {});
    Halvo::GameObject* convertedHome = converted->GetGameObjectPtr();
    SafeReadObjectFromBytes(*converted, oldTree, SerializeTest::WriteToBytes(old));
    // The old form stores no game object; the component goes with its own when the test ends.
    converted->SetGameObject(convertedHome);
    // The extents (0.5, 1, 2) come back doubled as the size, while the centre is taken over
    // unchanged.
    EXPECT_EQ(converted->GetSize(), Vector3f(1, 2, 4));
    EXPECT_EQ(converted->GetCenter(), Vector3f(0, 0, 1));
}

TEST_F(PrimitiveColliderTest, StoredSizesThatAreNotFiniteLeaveTheColliderWithoutAShape)
{
    // Offsets count back from the end of the stored bytes. A box ends in 12 bytes of size and 12
    // of centre, so 24 is the size's x and 8 the centre's y. A capsule ends in radius, height,
    // direction and centre, 4 + 4 + 4 + 12 bytes, so 24 is the radius and 20 the height.
    const struct
    {
        const char* name;
        // Creation is put off until the loop runs the row, so a failure in it is reported under
        // that row's name.
        std::function<Collider*()> make;
        size_t offsetFromEnd;
        const char* says;
    } cases[] = {
        {"box size", [this] { return Make<BoxCollider>(Vector3f(1, 1, 1), [](BoxCollider&) {}); }, 24, "a size"},
        {"box centre", [this] { return Make<BoxCollider>(Vector3f(1, 1, 1), [](BoxCollider&) {}); }, 8, "a centre"},
        {"sphere radius", [this] { return Make<SphereCollider>(Vector3f(1, 1, 1), [](SphereCollider&) {}); }, 16, "a radius"},
        {"capsule height", [this] { return Make<CapsuleCollider>(Vector3f(1, 1, 1), [](CapsuleCollider&) {}); }, 20, "a height"},
        {"capsule radius", [this] { return Make<CapsuleCollider>(Vector3f(1, 1, 1), [](CapsuleCollider&) {}); }, 24, "a radius"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Collider* collider = c.make();
        collider->GetGameObject().SetName("Stored");
        // The collider must start with a shape, or finding none at the end would prove nothing.
        ASSERT_NE(collider->GetShape(), nullptr);
        std::vector<UInt8> bytes = WriteObjectToBytes(*collider);
        std::memcpy(bytes.data() + bytes.size() - c.offsetFromEnd, &kNaN, sizeof(float));
        ReadObjectFromBytes(*collider, bytes);
        // Capturing starts after the read, so the one report expected below comes from
        // AwakeFromLoad.
        LogCapture log;
        RecordingKit::Calls().clear();
        collider->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(collider->GetShape(), nullptr);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Reports()[0].message.find("'Stored'"), std::string::npos) << log.Reports()[0].message;
        // The wording has to name the damaged value, so a report about another field does not
        // count.
        EXPECT_NE(log.Reports()[0].message.find(c.says), std::string::npos) << log.Reports()[0].message;
        EXPECT_EQ(log.Reports()[0].context, collider);
        // The bad value has to be caught before the kit is asked for an actor or a shape.
        EXPECT_TRUE(RecordingKit::CallsStartingWith("createActor").empty());
        EXPECT_TRUE(RecordingKit::CallsStartingWith("createShape").empty());
    }
}
