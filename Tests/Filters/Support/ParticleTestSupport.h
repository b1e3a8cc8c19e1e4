#pragma once
// Particle systems on live game objects for the particle tests: the units' generators back at
// their start-up seed, a time manager the test moves frame by frame, game objects with an
// ellipsoid emitter and the companions a test asks for, and everything made destroyed after it.
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include <memory>
#include <string>
#include <vector>

class ScopedTimeManager;
class WorldParticleCollider;

namespace ParticleTest
{
const float kFrame = 1.0f / 60.0f;

// The generators of the particle units, seeded again as at start-up.
void ReseedParticleGenerators();

// What NewSystem adds besides the transform and the ellipsoid emitter.
enum Companions
{
    kEmitterOnly = 0,
    kWithAnimator = 1 << 0,
    kWithRenderer = 1 << 1,
    // A mesh particle emitter in place of the ellipsoid one.
    kMeshEmitter = 1 << 2,
    kWithCollider = 1 << 3,
};

struct ParticleSystem
{
    Halvo::GameObject* gameObject;
    // Null for a mesh emitter, whose emitter is meshEmitter.
    EllipsoidParticleEmitter* emitter;
    MeshParticleEmitter* meshEmitter;
    WorldParticleCollider* collider;
    ParticleAnimator* animator;
    ParticleRenderer* renderer;
};

// Mixed into a fixture: made before its SetUp, gone after its TearDown.
class ParticleFrames
{
public:
    ParticleFrames();
    ~ParticleFrames();
    ParticleFrames(const ParticleFrames&) = delete;
    ParticleFrames& operator=(const ParticleFrames&) = delete;

    // Active at the position, emitting with its defaults; kept until the test ends. A mesh
    // emitter has no mesh yet.
    ParticleSystem NewSystem(const std::string& name, int companions, const Vector3f& position = Vector3f::zero);
    // Game time moves on by deltaTime, and every active emitter takes its frame.
    void Step(float deltaTime = kFrame);
    void Steps(int frames, float deltaTime = kFrame);
    // Only the clock moves.
    void Tick(float deltaTime = kFrame);
    // Destroyed with the test's systems.
    void Adopt(Halvo::GameObject& gameObject);
    double Now() const { return m_Now; }

private:
    std::unique_ptr<ScopedTimeManager> m_Time;
    double m_Now;
    std::vector<int> m_GameObjects;
};

// One written particle.
SimpleParticle MakeParticle(const Vector3f& position, float energy, float size = 1.0f, const Vector3f& velocity = Vector3f::zero,
    const ColorRGBAf& color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));

// The emitter's particles as scripts read them.
std::vector<SimpleParticle> ReadAll(const ParticleEmitter& emitter);
}
