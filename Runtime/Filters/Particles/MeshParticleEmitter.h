#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>

class Mesh;
struct Tangent;

// Emits particles from the surface of a mesh: at its vertices, in order or at random, or at
// random points inside its triangles, each pushed out along the surface normal. Its draws come
// from the unit's own generator in a fixed order, so that a run repeats exactly.
class MeshParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(MeshParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MeshParticleEmitter(ObjectCreationMode mode);

    // Takes the mesh of the mesh filter beside it.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;

    // Entries that cannot be placed (no usable mesh, indices past the vertices, a strip of
    // degenerate triangles only) are taken back: the emission adds fewer particles.
    void SetupParticles(ParticlePositionArray& positions, ParticleArray& particles, const Vector3f& velocityOffset,
        const Matrix3x3f& rotation, int firstIndex) override;

    // The mesh whose surface emits.
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh);

    bool GetInterpolateTriangles() const { return m_InterpolateTriangles; }
    void SetInterpolateTriangles(bool interpolate) { m_InterpolateTriangles = interpolate; }
    bool GetSystematic() const { return m_Systematic; }
    void SetSystematic(bool systematic) { m_Systematic = systematic; }
    float GetMinNormalVelocity() const { return m_MinNormalVelocity; }
    void SetMinNormalVelocity(float velocity) { m_MinNormalVelocity = velocity; }
    float GetMaxNormalVelocity() const { return m_MaxNormalVelocity; }
    void SetMaxNormalVelocity(float velocity) { m_MaxNormalVelocity = velocity; }
    // The next vertex of systematic emission.
    int GetVertexIndex() const { return m_VertexIndex; }

    // The generator of this unit's draws, seeded with 1 at start-up; tests reseed it.
    static Rand& GetRandomGenerator();

private:
    // What one emission reads of the mesh, checked once.
    struct Surface;
    // Where a particle is born before the common tail: the point (scaled) and the unit normal.
    bool FindVertexPoint(const Surface& surface, int vertexIndex, Vector3f& point, Vector3f& normal) const;
    bool FindTrianglePoint(const Surface& surface, int a, int b, int c, Vector3f& point, Vector3f& normal) const;
    // The common tail: position, velocity, colour and size from the point and normal found.
    void FinishParticle(Vector3f& position, Particle& particle, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
        float deltaTime, const Vector3f& point, const Vector3f& normal);

    bool m_InterpolateTriangles;
    bool m_Systematic;
    float m_MinNormalVelocity;
    float m_MaxNormalVelocity;
    int m_VertexIndex;
    PPtr<Mesh> m_Mesh;
};

// An integer from min toward max (max itself excluded), one draw unless min equals max; only
// values up to 32767 away from min come out.
int RangedRandom(Rand& rand, int min, int max);
// Three weights that sum to 1, uniform over a triangle: two draws.
Vector3f RandomBarycentricCoord(Rand& rand);
