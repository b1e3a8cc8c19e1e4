// A mesh's collision geometry handed to the kit's cooker, on the recording back end: the
// descriptor, lone triangles, too little geometry, points that are not finite, the kit meshes
// shared by unscaled colliders and those scaled ones cook, and cooking while a mesh loads.
#include "Runtime/Dynamics/CollisionMeshes.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>

namespace
{
// A quiet NaN, used below as a single bad coordinate in an otherwise ordinary triangle.
const float kMeshNaN = std::numeric_limits<float>::quiet_NaN();

// Every mesh in these tests is made here, from plain vertices and one list of indices. The caller
// owns the result and usually hands it to Keep.
Mesh* NewCollisionMesh(const std::string& name, const std::vector<Vector3f>& vertices, const std::vector<UInt32>& triangles)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->SetName(name);
    mesh->SetVertices(vertices.data(), unsigned(vertices.size()));
    // With no indices the call is left out, which gives the meshes made of points alone, or of
    // nothing, that the cooking must turn down.
    if (!triangles.empty())
        mesh->SetTriangles(triangles.data(), unsigned(triangles.size()), 0, false);
    return mesh;
}

// Four corners of a unit square in the xz plane, as two triangles.
Mesh* NewSquare(const std::string& name)
{
    // Both triangles share the diagonal from corner 0 to corner 2. The index order matters to the
    // tests, which compare the cooked indices with it, plain and flipped.
    return NewCollisionMesh(name, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)}, {0, 2, 1, 0, 3, 2});
}

Matrix4x4f Scale(const Vector3f& s)
{
    Matrix4x4f matrix;
    matrix.SetScale(s);
    return matrix;
}

class CollisionMeshTest : public testing::Test
{
protected:
    CollisionMeshTest() : physics(&RecordingKit::Create) {}

    // Runs while the physics member is still alive, so destroying a mesh can still release the kit
    // meshes that belong to it.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    // Takes over the mesh for destruction in TearDown and returns it, so a call can be wrapped
    // around the creation. A test that destroys a kept mesh itself has to empty the list first.
    Mesh* Keep(Mesh* mesh)
    {
        m_Objects.push_back(mesh);
        return mesh;
    }

    // Scale, convexity and mesh are all set before the component is added, so the shape is created
    // once with its final settings and the recorded calls hold no trace of intermediate ones.
    MeshCollider* Collider(Mesh* mesh, const Vector3f& scale = Vector3f(1, 1, 1), bool convex = false)
    {
        Transform* transform = physics.NewTransform("Collider", Vector3f(0, 0, 0));
        transform->SetLocalScale(scale);
        MeshCollider* collider = static_cast<MeshCollider*>(Object::Produce(ClassID(MeshCollider)));
        collider->Reset();
        collider->SetConvex(convex);
        collider->SetSharedMesh(mesh);
        transform->GetGameObject().AddComponent(collider);
        return collider;
    }

    // Matches by the start of the recorded line, so "create" alone counts actors, shapes and
    // meshes together.
    static size_t Count(const char* prefix) { return RecordingKit::CallsStartingWith(prefix).size(); }

    ScopedPhysics physics;
    std::vector<Object*> m_Objects;
};

// The stream's cooked mesh, read back.
KitCookedMesh ReadCooked(MemoryStream& stream)
{
    KitCookedMesh cooked;
    // An EXPECT and not an ASSERT, because ASSERT can be used only in functions returning void.
    // After a failure the caller's own checks go on with whatever was read.
    EXPECT_TRUE(KitReadCookedMesh(stream, cooked));
    return cooked;
}
}

TEST_F(CollisionMeshTest, TheCookerIsHandedTheCollisionGeometryWithTheKitsSettings)
{
    Mesh* square = Keep(NewSquare("Square"));
    const struct
    {
        const char* name;
        bool convex;
        Vector3f scale;
        // Given separately from the scale on purpose. The type decides whether the points are
        // scaled and whether the triangles are flipped; the matrix only supplies the numbers.
        TransformType type;
        uint32_t flags;
        bool flipped;
    } cases[] = {
        {"unscaled triangles", false, Vector3f(1, 1, 1), kNoScaleTransform, 0, false},
        {"unscaled hull", true, Vector3f(1, 1, 1), kNoScaleTransform, kKitMeshComputeConvex, false},
        {"doubled triangles", false, Vector3f(2, 2, 2), kUniformScaleTransform, 0, false},
        {"stretched hull", true, Vector3f(1, 2, 3), kNonUniformScaleTransform, kKitMeshComputeConvex, false},
        {"mirrored triangles", false, Vector3f(-2, 2, 2), TransformType(kUniformScaleTransform | kOddNegativeScaleTransform), kKitMeshFlipNormals,
            true},
        {"mirrored hull", true, Vector3f(-1, 3, 1), TransformType(kNonUniformScaleTransform | kOddNegativeScaleTransform),
            kKitMeshComputeConvex | kKitMeshFlipNormals, true},
        {"a mirror alone scales nothing", false, Vector3f(-1, 1, 1), kOddNegativeScaleTransform, kKitMeshFlipNormals, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryStream stream(nullptr, 0);
        // A fresh, empty stream for each case, so what is read back is the output of this one
        // cook.
        ASSERT_TRUE(CreateTriangleMeshStream(square, c.convex, Scale(c.scale), c.type, stream));
        const KitCookedMesh cooked = ReadCooked(stream);
        EXPECT_EQ(cooked.convex, c.convex);
        EXPECT_EQ(cooked.flags, c.flags);
        // Three 4-byte floats to a point, and in the next line three 4-byte indices to a triangle:
        // both are packed without gaps.
        EXPECT_EQ(cooked.pointStrideBytes, 12u);
        EXPECT_EQ(cooked.triangleStrideBytes, 12u);
        EXPECT_EQ(cooked.materialIndexStride, 0u);
        EXPECT_EQ(cooked.heightFieldVerticalAxis, c.convex ? kKitNotHeightField : 0xFFu);
        EXPECT_FLOAT_EQ(cooked.convexEdgeThreshold, c.convex ? 0.0f : 0.001f);
        ASSERT_EQ(cooked.points.size(), 4u);
        // The odd-negative bit is left out of the mask: alone it flips the triangles but leaves
        // the points as they are, as in the last case, where the scale of -1 along x must not show
        // in the points.
        const bool scaled = (c.type & (kUniformScaleTransform | kNonUniformScaleTransform)) != 0;
        for (size_t i = 0; i < 4; ++i)
        {
            // For example corner (1, 0, 1) becomes (-2, 0, 2) under the doubled mirror and (1, 0,
            // 3) under the stretch by (1, 2, 3). The comparison is exact, as each coordinate is
            // one multiplication.
            const Vector3f& v = square->GetVertices()[i];
            const Vector3f expected = scaled ? Vector3f(v.x * c.scale.x, v.y * c.scale.y, v.z * c.scale.z) : v;
            EXPECT_EQ(cooked.points[i], expected) << i;
        }
        // Flipping swaps the last two corners of each triangle: 0, 2, 1 becomes 0, 1, 2 and 0, 3,
        // 2 becomes 0, 2, 3. This keeps the faces pointing outwards after a mirror.
        const std::vector<uint32_t> expected = c.flipped ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2};
        EXPECT_EQ(cooked.triangles, expected);
    }
}

TEST_F(CollisionMeshTest, ALoneTriangleIsHandedOverTwiceAndTooLittleGeometryCooksNothing)
{
    // The indices start at 2 and not at 0, so a copy that sorted or renumbered the corners would
    // differ from the list expected below.
    Mesh* lone = Keep(NewCollisionMesh("Lone", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, {2, 0, 1}));
    for (bool convex : {false, true})
    {
        MemoryStream stream(nullptr, 0);
        ASSERT_TRUE(CreateTriangleMeshStream(lone, convex, Scale(Vector3f(1, 1, 1)), kNoScaleTransform, stream));
        // The same three indices twice in the same order, for triangles and hull alike. The second
        // copy is not turned round.
        EXPECT_EQ(ReadCooked(stream).triangles, (std::vector<uint32_t>{2, 0, 1, 2, 0, 1}));
    }
    Mesh* empty = Keep(NewCollisionMesh("Empty", {}, {}));
    Mesh* pointsOnly = Keep(NewCollisionMesh("Points", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {}));
    RecordingKit::Calls().clear();
    // Covers no geometry at all, points without triangles, and no mesh. The cast is needed because
    // a bare nullptr would keep the compiler from finding one element type for the list.
    for (Mesh* mesh : {empty, pointsOnly, static_cast<Mesh*>(nullptr)})
    {
        for (bool convex : {false, true})
        {
            MemoryStream stream(nullptr, 0);
            EXPECT_FALSE(CreateTriangleMeshStream(mesh, convex, Scale(Vector3f(1, 1, 1)), kNoScaleTransform, stream));
            // A refused cook must leave the stream empty, not half written, or a reader could take
            // the remains for a cooked mesh.
            EXPECT_EQ(stream.GetWritePosition(), 0u);
            EXPECT_EQ(CreateTriangleMesh(mesh, convex, Scale(Vector3f(1, 1, 1)), kNoScaleTransform), nullptr);
        }
    }
    // The prefix takes in meshes, actors and shapes. Both the stream and the direct kit-mesh route
    // have been tried by now, so neither may have gone as far as creating something.
    EXPECT_EQ(Count("create"), 0u) << "nothing reached the kit";
}

TEST_F(CollisionMeshTest, PointsThatAreNotFiniteRefuseTheCookWithALineNamingTheMesh)
{
    Mesh* broken = Keep(NewCollisionMesh("Broken Ramp", {Vector3f(0, 0, 0), Vector3f(kMeshNaN, 0, 1), Vector3f(1, 0, 0)}, {0, 1, 2}));
    // This mesh is fine by itself. Under the scale of 100 its far corner becomes 3e39, beyond the
    // float limit of about 3.4e38, so the check has to look at the points after scaling.
    Mesh* huge = Keep(NewCollisionMesh("Huge", {Vector3f(0, 0, 0), Vector3f(0, 0, 3e37f), Vector3f(1, 0, 0)}, {0, 1, 2}));
    const struct
    {
        Mesh* mesh;
        Vector3f scale;
        TransformType type;
        // The first text ends in a semicolon right after "finite", which tells it from the second,
        // where the words about the collider's scale follow.
        const char* says;
    } cases[] = {
        {broken, Vector3f(1, 1, 1), kNoScaleTransform, "The mesh 'Broken Ramp' has collision vertices that are not finite;"},
        {huge, Vector3f(100, 100, 100), kUniformScaleTransform, "The mesh 'Huge' has collision vertices that are not finite under its collider's scale"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.says);
        LogCapture log;
        MemoryStream stream(nullptr, 0);
        EXPECT_FALSE(CreateTriangleMeshStream(c.mesh, false, Scale(c.scale), c.type, stream));
        EXPECT_EQ(stream.GetWritePosition(), 0u);
        EXPECT_TRUE(log.Contains(c.says)) << testing::PrintToString(log.Messages());
    }
    // The collider made from it has no shape, and says so, naming itself and the mesh.
    LogCapture log;
    MeshCollider* collider = Collider(broken);
    // The first attempt ran inside the helper under the name 'Collider'. Renaming and creating
    // again gives a line with a name that no earlier line can hold.
    collider->GetGameObject().SetName("Ramp Collider");
    collider->Create();
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_TRUE(log.Contains("The MeshCollider of 'Ramp Collider' gets no shape: its mesh 'Broken Ramp' could not be cooked"))
        << testing::PrintToString(log.Messages());
}

TEST_F(CollisionMeshTest, UnscaledCollidersShareOneKitMeshPerKindAndScaledOnesCookTheirOwn)
{
    Mesh* square = Keep(NewSquare("Shared"));
    RecordingKit::Calls().clear();
    MeshCollider* first = Collider(square);
    MeshCollider* second = Collider(square);
    MeshCollider* hull = Collider(square, Vector3f(1, 1, 1), true);
    ASSERT_NE(first->GetShape(), nullptr);
    ASSERT_NE(hull->GetShape(), nullptr);
    EXPECT_EQ(first->GetShape()->GetMesh(), second->GetShape()->GetMesh());
    EXPECT_TRUE(first->IsCookedMeshShared());
    // These getters make a kit mesh when there is none yet. The list of calls below holds one
    // creation of each kind, which shows that here they returned the ones the colliders already
    // use.
    EXPECT_EQ(first->GetShape()->GetMesh(), GetSharedKitMesh(*square));
    EXPECT_EQ(hull->GetShape()->GetMesh(), GetSharedKitConvexMesh(*square));
    EXPECT_EQ(hull->GetShape()->GetType(), kKitShapeConvex);
    EXPECT_EQ(first->GetShape()->GetType(), kKitShapeMesh);
    // The first collider cooks the triangle mesh of 4 points and 2 triangles, the second adds just
    // an actor and a shape, and the hull needs a convex mesh of its own kind.
    EXPECT_EQ(RecordingKit::CallsStartingWith("create"), (std::vector<std::string>{"createTriangleMesh 4 2 flags 0", "createActor static",
        "createShape", "createActor static", "createShape", "createConvexMesh 4 2 flags 4", "createActor static", "createShape"}));

    // Doubled: its own kit mesh with doubled points, which goes when its shape goes.
    MeshCollider* doubled = Collider(square, Vector3f(2, 2, 2));
    ASSERT_NE(doubled->GetShape(), nullptr);
    EXPECT_FALSE(doubled->IsCookedMeshShared());
    // Kept to compare with the shared mesh and to read the points. It must not be used after the
    // deactivation below, which releases this kit mesh.
    const KitMesh* own = doubled->GetShape()->GetMesh();
    EXPECT_NE(own, first->GetShape()->GetMesh());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(own->GetPoints()[i], square->GetVertices()[i] * 2.0f);
    // The shared one and the doubled one. The hull is not among them, since convex meshes have a
    // count of their own.
    EXPECT_EQ(GetDynamicsSDK()->GetNbTriangleMeshes(), 2);
    RecordingKit::Calls().clear();
    doubled->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(doubled->GetShape(), nullptr);
    // The order is part of the check: the actor goes first, with the shape that still uses the
    // mesh, and the mesh after it.
    EXPECT_EQ(RecordingKit::Calls(), (std::vector<std::string>{"releaseActor", "releaseTriangleMesh"}));
    EXPECT_EQ(GetDynamicsSDK()->GetNbTriangleMeshes(), 1);

    // One unscaled collider letting go leaves the shared mesh to the other; the mesh's destruction
    // takes the shapes first, then the shared meshes.
    first->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    EXPECT_EQ(GetDynamicsSDK()->GetNbTriangleMeshes(), 1);
    EXPECT_NE(second->GetShape(), nullptr);
    RecordingKit::Calls().clear();
    // The square is destroyed by the test itself in the next step, so TearDown must not find it in
    // the list and destroy it a second time.
    m_Objects.clear();
    DestroyObject(square);
    EXPECT_EQ(second->GetShape(), nullptr);
    EXPECT_EQ(hull->GetShape(), nullptr);
    // Two actors, for the second collider and the hull, as the first one was already inactive. Had
    // a mesh gone before them, a live shape would have been left pointing at it.
    EXPECT_EQ(RecordingKit::Calls(), (std::vector<std::string>{"releaseActor", "releaseActor", "releaseTriangleMesh", "releaseConvexMesh"}));
    EXPECT_EQ(GetDynamicsSDK()->GetNbTriangleMeshes() + GetDynamicsSDK()->GetNbConvexMeshes(), 0);
}

namespace
{
// A mesh read back from its stored form with its usage flags replaced, before it awakes.
Mesh* StoredWithUsageFlags(Mesh& source, SInt32 flags)
{
    // Going through the stored bytes is what allows the flags to be set, and it returns a mesh
    // that has been read but not awakened. The caller then picks the way of loading.
    std::vector<UInt8> bytes = WriteObjectToBytes(source);
    // The usage flags are the stored form's last field.
    std::memcpy(bytes.data() + bytes.size() - 4, &flags, 4);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    ReadObjectFromBytes(*mesh, bytes);
    return mesh;
}
}

TEST_F(CollisionMeshTest, AMeshLoadedWithUsageFlagsHasItsKitMeshesBeforeAnyColliderAsks)
{
    Mesh* square = Keep(NewSquare("Flagged"));
    Mesh* loaded = Keep(StoredWithUsageFlags(*square, Mesh::kBuildTriangleCollisionMesh | Mesh::kBuildConvexCollisionMesh));
    // 6 is the triangle and the convex bit together; the second mesh of this test is given the
    // same value as a plain number.
    EXPECT_EQ(loaded->GetMeshUsageFlags(), 6);
    RecordingKit::Calls().clear();
    // The loading thread's half cooks without the kit; the main thread's half makes the meshes.
    loaded->AwakeFromLoadThreaded();
    // No kit call may happen in the threaded half, even though the cooking is done there. Its
    // result has to wait in the mesh until the other half runs.
    EXPECT_TRUE(RecordingKit::Calls().empty());
    loaded->AwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(RecordingKit::Calls(), (std::vector<std::string>{"createTriangleMesh 4 2 flags 0", "createConvexMesh 4 2 flags 4"}));
    // Asks without creating, unlike the getters that return a kit mesh, so the check cannot bring
    // about what it is looking for.
    EXPECT_TRUE(HasSharedKitMesh(*loaded));
    EXPECT_TRUE(HasSharedKitConvexMesh(*loaded));
    RecordingKit::Calls().clear();
    MeshCollider* collider = Collider(loaded);
    EXPECT_EQ(collider->GetShape()->GetMesh(), GetSharedKitMesh(*loaded));
    // An actor and a shape but no mesh: the collider found the kit mesh made while loading and did
    // not cook again.
    EXPECT_EQ(RecordingKit::CallsStartingWith("create"), (std::vector<std::string>{"createActor static", "createShape"}));

    // Loaded without the threaded half, a mesh cooks nothing until asked.
    Mesh* plain = Keep(StoredWithUsageFlags(*square, 6));
    RecordingKit::Calls().clear();
    // The same flags as above, but without the threaded half before it. The flags alone start no
    // cooking on this route.
    plain->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(HasSharedKitMesh(*plain));
    EXPECT_TRUE(RecordingKit::Calls().empty());
}

TEST_F(CollisionMeshTest, AFailedCookWhileLoadingReachesNoKitAndIsTriedAgainWhenAsked)
{
    // A NaN in one corner. It has to survive being stored and read back, as the loaded copy is the
    // one that is cooked.
    Mesh* broken = Keep(NewCollisionMesh("Cracked", {Vector3f(0, 0, 0), Vector3f(0, kMeshNaN, 1), Vector3f(1, 0, 0)}, {0, 1, 2}));
    Mesh* loaded = Keep(StoredWithUsageFlags(*broken, Mesh::kBuildTriangleCollisionMesh | Mesh::kBuildConvexCollisionMesh));
    LogCapture log;
    RecordingKit::Calls().clear();
    loaded->AwakeFromLoadThreaded();
    loaded->AwakeFromLoad(kDidLoadThreaded);
    EXPECT_TRUE(RecordingKit::Calls().empty()) << "a failed cook's data went to the kit";
    EXPECT_FALSE(HasSharedKitMesh(*loaded));
    // One line for the triangle mesh and one for the hull, since each kind is cooked, and fails,
    // separately.
    EXPECT_EQ(log.CountContaining("The mesh 'Cracked' has collision vertices that are not finite"), 2);
    // A failure while loading is not remembered as final: asking for the mesh cooks again, which
    // fails again and adds the third line counted below.
    EXPECT_EQ(GetSharedKitMesh(*loaded), nullptr);
    EXPECT_EQ(log.CountContaining("The mesh 'Cracked'"), 3);
}

TEST_F(CollisionMeshTest, LoneTrianglesCookedOnSeveralThreadsAtOnceKeepTheirOwnCorners)
{
    Mesh* left = Keep(NewCollisionMesh("Left", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, {0, 1, 2}));
    // The same points as the left mesh with the corners in reverse order, so indices that strayed
    // from one thread's cook into the other's would be noticed.
    Mesh* right = Keep(NewCollisionMesh("Right", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, {2, 1, 0}));
    // Counts failures instead of stopping, and cooks hull and triangles by turns. The conditions
    // run left to right, so the stream is read only after a successful cook, and the triangles are
    // compared only after a successful read.
    auto cook = [](Mesh* mesh, std::vector<uint32_t> expected, int* wrong) {
        for (int i = 0; i < 300; ++i)
        {
            MemoryStream stream(nullptr, 0);
            KitCookedMesh cooked;
            if (!CreateTriangleMeshStream(mesh, i % 2 == 0, Scale(Vector3f(1, 1, 1)), kNoScaleTransform, stream) || !KitReadCookedMesh(stream, cooked)
                || cooked.triangles != expected)
                ++*wrong;
        }
    };
    // One counter for each thread, so neither needs a lock. They are read after both joins, which
    // also keep these locals alive for as long as the threads use them.
    int wrongLeft = 0, wrongRight = 0;
    std::thread a(cook, left, std::vector<uint32_t>{0, 1, 2, 0, 1, 2}, &wrongLeft);
    std::thread b(cook, right, std::vector<uint32_t>{2, 1, 0, 2, 1, 0}, &wrongRight);
    a.join();
    b.join();
    EXPECT_EQ(wrongLeft, 0);
    EXPECT_EQ(wrongRight, 0);
}
