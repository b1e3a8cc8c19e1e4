#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

// Emits particles inside an ellipsoid shell around its transform, each drawn the same fixed way
// from the unit's own generator, so that a run repeats exactly.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit EllipsoidParticleEmitter(ObjectCreationMode mode);

    void Reset() override;

    void SetupParticles(ParticlePositionArray& positions, ParticleArray& particles, const Vector3f& velocityOffset,
        const Matrix3x3f& rotation, int firstIndex) override;
    // One particle of a frame of deltaTime seconds.
    void SetupParticle(Vector3f& position, Particle& particle, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
        float deltaTime);

    // Semi-axes in the emitter's axes.
    const Vector3f& GetEllipsoid() const { return m_Ellipsoid; }
    void SetEllipsoid(const Vector3f& ellipsoid) { m_Ellipsoid = ellipsoid; }
    // 0 fills the ellipsoid, 1 puts every particle on its surface.
    float GetMinEmitterRange() const { return m_MinEmitterRange; }
    void SetMinEmitterRange(float range) { m_MinEmitterRange = range; }

    // The generator of this unit's draws, seeded with 1 at start-up; tests reseed it.
    static Rand& GetRandomGenerator();

private:
    Vector3f m_Ellipsoid;
    float m_MinEmitterRange;
};

// Random shapes, each from the generator given.
// A direction of length 1.
Vector3f RandomUnitVector(Rand& rand);
// A point of the unit ball, uniform by volume.
Vector3f RandomPointInsideUnitSphere(Rand& rand);
// A point inside the ellipsoid with these semi-axes.
Vector3f RandomPointInsideEllipsoid(Rand& rand, const Vector3f& extents);
// A point between the inner shell the range gives (0: the centre, 1: the surface) and the surface.
Vector3f RandomPointBetweenEllipsoid(Rand& rand, const Vector3f& extents, float minRange);
