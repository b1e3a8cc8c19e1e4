#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Rand.h"

// The base of the particle emitters: it owns a system's particles, emits them over time or in
// bursts (the concrete emitter places them), and once a frame drives the animator, the world
// collider and the renderer of its game object over them. Every emitter of an active game object
// is updated by UpdateAllParticleSystems, in the order they became active.
class ParticleEmitter : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(ParticleEmitter, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ParticleEmitter(ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Its awakening turns every stored setting that is no finite number into 0, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;

    // The frame's particle work: every active emitter in turn. An update may take its own emitter
    // out of the list.
    static void UpdateAllParticleSystems();
    // One emitter's frame: emission, then its animator, world collider and renderer.
    void UpdateParticleSystem();
    // The frame's timed emission, for a frame of deltaTime seconds.
    void TimedEmit(float deltaTime);
    // Adds up to count particles at once, placed by the concrete emitter; never beyond
    // kMaxParticleCount.
    void Emit(unsigned count);
    // Adds one particle as given (simulation space, energy in seconds); nothing when full.
    void Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy, const ColorRGBA32& color);
    void ClearParticles();
    // Switching emission on forgets where the emitter was, so a move made while it was off gives
    // new particles no velocity.
    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    // Both emitter positions to the transform's world position (world space) or to zero.
    void ResetEmitterPos();
    // The start velocity and rotation shared by the particles of one emission.
    void CalcOffsets(Vector3f* velocityOffset, Matrix3x3f* rotation);

    // Copies count particles from index first into out; out of range logs and copies nothing.
    void ReadParticles(SimpleParticle* out, int first, int count) const;
    // Replaces every particle; dead ones and ones with values that are not finite numbers are
    // dropped, and at most kMaxParticleCount are kept (more logs).
    void WriteParticles(const SimpleParticle* in, int count);

    int GetParticleCount() const { return int(m_Particles.size()); }
    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    ParticlePositionArray& GetParticlePositions() { return m_ParticlePositions; }
    const ParticlePositionArray& GetParticlePositions() const { return m_ParticlePositions; }
    PrivateParticleInfo& GetPrivateInfo() { return m_PrivateInfo; }
    const PrivateParticleInfo& GetPrivateInfo() const { return m_PrivateInfo; }
    const Vector3f& GetEmitterPos() const { return m_EmitterPos; }
    const Vector3f& GetPrevEmitterPos() const { return m_PrevEmitterPos; }
    float GetEmissionCarry() const { return m_EmissionCarry; }

    // The stored settings. Changes take effect at the next emission.
    float GetMinSize() const { return m_MinSize; }
    void SetMinSize(float size) { m_MinSize = size; }
    float GetMaxSize() const { return m_MaxSize; }
    void SetMaxSize(float size) { m_MaxSize = size; }
    float GetMinEnergy() const { return m_MinEnergy; }
    void SetMinEnergy(float energy) { m_MinEnergy = energy; }
    float GetMaxEnergy() const { return m_MaxEnergy; }
    void SetMaxEnergy(float energy) { m_MaxEnergy = energy; }
    float GetMinEmission() const { return m_MinEmission; }
    void SetMinEmission(float emission) { m_MinEmission = emission; }
    float GetMaxEmission() const { return m_MaxEmission; }
    void SetMaxEmission(float emission) { m_MaxEmission = emission; }
    float GetEmitterVelocityScale() const { return m_EmitterVelocityScale; }
    void SetEmitterVelocityScale(float scale) { m_EmitterVelocityScale = scale; }
    const Vector3f& GetWorldVelocity() const { return m_WorldVelocity; }
    void SetWorldVelocity(const Vector3f& velocity) { m_WorldVelocity = velocity; }
    const Vector3f& GetLocalVelocity() const { return m_LocalVelocity; }
    void SetLocalVelocity(const Vector3f& velocity) { m_LocalVelocity = velocity; }
    const Vector3f& GetTangentVelocity() const { return m_TangentVelocity; }
    void SetTangentVelocity(const Vector3f& velocity) { m_TangentVelocity = velocity; }
    const Vector3f& GetRndVelocity() const { return m_RndVelocity; }
    void SetRndVelocity(const Vector3f& velocity) { m_RndVelocity = velocity; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool worldSpace) { m_UseWorldSpace = worldSpace; }
    bool GetOneShot() const { return m_OneShot; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }

    // The generator of this unit's draws (the timed emission's counts), seeded with 1 at start-up.
    // The engine never reseeds it; tests do, to repeat a run.
    static Rand& GetRandomGenerator();

    // Fills every particle and position from firstIndex to the end of the lists and grows the
    // private box around each new position.
    virtual void SetupParticles(ParticlePositionArray& positions, ParticleArray& particles, const Vector3f& velocityOffset,
        const Matrix3x3f& rotation, int firstIndex) = 0;

protected:
    // Stored settings that are not finite numbers act as 0 (logged once).
    void ZeroNonFiniteSettings();

    Vector3f m_EmitterPos;
    Vector3f m_PrevEmitterPos;
    ParticlePositionArray m_ParticlePositions;
    ParticleArray m_Particles;
    PrivateParticleInfo m_PrivateInfo;
    float m_EmissionCarry;
    float m_MinSize;
    float m_MaxSize;
    float m_MinEnergy;
    float m_MaxEnergy;
    float m_MinEmission;
    float m_MaxEmission;
    float m_EmitterVelocityScale;
    Vector3f m_WorldVelocity;
    Vector3f m_LocalVelocity;
    Vector3f m_TangentVelocity;
    Vector3f m_RndVelocity;
    bool m_UseWorldSpace;
    bool m_Emit;
    bool m_OneShot;
    bool m_FirstEmit;

private:
    // In the active list exactly while the game object is active.
    void UpdateActiveListMembership();

    ListNode_<ParticleEmitter> m_EmittersListNode;
};
