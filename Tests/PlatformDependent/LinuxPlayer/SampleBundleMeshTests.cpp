// The primitive meshes in the built-in resources of the bundle the data builder writes.
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/Primitives.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/OpenedSampleBundle.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Compares axis by axis with an absolute tolerance of 1e-5. The checks are non-fatal, so one call
// can report all three axes, each labelled with what.
void ExpectNear(const Vector3f& a, const Vector3f& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
}

TEST(SampleBundleMeshes, TheBuiltinPrimitivesHaveRealGeometryAndMakeRealShapes)
{
    OpenedSampleBundle bundle;
    ASSERT_TRUE(bundle.IsOpen()) << bundle.GetBuilderOutput();
    LogCapture log;

    // The extents are half sizes, measured from the centre. The cube has 24 vertices because its 6
    // faces each keep 4 corners of their own, as a corner shared by three faces could hold only
    // one normal; 6 faces of 2 triangles make the 12.
    const struct
    {
        const char* name;
        int primitive;
        unsigned vertices;
        unsigned triangles;
        Vector3f extent;
    } cases[] = {
        {"Cube.mb", kPrimitiveCube, 24, 12, Vector3f(0.5f, 0.5f, 0.5f)},
        {"New-Sphere.mb", kPrimitiveSphere, 425, 720, Vector3f(0.5f, 0.5f, 0.5f)},
        {"New-Capsule.mb", kPrimitiveCapsule, 450, 768, Vector3f(0.5f, 1.0f, 0.5f)},
        {"New-Cylinder.mb", kPrimitiveCylinder, 100, 96, Vector3f(0.5f, 1.0f, 0.5f)},
        {"New-Plane.mb", kPrimitivePlane, 121, 200, Vector3f(5.0f, 0.0f, 5.0f)},
    };
    for (const auto& c : cases)
    {
        // The dynamic_cast gives null both for a missing resource and for one of another type, so
        // the assertion below catches either.
        Mesh* mesh = dynamic_cast<Mesh*>(GetBuiltinResourceManager().GetResource(ClassID(Mesh), c.name, 0));
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices) << c.name;
        ASSERT_EQ(mesh->GetSubMeshCount(), 1) << c.name;
        const SubMesh& range = mesh->GetSubMesh(0);
        EXPECT_EQ(range.firstByte, 0u) << c.name;
        EXPECT_EQ(range.isTriStrip, 0u) << c.name;
        EXPECT_EQ(range.triangleCount, c.triangles) << c.name;
        // An index takes two bytes, and the single submesh must fill the whole buffer. For the
        // cube, 12 triangles make 36 indices and so 72 bytes.
        EXPECT_EQ(range.indexCount * 2, mesh->GetIndexBuffer().size()) << c.name;
        ExpectNear(mesh->GetBounds().GetCenter(), Vector3f(0, 0, 0), c.name);
        ExpectNear(mesh->GetBounds().GetExtent(), c.extent, c.name);
        EXPECT_EQ(mesh->GetUV().size(), c.vertices) << c.name;
        EXPECT_EQ(mesh->GetCollisionTriangles().size(), size_t(c.triangles) * 3) << c.name;

        // Unit normals, and every face looks the way its corners' normals do.
        const MeshArray<Vector3f>& positions = mesh->GetVertices();
        const MeshArray<Tangent>& tangents = mesh->GetTangentSpace();
        // Fatal, because the loop below indexes the tangent records with the same vertex indices
        // as the positions.
        ASSERT_EQ(tangents.size(), c.vertices) << c.name;
        for (const Tangent& record : tangents)
            EXPECT_NEAR(Magnitude(record.normal), 1.0f, 1e-5f) << c.name;
        IndexList triangles;
        mesh->GetTriangles(triangles);
        // Inward faces are counted and checked once after the loop, so a mesh wound the wrong way
        // gives one failure with a total instead of one for each triangle.
        int facingIn = 0;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const UInt32 a = triangles[t], b = triangles[t + 1], d = triangles[t + 2];
            // The cross product of two edges gives the face's direction from its winding: edges
            // (1,0,0) and (0,1,0) give (0,0,1). Its dot product with the sum of the corner normals
            // is positive when both point the same way. A triangle without area has a zero cross
            // product and is counted too, because the test is <= 0.
            const Vector3f face = Cross(positions[b] - positions[a], positions[d] - positions[a]);
            if (Dot(face, tangents[a].normal + tangents[b].normal + tangents[d].normal) <= 0)
                ++facingIn;
        }
        EXPECT_EQ(facingIn, 0) << c.name;

        Halvo::GameObject* shape = CreatePrimitive(c.primitive);
        ASSERT_NE(shape, nullptr) << c.name;
        MeshFilter* filter = shape->QueryComponent<MeshFilter>();
        MeshRenderer* renderer = shape->QueryComponent<MeshRenderer>();
        ASSERT_NE(filter, nullptr) << c.name;
        ASSERT_NE(renderer, nullptr) << c.name;
        // The new object must use the very mesh checked above, both through its filter and in the
        // renderer's cache, so the geometry checks hold for what the shape draws.
        EXPECT_EQ(filter->GetSharedMesh(), PPtr<Mesh>(mesh)) << c.name;
        EXPECT_EQ(renderer->GetCachedMesh(), mesh) << c.name;
        // Its collider was fitted to the mesh, and so is its kit shape.
        if (BoxCollider* box = shape->QueryComponent<BoxCollider>())
        {
            ASSERT_NE(box->GetShape(), nullptr) << c.name;
            // The kit box keeps half sizes as well, so its dimensions compare directly with the
            // extent, 0.5 on each axis for the cube.
            ExpectNear(box->GetShape()->GetDimensions(), c.extent, c.name);
        }
        else if (SphereCollider* sphere = shape->QueryComponent<SphereCollider>())
        {
            ASSERT_NE(sphere->GetShape(), nullptr) << c.name;
            EXPECT_NEAR(sphere->GetShape()->GetRadius(), c.extent.x, 1e-5f) << c.name;
        }
        else if (CapsuleCollider* capsule = shape->QueryComponent<CapsuleCollider>())
        {
            ASSERT_NE(capsule->GetShape(), nullptr) << c.name;
            EXPECT_NEAR(capsule->GetShape()->GetRadius(), c.extent.x, 1e-5f) << c.name;
            // The kit's height leaves out the two round caps. With extents of 1.0 up and 0.5
            // across, that is 2 * 1.0 - 2 * 0.5 = 1.0.
            EXPECT_NEAR(capsule->GetShape()->GetHeight(), 2 * c.extent.y - 2 * c.extent.x, 1e-5f) << c.name;
        }
        // Each shape goes before the next is made, so they don't pile up at one place.
        DestroyObject(shape);
    }
    // The first message is read only when the check fails, and then the log holds at least one, so
    // the index is valid.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
}
