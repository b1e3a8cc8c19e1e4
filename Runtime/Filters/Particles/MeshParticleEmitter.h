#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class Mesh;

// Emits particles from the surface of a mesh.
class MeshParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(MeshParticleEmitter, ParticleEmitter)
public:
    explicit MeshParticleEmitter(ObjectCreationMode mode) : ParticleEmitter(mode) {}

    // Takes the mesh of the mesh filter beside it.
    static void InitializeClass();
    static void CleanupClass();

    // Places no particle yet: the entries the emission added are taken back.
    void SetupParticles(ParticlePositionArray& positions, ParticleArray& particles, const Vector3f& velocityOffset,
        const Matrix3x3f& rotation, int firstIndex) override;

    // The mesh whose surface emits.
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }

private:
    PPtr<Mesh> m_Mesh;
};
