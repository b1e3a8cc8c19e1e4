/*
 * Builds particle scenes for tests and drives them with a clock the test controls. Constructing
 * ParticleFrames reseeds the shared generators and installs a time manager. NewSystem and Adopt
 * record instance IDs of game objects, and the destructor uses that list to clean up. Each Step
 * moves the clock first and then updates the emitters, so they run against the new time.
 */
#include "Tests/Filters/Support/ParticleTestSupport.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Support/SceneSupport.h"

namespace ParticleTest
{
// The generators are static and outlive a test, so without a fixed seed the draws of one test
// would depend on how many the tests before it took.
void ReseedParticleGenerators()
{
    ParticleEmitter::GetRandomGenerator().SetSeed(1);
    EllipsoidParticleEmitter::GetRandomGenerator().SetSeed(1);
    ParticleAnimator::GetRandomGenerator().SetSeed(1);
    MeshParticleEmitter::GetRandomGenerator().SetSeed(1);
}

ParticleFrames::ParticleFrames()
    : m_Now(0.0)
{
    EnsureMessageHandlersBuilt();
    ReseedParticleGenerators();
    m_Time.reset(new ScopedTimeManager());
}

ParticleFrames::~ParticleFrames()
{
    // Newest objects go first. The test happens before the decrement, so three objects are visited
    // as 2, 1, 0 and an empty list is never indexed.
    for (size_t i = m_GameObjects.size(); i-- > 0;)
        DestroyObject(Object::IDToPointer(m_GameObjects[i]));
    // Released after the objects, so a clock still exists while they are torn down.
    m_Time.reset();
}

ParticleSystem ParticleFrames::NewSystem(const std::string& name, int companions, const Vector3f& position)
{
    // The flags combine: kMeshEmitter | kWithCollider is 4 + 8 = 12, which gives a mesh emitter
    // and a collider but no animator or renderer.
    const bool mesh = (companions & kMeshEmitter) != 0;
    Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", mesh ? "MeshParticleEmitter" : "EllipsoidParticleEmitter",
        (companions & kWithAnimator) != 0 ? "ParticleAnimator" : nullptr, nullptr);
    if (companions & kWithCollider)
        AddComponent(gameObject, "WorldParticleCollider", nullptr);
    if (companions & kWithRenderer)
        AddComponent(gameObject, "ParticleRenderer", nullptr);
    m_GameObjects.push_back(gameObject.GetInstanceID());
    gameObject.QueryComponent<Transform>()->SetPosition(position);
    ParticleSystem system;
    system.gameObject = &gameObject;
    system.emitter = gameObject.QueryComponent<EllipsoidParticleEmitter>();
    system.meshEmitter = gameObject.QueryComponent<MeshParticleEmitter>();
    system.collider = gameObject.QueryComponent<WorldParticleCollider>();
    system.animator = gameObject.QueryComponent<ParticleAnimator>();
    system.renderer = gameObject.QueryComponent<ParticleRenderer>();
    // Placed after the emitter joined: where it was made must not count as a move.
    gameObject.QueryComponent<ParticleEmitter>()->ResetEmitterPos();
    return system;
}

void ParticleFrames::Adopt(Halvo::GameObject& gameObject)
{
    m_GameObjects.push_back(gameObject.GetInstanceID());
}

void ParticleFrames::Tick(float deltaTime)
{
    // The sum is kept in double and handed over as an absolute time, so rounding hardly builds up
    // over many short frames.
    m_Now += double(deltaTime);
    (**m_Time).SetTime(m_Now);
}

void ParticleFrames::Step(float deltaTime)
{
    Tick(deltaTime);
    ParticleEmitter::UpdateAllParticleSystems();
}

void ParticleFrames::Steps(int frames, float deltaTime)
{
    for (int i = 0; i < frames; ++i)
        Step(deltaTime);
}

SimpleParticle MakeParticle(const Vector3f& position, float energy, float size, const Vector3f& velocity, const ColorRGBAf& color)
{
    SimpleParticle particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    particle.energy = energy;
    particle.color = color;
    return particle;
}

std::vector<SimpleParticle> ReadAll(const ParticleEmitter& emitter)
{
    // Sized before the read, because ReadParticles writes through the raw pointer and cannot grow
    // the vector.
    std::vector<SimpleParticle> particles(size_t(emitter.GetParticleCount()));
    emitter.ReadParticles(particles.data(), 0, emitter.GetParticleCount());
    return particles;
}
}
