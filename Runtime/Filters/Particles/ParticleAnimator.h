#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Utilities/Rand.h"

// Ages, colours, pushes, damps, turns and grows the particles of the emitter on its game object
// once a frame (the emitter calls it), keeps the emitter's box of particle positions and, when
// asked to, destroys its game object once the particles are gone. It holds no particles itself.
class ParticleAnimator : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(ParticleAnimator, Halvo::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Autodestruct: off; armed; armed and particles have existed since.
    enum
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructHadParticles = 2,
    };

    explicit ParticleAnimator(ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Its awakening turns every stored setting that is no finite number into 0, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }

    // The frame's step over the emitter's lists.
    void UpdateAnimator(ParticlePositionArray& positions, ParticleArray& particles, PrivateParticleInfo& info);
    // The per-particle pass of a frame of deltaTime seconds.
    void UpdateParticles(float deltaTime, ParticlePositionArray& positions, ParticleArray& particles, PrivateParticleInfo& info);
    // Whether an empty system would now destroy its game object.
    bool WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const;

    // Five keys from birth to death, as floats 0 to 1.
    void SetColorAnimation(const ColorRGBAf* colors);
    void GetColorAnimation(ColorRGBAf* colors) const;
    const ColorRGBA32* GetColorAnimationBytes() const { return m_ColorAnimation; }
    bool GetDoesAnimateColor() const { return m_DoesAnimateColor; }
    void SetDoesAnimateColor(bool animate) { m_DoesAnimateColor = animate; }
    const Vector3f& GetWorldRotationAxis() const { return m_WorldRotationAxis; }
    void SetWorldRotationAxis(const Vector3f& axis) { m_WorldRotationAxis = axis; }
    const Vector3f& GetLocalRotationAxis() const { return m_LocalRotationAxis; }
    void SetLocalRotationAxis(const Vector3f& axis) { m_LocalRotationAxis = axis; }
    const Vector3f& GetRndForce() const { return m_RndForce; }
    void SetRndForce(const Vector3f& force) { m_RndForce = force; }
    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    float GetDamping() const { return m_Damping; }
    void SetDamping(float damping) { m_Damping = damping; }
    float GetSizeGrow() const { return m_SizeGrow; }
    void SetSizeGrow(float grow) { m_SizeGrow = grow; }
    bool GetStopSimulation() const { return m_StopSimulation; }
    void SetStopSimulation(bool stop) { m_StopSimulation = stop; }
    int GetAutodestructState() const { return m_AutodestructState; }
    void SetAutodestructState(int state) { m_AutodestructState = state; }
    float GetTimeCarry() const { return m_TimeCarry; }

    // The generator of the random force, seeded with 1 at start-up; tests reseed it.
    static Rand& GetRandomGenerator();

private:
    Vector3f m_WorldRotationAxis;
    Vector3f m_LocalRotationAxis;
    Vector3f m_RndForce;
    Vector3f m_Force;
    float m_Damping;
    float m_SizeGrow;
    ColorRGBA32 m_ColorAnimation[5];
    int m_AutodestructState;
    bool m_DoesAnimateColor;
    bool m_StopSimulation;
    // Frame time not yet spent as whole ticks.
    float m_TimeCarry;
};

// A point of the box of half extents e, uniform: three draws. Inline: the animator draws one a
// particle a frame.
inline Vector3f RandomPointInsideCube(Rand& rand, const Vector3f& extents)
{
    const float t1 = rand.GetFloat();
    const float t2 = rand.GetFloat();
    const float t3 = rand.GetFloat();
    return Vector3f(extents.x * (1.0f - t1) - extents.x * t1, extents.y * (1.0f - t2) - extents.y * t2,
        extents.z * (1.0f - t3) - extents.z * t3);
}

// The particle at index takes the last one's place (and its position the last position); the
// last goes. Order is not kept.
void KillParticle(ParticlePositionArray& positions, ParticleArray& particles, size_t index);
