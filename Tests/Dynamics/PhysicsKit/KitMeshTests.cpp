// The kit's collision meshes on the recording back end: what the cooker refuses, what cooked data
// holds, how short or damaged data is refused, and the rules of mesh shapes and their meshes.
#include "Runtime/Dynamics/PhysicsKit/KitMeshes.h"
#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"
#include "Tests/Support/RecordingPhysicsKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace
{
// Cooks small meshes into byte streams and checks what comes back, either by reading the bytes
// directly or by handing them to an SDK. Cooking and reading need no SDK; meshes, shapes and
// actors come from the fixture's world, where shapes hold references that decide when a mesh may
// go. A refusal shows as false or null, and its text is looked for in the reason string or in the
// world's collected reports. The recorded back end calls are reached through a static function
// rather than through a world, so a test clears them just before the operation it measures.
const float kMeshNaN = std::numeric_limits<float>::quiet_NaN();

// Google Test builds a new fixture for each test, so each starts with its own world and no meshes
// or reports from another test.
class KitMeshTest : public testing::Test
{
protected:
    KitMeshTest() : world(&RecordingKit::Create) {}

    // The cooked bytes of the mesh with the descriptor as `change` leaves it.
    static bool Cook(const KitMeshData& data, bool convex, const std::function<void(KitTriangleMeshDesc&)>& change, VectorStream& stream,
        std::string* why = nullptr)
    {
        // The defaults describe tightly packed arrays: 12 bytes is three floats for a point and
        // three 32-bit indices for a triangle. The descriptor points into the caller's data, which
        // must outlive the cook.
        KitTriangleMeshDesc desc;
        desc.numVertices = uint32_t(data.points.size());
        desc.numTriangles = uint32_t(data.triangles.size() / 3);
        desc.pointStrideBytes = 12;
        desc.triangleStrideBytes = 12;
        desc.points = data.points.data();
        desc.triangles = data.triangles.data();
        desc.flags = convex ? kKitMeshComputeConvex : 0;
        // The change runs last so that it can override any default, including the pointers and
        // counts.
        if (change)
            change(desc);
        if (!convex)
            return KitCookTriangleMesh(desc, stream, why);
        KitConvexMeshDesc convexDesc;
        // Only the part both descriptors share is copied over, so a change to a setting that
        // belongs to triangle meshes alone, such as the edge threshold, has no effect on a convex
        // cook.
        static_cast<KitSimpleMeshDesc&>(convexDesc) = desc;
        return KitCookConvexMesh(convexDesc, stream, why);
    }

    KitWorld world;
};
}

// Each case spoils one thing in a mesh that otherwise cooks, and matches a fragment of the reason,
// so a refusal on other grounds does not pass for the expected one.
TEST_F(KitMeshTest, TheCookerRefusesWhatTheKitCannotTakeAndWritesNothingThen)
{
    const KitMeshData square = FlatSquare(2.0f);
    KitMeshData nan = square;
    nan.points[2].y = kMeshNaN;
    KitMeshData far = square;
    // The square's four points are numbered 0 to 3, so index 4 is the first one out of range.
    far.triangles[4] = 4;
    const struct
    {
        const char* name;
        const KitMeshData* data;
        bool convex;
        std::function<void(KitTriangleMeshDesc&)> change;
        const char* why;
    } cases[] = {
        {"no points", &square, false, [](KitTriangleMeshDesc& d) { d.points = nullptr; }, "needs points"},
        {"no triangles", &square, false, [](KitTriangleMeshDesc& d) { d.numTriangles = 0; }, "needs triangles"},
        {"points closer than three floats", &square, false, [](KitTriangleMeshDesc& d) { d.pointStrideBytes = 8; }, "three floats"},
        {"triangles closer than three indices", &square, false, [](KitTriangleMeshDesc& d) { d.triangleStrideBytes = 6; }, "indices apart"},
        {"a point that is not finite", &nan, false, nullptr, "not finite"},
        {"a triangle past the points", &far, false, nullptr, "does not have"},
        {"unknown flags", &square, false, [](KitTriangleMeshDesc& d) { d.flags = 0x10; }, "unknown"},
        {"a height field", &square, false, [](KitTriangleMeshDesc& d) { d.heightFieldVerticalAxis = 1; }, "height fields"},
        {"per-triangle materials", &square, false, [](KitTriangleMeshDesc& d) { d.materialIndexStride = 2; }, "materials"},
        {"a negative edge threshold", &square, false, [](KitTriangleMeshDesc& d) { d.convexEdgeThreshold = -1.0f; }, "threshold"},
        {"a hull of two points", &square, true, [](KitTriangleMeshDesc& d) { d.numVertices = 2; d.triangles = nullptr; }, "three points"},
        {"a hull of a point that is not finite", &nan, true, nullptr, "not finite"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VectorStream stream;
        // Four bytes go in ahead of the cook, so the size check below catches both output appended
        // by a refused cook and a stream that was emptied.
        stream.storeDword(7);
        std::string why;
        EXPECT_FALSE(Cook(*c.data, c.convex, c.change, stream, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(stream.bytes.size(), 4u) << "a refused cook wrote something";
    }
    // A hull needs no triangles when it is to wrap its points.
    VectorStream stream;
    EXPECT_TRUE(Cook(square, true, [](KitTriangleMeshDesc& d) { d.triangles = nullptr; d.numTriangles = 0; }, stream));
}

// Cooks the same square with and without the flip flag and compares every field read back, so a
// setting lost or changed on the way through the bytes shows.
TEST_F(KitMeshTest, CookedDataHoldsTheDescriptorsSettingsAndTheMeshFlippedAsAsked)
{
    KitMeshData data = FlatSquare(2.0f);
    // Points lie 16 bytes apart in the caller's array: the cooker takes each one's first three floats.
    std::vector<float> strided;
    // The fourth float, 99, is padding that matches no coordinate of the square; a cooker that
    // ignored the stride would carry it into the points compared below.
    for (const Vector3f& p : data.points)
        strided.insert(strided.end(), {p.x, p.y, p.z, 99.0f});
    for (uint32_t flip : {0u, uint32_t(kKitMeshFlipNormals)})
    {
        SCOPED_TRACE(flip);
        VectorStream stream;
        ASSERT_TRUE(Cook(data, false, [&](KitTriangleMeshDesc& d) {
            d.points = strided.data();
            d.pointStrideBytes = 16;
            d.flags = flip;
            d.convexEdgeThreshold = 0.001f;
        }, stream));
        KitCookedMesh cooked;
        ASSERT_TRUE(KitReadCookedMesh(stream, cooked));
        EXPECT_FALSE(cooked.convex);
        EXPECT_EQ(cooked.flags, flip);
        // The stride read back is the caller's 16, although the points themselves come back
        // without their padding.
        EXPECT_EQ(cooked.pointStrideBytes, 16u);
        EXPECT_EQ(cooked.triangleStrideBytes, 12u);
        EXPECT_EQ(cooked.heightFieldVerticalAxis, kKitNotHeightField);
        EXPECT_FLOAT_EQ(cooked.convexEdgeThreshold, 0.001f);
        EXPECT_EQ(cooked.points, data.points);
        // The kit keeps a flipped mesh with each face's second and third corners swapped.
        const std::vector<uint32_t> expected = flip ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : data.triangles;
        EXPECT_EQ(cooked.triangles, expected);
        EXPECT_EQ(stream.readPosition, stream.bytes.size()) << "the reader stops at the end of the cooked mesh";
    }
}

// Tries every proper prefix of a good cook, then every single byte altered, so no field can be cut
// or changed unnoticed.
TEST_F(KitMeshTest, ShortOrDamagedCookedDataIsRefusedAtEveryByte)
{
    VectorStream good;
    ASSERT_TRUE(Cook(ClosedBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), false, nullptr, good));
    // The full length is left out because that data is good; length 0 covers the empty stream.
    for (size_t length = 0; length < good.bytes.size(); ++length)
    {
        VectorStream shortStream;
        shortStream.bytes.assign(good.bytes.begin(), good.bytes.begin() + long(length));
        KitCookedMesh cooked;
        EXPECT_FALSE(KitReadCookedMesh(shortStream, cooked)) << "cut at " << length;
    }
    for (size_t at = 0; at < good.bytes.size(); ++at)
    {
        VectorStream damaged;
        damaged.bytes = good.bytes;
        // One bit is inverted in a new copy each time, so the damage never adds up and each
        // refusal belongs to the byte named in the message.
        damaged.bytes[at] ^= 0x10;
        KitCookedMesh cooked;
        EXPECT_FALSE(KitReadCookedMesh(damaged, cooked)) << "flipped a bit of byte " << at;
    }
    // A count far beyond the data costs no more than the data: the header claims the most points the
    // kit takes, and the reader gives up at the first chunk the stream does not hold.
    VectorStream greedy;
    greedy.bytes = good.bytes;
    const uint32_t huge = 1u << 24;
    // The header keeps its point count at byte 36. The claim becomes 16777216 points, which at 12
    // bytes each would be about 200 MB, while the stream holds a small box.
    std::memcpy(greedy.bytes.data() + 36, &huge, 4);
    KitCookedMesh cooked;
    std::string why;
    EXPECT_FALSE(KitReadCookedMesh(greedy, cooked, &why));
    EXPECT_NE(why.find("short"), std::string::npos) << why;
    // The points stay empty, so a failed first chunk leaves no partial array behind.
    EXPECT_TRUE(cooked.points.empty());
    // The SDK refuses such data with a report, and refuses a mesh of the other kind.
    EXPECT_EQ(world.sdk->CreateTriangleMesh(greedy), nullptr);
    EXPECT_TRUE(world.errors.Contains("KitSDK::CreateTriangleMesh"));
    // Reading starts at the stream's own position, so it is set to the header; the refusal is then
    // about the kind of mesh and not about where reading began.
    good.readPosition = 0;
    EXPECT_EQ(world.sdk->CreateConvexMesh(good), nullptr);
    EXPECT_TRUE(world.errors.Contains("the data holds a triangle mesh"));
    EXPECT_EQ(world.sdk->GetNbTriangleMeshes() + world.sdk->GetNbConvexMeshes(), 0);
}

// The reference count follows shapes, not actors: two static actors share one mesh, and each way
// of losing a shape gives back one reference.
TEST_F(KitMeshTest, AMeshStaysWhileShapesUseItAndOnlyItsOwnSdkReleasesIt)
{
    KitTriangleMesh* mesh = MakeTriangleMesh(*world.sdk, FlatSquare(4.0f));
    ASSERT_NE(mesh, nullptr);
    KitActor* first = AddStaticMesh(*world.scene, mesh);
    KitActor* second = AddStaticMesh(*world.scene, mesh, Vector3f(0, 1, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mesh->GetReferenceCount(), 2);
    EXPECT_FALSE(world.sdk->ReleaseTriangleMesh(*mesh));
    EXPECT_TRUE(world.errors.Contains("a shape still uses the mesh"));
    // Releasing the actor drops its shape's reference, so the count goes from 2 to 1 and the mesh
    // still cannot be released.
    world.scene->ReleaseActor(*first);
    EXPECT_FALSE(world.sdk->ReleaseTriangleMesh(*mesh));
    // Here only the shape goes and its actor stays, which is enough to bring the count to 0.
    second->ReleaseShape(*second->GetShapes()[0]);
    EXPECT_EQ(mesh->GetReferenceCount(), 0);

    // Another SDK neither builds shapes from the mesh nor releases it.
    KitWorld other(&RecordingKit::Create);
    EXPECT_EQ(AddStaticMesh(*other.scene, mesh), nullptr);
    EXPECT_TRUE(other.errors.Contains("not one of the scene's SDK"));
    EXPECT_FALSE(other.sdk->ReleaseTriangleMesh(*mesh));
    // The other SDK's refused release must leave the mesh registered with its owner.
    EXPECT_EQ(world.sdk->GetNbTriangleMeshes(), 1);
    RecordingKit::Calls().clear();
    EXPECT_TRUE(world.sdk->ReleaseTriangleMesh(*mesh));
    EXPECT_EQ(RecordingKit::Calls(), std::vector<std::string>{"releaseTriangleMesh"});
    EXPECT_EQ(world.sdk->GetNbTriangleMeshes(), 0);
}

// The rule is checked on each way in: creating an actor with the mesh, clearing the kinematic flag
// afterwards, and adding the mesh to a body that already moves.
TEST_F(KitMeshTest, TriangleMeshesGoOnlyOnStaticActorsAndKinematicBodies)
{
    KitTriangleMesh* mesh = MakeTriangleMesh(*world.sdk, FlatSquare(4.0f));
    KitConvexMesh* hull = MakeConvexMesh(*world.sdk, ClosedBox(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)));
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(hull, nullptr);
    KitBodyDesc body;
    body.mass = 2.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    KitActorDesc moving;
    moving.body = &body;
    moving.shapes.push_back(KitShapeDesc::TriangleMesh(mesh));
    EXPECT_EQ(world.scene->CreateActor(moving), nullptr);
    EXPECT_TRUE(world.errors.Contains("a triangle mesh goes only on a static actor or a kinematic body"));

    // The actor descriptor holds a pointer to this body descriptor, so setting the flag here is
    // enough to make the second creation differ from the first.
    body.flags = kKitBodyKinematic;
    KitActor* kinematic = world.scene->CreateActor(moving);
    ASSERT_NE(kinematic, nullptr);
    kinematic->ClearBodyFlag(kKitBodyKinematic);
    EXPECT_TRUE(kinematic->IsKinematic()) << "a body holding a triangle mesh stays kinematic";
    EXPECT_TRUE(world.errors.Contains("stays kinematic"));

    // A hull goes on a moving body, which weighs it as the box around its points.
    KitActor* dynamic = world.AddBody(KitShapeDesc::Sphere(0.5f), Vector3f(0, 5, 0));
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->CreateShape(KitShapeDesc::TriangleMesh(mesh)), nullptr);
    KitShape* shell = dynamic->CreateShape(KitShapeDesc::Convex(hull));
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(dynamic->UpdateMassFromShapes(1.0f, 0.0f));
    // At density 1 the mass equals the volume: the hull's box is 2 by 2 by 2, giving 8, and the
    // sphere of radius 0.5 adds about 0.5236, together about 8.5236.
    EXPECT_NEAR(dynamic->GetMass(), 8.0f + 4.0f / 3.0f * 3.14159265f * 0.125f, 1e-4f);

    // Mesh shapes carry their flags, and no others.
    KitShapeDesc smooth = KitShapeDesc::TriangleMesh(mesh);
    smooth.meshFlags = kKitMeshSmoothSphereCollisions;
    EXPECT_TRUE(smooth.IsValid());
    smooth.meshFlags = 2;
    EXPECT_FALSE(smooth.IsValid());
    EXPECT_FALSE(KitShapeDesc::Convex(nullptr).IsValid());
}

// Both windings must give the same bounds and the same barycentric answers, since flipping changes
// how the kit stores a face and not how the caller numbers its corners.
TEST_F(KitMeshTest, MeshShapesBoundTheirPointsAndFacesTellWhereAPointLies)
{
    KitMeshData data = FlatSquare(2.0f);
    data.points[2].y = 0.5f;
    for (uint32_t flip : {0u, uint32_t(kKitMeshFlipNormals)})
    {
        SCOPED_TRACE(flip);
        KitTriangleMesh* mesh = MakeTriangleMesh(*world.sdk, data, flip);
        ASSERT_NE(mesh, nullptr);
        KitActorDesc desc;
        // A quarter turn about y carries the square's z extent onto x. That extent is -1 to 1, so
        // around x = 10 the bounds run from 9 to 11, while the heights 0 to 0.5 are untouched.
        desc.globalPose = KitPose(Vector3f(10, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f * 0.5f));
        desc.shapes.push_back(KitShapeDesc::TriangleMesh(mesh));
        KitActor* actor = world.scene->CreateActor(desc);
        ASSERT_NE(actor, nullptr);
        Vector3f min, max;
        actor->GetShapes()[0]->GetWorldBounds(min, max);
        EXPECT_NEAR(min.x, 9.0f, 1e-5f);
        EXPECT_NEAR(max.x, 11.0f, 1e-5f);
        EXPECT_NEAR(min.y, 0.0f, 1e-5f);
        EXPECT_NEAR(max.y, 0.5f, 1e-5f);
        // Face 0 runs 0, 2, 1 as it was handed over, whichever way the kit keeps it.
        float u = -1.0f, v = -1.0f;
        // The point is built from the mesh's own points, without the actor's pose. Its weights all
        // differ, 0.5, 0.3 and 0.2, so swapped corners cannot go unnoticed: u belongs to the
        // face's second corner, point 2, and v to its third, point 1.
        const Vector3f point = data.points[0] * 0.5f + data.points[2] * 0.3f + data.points[1] * 0.2f;
        ASSERT_TRUE(mesh->GetBarycentric(0, point, u, v));
        EXPECT_NEAR(u, 0.3f, 1e-5f);
        EXPECT_NEAR(v, 0.2f, 1e-5f);
        // The square has faces 0 and 1, so 2 is the first index past the end.
        EXPECT_FALSE(mesh->GetBarycentric(2, point, u, v));
        world.scene->ReleaseActor(*actor);
    }
}
