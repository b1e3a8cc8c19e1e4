// The mesh particle emitter: the mesh it takes from its filter, vertices in order and at random,
// points inside triangles and strips, the push along the normals, its stored form, and the
// meshes it cannot emit from: none, 32-bit indices, indices past the vertices, strips of
// degenerate triangles only.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

using namespace ParticleTest;

// Checks an emitter that places particles on the vertices or triangles of a mesh, and the meshes
// from which it must emit nothing. The emission tests share the MeshEmission fixture: a mesh is
// built through its setters or read from altered stored bytes, NewEmitter hands it to an emitter
// whose own rates are zero, and Emit adds a chosen number of particles to compare. Expected values
// are worked out by hand or come from a second generator that repeats the same draws. The fixture
// destroys the meshes it made, while a test that creates objects by itself also destroys them.
TEST(MeshParticleEmitter, TakesTheMeshOfTheMeshFilterBesideIt)
{
    EnsureMessageHandlersBuilt();
    Halvo::GameObject* gameObject = NewGameObject("Emitting");
    Mesh* mesh = MeshTest::NewFilledMesh("Emitted");
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
    filter->Reset();
    gameObject->AddComponent(filter);
    MeshParticleEmitter* emitter = static_cast<MeshParticleEmitter*>(Object::Produce(ClassID(MeshParticleEmitter)));
    emitter->Reset();
    gameObject->AddComponent(emitter);

    // Filter and emitter already sit on one game object, so setting or clearing the filter's mesh
    // must reach the emitter without any call on the emitter itself.
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    EXPECT_EQ(emitter->GetMesh(), PPtr<Mesh>(mesh));
    filter->SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(emitter->GetMesh().GetInstanceID(), 0);

    // An emitter added later is handed the mesh as it joins.
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    // The emitter's mesh is cleared while it is detached, so the last check cannot pass on the
    // value left from before.
    gameObject->RemoveComponent(emitter);
    emitter->SetMesh(PPtr<Mesh>());
    gameObject->AddComponent(emitter);
    filter->AssignMeshToRenderer();
    EXPECT_EQ(emitter->GetMesh(), PPtr<Mesh>(mesh));

    DestroyObject(gameObject);
    DestroyObject(mesh);
}

TEST(MeshParticleEmitter, RangedRandomAndBarycentricCoordinatesDrawAsTheyShould)
{
    // The generator's first value from seed 1 is 41.
    struct Case
    {
        int min, max, expected;
        // 1, the seed itself, marks a case that must draw nothing; with any other value the replay
        // below makes one draw.
        uint32_t stateAfter;
    };
    // With a first value of 41 the results are 41 mod 3 = 2, then 2 + 41 mod 8 = 3, and for the
    // reversed range 5 - 41 mod 4 = 4. The upper bound is left out of a range, and equal bounds
    // return that bound.
    const Case cases[] = {
        {4, 4, 4, 1},  // no draw
        {0, 3, 2, 2745024},
        {2, 10, 3, 2745024},
        {5, 1, 4, 2745024},
    };
    for (const Case& c : cases)
    {
        Rand rand(1);
        EXPECT_EQ(RangedRandom(rand, c.min, c.max), c.expected) << c.min << ".." << c.max;
        Rand replay(1);
        if (c.stateAfter != 1)
            replay.Get();
        // Equal next values show that both generators stand at the same point, so RangedRandom
        // used exactly as many draws as the case allows.
        EXPECT_EQ(rand.Get(), replay.Get()) << c.min << ".." << c.max;
    }
    Rand rand(7);
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3f w = RandomBarycentricCoord(rand);
        EXPECT_GE(w.x, 0.0f);
        EXPECT_GE(w.y, 0.0f);
        // Only z is allowed to fall a rounding error below zero; x and y must not be negative at
        // all.
        EXPECT_GE(w.z, -1e-6f);
        EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-6f);
    }
}

// Meshes are remembered by instance ID and looked up again in TearDown, so no pointer has to be
// kept for the length of a test. A mesh must go through NewMesh or NewStored to be destroyed
// there.
class MeshEmission : public testing::Test, protected ParticleFrames
{
protected:
    void SetUp() override { EnsureMessageHandlersBuilt(); }
    void TearDown() override
    {
        // Newest first. The decrement inside the condition lets the unsigned index stop at zero
        // and handles an empty list.
        for (size_t i = m_Meshes.size(); i-- > 0;)
            DestroyObject(Object::IDToPointer(m_Meshes[i]));
    }

    // A mesh through its own setters: vertices, normals when given, one submesh.
    Mesh* NewMesh(const std::vector<Vector3f>& vertices, const std::vector<Vector3f>& normals, const std::vector<UInt16>& indices,
        bool strip)
    {
        // Vertices are set before normals, and the submesh count before the triangles of submesh
        // 0. With no normals or no indices the setter is not called at all, which gives the tests
        // a mesh that lacks them.
        Mesh* mesh = MeshTest::NewMesh("Emitting mesh");
        m_Meshes.push_back(mesh->GetInstanceID());
        mesh->SetVertices(vertices.data(), unsigned(vertices.size()));
        if (!normals.empty())
            mesh->SetNormals(normals.data(), int(normals.size()));
        mesh->SetSubMeshCount(1);
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetTriangles(indices.data(), unsigned(indices.size()), 0, strip));
        }
        return mesh;
    }
    // The stored fields of the mesh, changed, read back without waking: what a damaged file
    // can hold.
    Mesh* NewStored(MeshTest::StoredMesh stored)
    {
        // The fields are read in place of calls to the setters, so index counts, index widths and
        // index values that disagree with each other can reach the emitter.
        Mesh* mesh = MeshTest::NewMesh(stored.m_Name);
        m_Meshes.push_back(mesh->GetInstanceID());
        ReadObjectFromBytes(*mesh, stored.Bytes());
        return mesh;
    }
    // A still emitter at the position that emits only when told to.
    MeshParticleEmitter& NewEmitter(Mesh* mesh, const Vector3f& position = Vector3f::zero)
    {
        ParticleSystem system = NewSystem("Mesh emitter", kMeshEmitter, position);
        MeshParticleEmitter& emitter = *system.meshEmitter;
        // Zero minimum and maximum emission keep passing frames from adding particles, so the
        // particle count comes from Emit alone. A test that needs emission by frames raises both
        // again.
        emitter.SetEmitterVelocityScale(0.0f);
        emitter.SetMinEmission(0.0f);
        emitter.SetMaxEmission(0.0f);
        emitter.SetMesh(PPtr<Mesh>(mesh));
        return emitter;
    }

    // Three corners of a triangle in the xy plane with normals along +z.
    Mesh* Triangle()
    {
        // The corners lie on the x, y and z axes at distances 1, 2 and 3, and each normal points
        // along its own corner's axis. No two corners are alike, so a position tells which vertex
        // it came from.
        return NewMesh({Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, 0.0f, 3.0f)},
            {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)}, {0, 1, 2}, false);
    }

    std::vector<int> m_Meshes;
};

TEST_F(MeshEmission, SystematicEmissionWalksTheVerticesInOrderAcrossEmissions)
{
    Mesh* triangle = Triangle();
    MeshParticleEmitter& emitter = NewEmitter(triangle);
    emitter.SetSystematic(true);
    // The triangle flag is ignored while systematic.
    emitter.SetInterpolateTriangles(true);
    const Vector3f* v = triangle->GetVertices().data();

    emitter.Emit(5);
    emitter.Emit(5);
    // Five particles end on v[1], so the second call has to go on at v[2]. Ten particles over
    // three vertices leave the next index at 10 mod 3 = 1.
    const std::vector<Vector3f> expected = {v[0], v[1], v[2], v[0], v[1], v[2], v[0], v[1], v[2], v[0]};
    ASSERT_EQ(emitter.GetParticleCount(), 10);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(emitter.GetParticlePositions()[i], expected[i]) << "particle " << i;
    EXPECT_EQ(emitter.GetVertexIndex(), 1);

    // A mesh with fewer vertices than the next index restarts at vertex 0.
    emitter.Emit(1);
    EXPECT_EQ(emitter.GetVertexIndex(), 2);
    // Two vertices are enough for three indices when one repeats. The index list may not be empty,
    // as a mesh without indices emits nothing even from its vertices.
    Mesh* pair = NewMesh({Vector3f(5.0f, 0.0f, 0.0f), Vector3f(6.0f, 0.0f, 0.0f)}, {}, {0, 1, 1}, false);
    emitter.SetMesh(PPtr<Mesh>(pair));
    emitter.Emit(3);
    const ParticlePositionArray& positions = emitter.GetParticlePositions();
    // 10 + 1 + 3 particles. The next index was 2, which is not below the new vertex count of 2, so
    // particles 11 to 13 take vertices 0, 1 and 0.
    ASSERT_EQ(positions.size(), 14u);
    EXPECT_EQ(positions[11], Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(positions[12], Vector3f(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(positions[13], Vector3f(5.0f, 0.0f, 0.0f));
}

TEST_F(MeshEmission, RandomVerticesFollowTheUnitsOwnGeneratorInItsFixedOrder)
{
    std::vector<Vector3f> vertices;
    std::vector<UInt16> indices;
    for (int i = 0; i < 12; ++i)
    {
        // The x coordinate equals the vertex number, so comparing positions compares the vertices
        // picked.
        vertices.push_back(Vector3f(float(i), 0.0f, 0.0f));
        indices.push_back(UInt16(i));
    }
    MeshParticleEmitter& emitter = NewEmitter(NewMesh(vertices, {}, indices, false));
    // Seeding the shared ellipsoid generator gives it a known state. If its next value at the end
    // is still the first one of seed 1, this emission drew nothing from it.
    EllipsoidParticleEmitter::GetRandomGenerator().SetSeed(1);
    emitter.Emit(20);
    ASSERT_EQ(emitter.GetParticleCount(), 20);

    // Each particle: the vertex, then life, two travel draws, the normal speed, three for the
    // random velocity and the size; nine draws from seed 1.
    Rand replay(1);
    for (int i = 0; i < 20; ++i)
    {
        const int vertex = RangedRandom(replay, 0, 12);
        // One draw for life, two for travel, one for normal speed, three for velocity and one for
        // size make eight after the vertex. One draw more or less in the emitter would shift each
        // later particle's vertex.
        for (int skip = 0; skip < 8; ++skip)
            replay.Get();
        EXPECT_EQ(emitter.GetParticlePositions()[size_t(i)], vertices[size_t(vertex)]) << "particle " << i;
    }
    // The ellipsoid emitters' generator did not move.
    EXPECT_EQ(EllipsoidParticleEmitter::GetRandomGenerator().Get(), Rand(1).Get());
}

TEST_F(MeshEmission, TrianglesAndStripsPlaceParticlesOnlyInsideTheirValidTriangles)
{
    // A unit square at z = 0 and a far corner that only degenerate strip triangles use.
    const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(10, 10, 10)};
    struct Case
    {
        const char* what;
        std::vector<UInt16> indices;
        bool strip;
        int emitted;
    };
    // The eleven indices of the mixed strip form nine triangles, of which only (0, 1, 2) and (2,
    // 1, 3) have three different corners. They cover the same square as the list. The last strip
    // has six triangles, and each repeats a corner.
    const Case cases[] = {
        {"list", {0, 1, 2, 1, 3, 2}, false, 200},
        // Degenerate first, degenerate in the middle, degenerate last.
        {"strip with degenerate triangles", {4, 4, 0, 0, 1, 2, 2, 2, 1, 3, 3}, true, 200},
        {"strip of degenerate triangles only", {0, 0, 1, 1, 2, 2, 3, 3}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshParticleEmitter& emitter = NewEmitter(NewMesh(square, {}, c.indices, c.strip));
        emitter.SetInterpolateTriangles(true);
        emitter.Emit(200);
        ASSERT_EQ(emitter.GetParticleCount(), c.emitted);
        // The two halves of the square meet on x + y = 1. The limits 0.9 and 1.1 leave out points
        // near that edge, which could belong to either triangle, so both flags set means that both
        // triangles were used.
        bool leftTriangle = false;
        bool rightTriangle = false;
        for (const Vector3f& p : emitter.GetParticlePositions())
        {
            // Vertex 4 lies at z = 10, so even a small share of it in a particle's position would
            // show here.
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_TRUE(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f) << p.x << ", " << p.y;
            leftTriangle |= p.x + p.y < 0.9f;
            rightTriangle |= p.x + p.y > 1.1f;
        }
        if (c.emitted > 0)
        {
            EXPECT_TRUE(leftTriangle);
            EXPECT_TRUE(rightTriangle);
        }
    }
}

TEST_F(MeshEmission, NormalVelocityPushesAlongUnitNormalsAndScaleMovesOnlyTheOffsets)
{
    struct Case
    {
        const char* what;
        bool triangles;
        bool normals;
        Vector3f scale;
        float speed;
    };
    // Speed stays 1 under each scale, because scale applies to the offsets and not to the push.
    // Without normals there is no direction to push in, so the speed is 0 although a normal
    // velocity of 1 is set.
    const Case cases[] = {
        {"vertices", false, true, Vector3f(1, 1, 1), 1.0f},
        {"vertices, scaled by 2", false, true, Vector3f(2, 2, 2), 1.0f},
        {"triangles, scaled unevenly", true, true, Vector3f(2, 3, 0.5f), 1.0f},
        {"vertices, no normals", false, false, Vector3f(2, 2, 2), 0.0f},
    };
    const std::vector<Vector3f> vertices = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    const std::vector<Vector3f> normals = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshParticleEmitter& emitter =
            NewEmitter(NewMesh(vertices, c.normals ? normals : std::vector<Vector3f>(), {0, 1, 2}, false), Vector3f(0, 5, 0));
        emitter.QueryComponent<Transform>()->SetLocalScale(c.scale);
        emitter.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2.0f));
        // Systematic order makes particle i come from vertex i mod 3, which the position check
        // below relies on.
        emitter.SetSystematic(!c.triangles);
        emitter.SetInterpolateTriangles(c.triangles);
        // Equal minimum and maximum leave the random draw no room, so the speed can be compared
        // with one number.
        emitter.SetMinNormalVelocity(1.0f);
        emitter.SetMaxNormalVelocity(1.0f);
        emitter.Emit(30);
        ASSERT_EQ(emitter.GetParticleCount(), 30);
        for (int i = 0; i < 30; ++i)
        {
            const Particle& particle = emitter.GetParticles()[size_t(i)];
            // Inside a triangle the blended normal is shorter than 1, about 0.58 at the centre, so
            // a speed of 1 also shows that it is normalised before the push.
            EXPECT_NEAR(Magnitude(particle.velocity), c.speed, 1e-3f) << "particle " << i;
            // Points inside triangles are random, so only their speed is checked.
            if (!c.triangles)
            {
                // The vertex's offset, scaled, then turned a quarter about y: x goes to -z.
                const Vector3f& v = vertices[size_t(i % 3)];
                // The emitter's own position is taken off first, since it is not scaled. Vertex
                // (1, 0, 0) at scale 2 must then give the offset (0, 0, -2).
                const Vector3f offset = emitter.GetParticlePositions()[size_t(i)] - Vector3f(0, 5, 0);
                EXPECT_NEAR(offset.x, v.z * c.scale.z, 1e-5f) << "particle " << i;
                EXPECT_NEAR(offset.y, v.y * c.scale.y, 1e-5f) << "particle " << i;
                EXPECT_NEAR(offset.z, -v.x * c.scale.x, 1e-5f) << "particle " << i;
            }
        }
    }
}

TEST_F(MeshEmission, MeshesThatCannotEmitAddNoParticle)
{
    Mesh* good = Triangle();
    // Each damaged mesh starts from a good triangle and changes one aspect, so the refusal can be
    // traced to it.
    MeshTest::StoredMesh wide = MeshTest::StoredMesh::Of(*good);
    wide.m_Name = "Wide";
    wide.m_Use16BitIndices = 0;
    wide.m_IndexBuffer = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    MeshTest::StoredMesh pastTheEnd = MeshTest::StoredMesh::Of(*good);
    pastTheEnd.m_Name = "Past the end";
    // The triangle has three vertices, so index 7 points past them while the index buffer itself
    // stays well formed.
    pastTheEnd.SetIndices16({0, 1, 7});
    MeshTest::StoredMesh shortBuffer = MeshTest::StoredMesh::Of(*good);
    shortBuffer.m_Name = "Short buffer";
    // The count claims 3000 indices while the buffer still holds those of a single triangle.
    shortBuffer.m_SubMeshes[0].indexCount = 3000;

    struct Case
    {
        const char* what;
        Mesh* mesh;
        bool triangles;
        const char* message;
    };
    // A null message means that the emitter must stay silent: no mesh, no indices and no vertices
    // are not reported, while a mesh with unusable indices is.
    const Case cases[] = {
        {"no mesh", nullptr, false, nullptr},
        {"no indices", NewMesh({Vector3f(1, 0, 0)}, {}, {}, false), false, nullptr},
        {"no vertices", NewMesh({}, {}, {}, false), false, nullptr},
        {"32-bit indices", NewStored(wide), false,
            "Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices."},
        {"an index past the vertices", NewStored(pastTheEnd), true, "had no valid place on mesh 'Past the end'"},
        {"indices past the buffer", NewStored(shortBuffer), true, "lie outside its index buffer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshParticleEmitter& emitter = NewEmitter(c.mesh);
        emitter.SetInterpolateTriangles(c.triangles);
        // A rate above zero makes the two frames below try to emit as well, not just the direct
        // call.
        emitter.SetMinEmission(600.0f);
        emitter.SetMaxEmission(600.0f);
        LogCapture log;
        Steps(2);
        emitter.Emit(10);
        EXPECT_EQ(emitter.GetParticleCount(), 0);
        // Logged on every emitting frame, and for the emission asked for.
        const size_t expected = c.message == nullptr ? 0u : 3u;
        EXPECT_EQ(log.Count(), expected) << (log.Count() > 0 ? log.Messages()[0] : "");
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.CountContaining(c.message), 3);
        }
        // Emission is switched off before the next case, whose log must hold only what its own
        // emitter reports.
        emitter.SetEmit(false);
    }
}

TEST_F(MeshEmission, TheStoredFormFollowsTheEmittersOwn)
{
    MeshParticleEmitter& emitter = NewEmitter(Triangle());
    TypeTree tree;
    GenerateTypeTree(emitter, tree);
    EXPECT_EQ(tree.m_Type, "MeshParticleEmitter");
    // Needed before stepping back five from the end of the list.
    ASSERT_GE(tree.m_Children.size(), 5u);
    auto child = tree.m_Children.end();
    std::advance(child, -5);
    // The emitter's own fields come last, in this order. Stored data is read by position, so
    // moving a field would change what earlier data means.
    const char* names[] = {"m_InterpolateTriangles", "m_Systematic", "m_MinNormalVelocity", "m_MaxNormalVelocity", "m_Mesh"};
    const char* types[] = {"bool", "bool", "float", "float", "PPtr<Mesh>"};
    for (int i = 0; i < 5; ++i, ++child)
    {
        EXPECT_EQ(child->m_Name, names[i]);
        EXPECT_EQ(child->m_Type, types[i]);
        // No field asks for alignment, so the two bools are followed directly by the floats.
        EXPECT_EQ(child->m_MetaFlag & kAlignBytesFlag, 0) << names[i];
    }

    // The two bools get different values and so do the two speeds, so fields swapped between
    // writing and reading would be noticed. The one-shot flag is not among the five last fields
    // and shows that the rest is carried too.
    emitter.SetSystematic(true);
    emitter.SetMinNormalVelocity(0.25f);
    emitter.SetMaxNormalVelocity(2.5f);
    emitter.SetOneShot(true);
    MeshParticleEmitter* copy = static_cast<MeshParticleEmitter*>(Object::Produce(ClassID(MeshParticleEmitter)));
    ReadObjectFromBytes(*copy, WriteObjectToBytes(emitter));
    EXPECT_TRUE(copy->GetSystematic());
    EXPECT_FALSE(copy->GetInterpolateTriangles());
    EXPECT_EQ(copy->GetMinNormalVelocity(), 0.25f);
    EXPECT_EQ(copy->GetMaxNormalVelocity(), 2.5f);
    EXPECT_TRUE(copy->GetOneShot());
    EXPECT_EQ(copy->GetMesh(), emitter.GetMesh());
    // The copy was made here and not through the fixture, so it is destroyed here.
    DestroyObject(copy);
}
