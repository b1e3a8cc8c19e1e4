#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/Graphics/Mesh/MeshFilter.h"

IMPLEMENT_CLASS_HAS_INIT(MeshParticleEmitter)

namespace
{
PPtr<Mesh> GetEmitterMesh(Halvo::Component& emitter)
{
    return static_cast<MeshParticleEmitter&>(emitter).GetMesh();
}

void SetEmitterMesh(Halvo::Component& emitter, PPtr<Mesh> mesh)
{
    static_cast<MeshParticleEmitter&>(emitter).SetMesh(mesh);
}
}

void MeshParticleEmitter::InitializeClass()
{
    MeshFilter::RegisterMeshUser({ClassID(MeshParticleEmitter), &GetEmitterMesh, &SetEmitterMesh});
}

void MeshParticleEmitter::CleanupClass()
{
    MeshFilter::UnregisterMeshUser(ClassID(MeshParticleEmitter));
}

void MeshParticleEmitter::SetupParticles(ParticlePositionArray& positions, ParticleArray& particles, const Vector3f&,
    const Matrix3x3f&, int firstIndex)
{
    positions.resize(size_t(firstIndex));
    particles.resize(size_t(firstIndex));
}
