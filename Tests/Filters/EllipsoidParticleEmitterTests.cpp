// The ellipsoid emitter: the fixed order of a particle's draws, where particles are born (the
// emitter's path, inside the ellipsoid or on its surface), the tangent velocities, and one
// generator shared by every ellipsoid emitter in update order.
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ParticleTest;

// Gives the tests particle systems and frame stepping from ParticleFrames, and adds systems whose
// particles come from explicit Emit calls.
class EllipsoidEmitterTest : public testing::Test, protected ParticleFrames
{
protected:
    // Emits only when asked.
    ParticleSystem NewQuietSystem(const std::string& name, const Vector3f& position = Vector3f::zero)
    {
        // With both emission limits at zero a frame produces no particles by itself. The tests can
        // then count exactly what they emit, and no unexpected draws disturb the shared generator.
        ParticleSystem system = NewSystem(name, kEmitterOnly, position);
        system.emitter->SetMinEmission(0.0f);
        system.emitter->SetMaxEmission(0.0f);
        return system;
    }
};

// Replays the expected draws on a second generator and derives each particle's values from them. A
// changed order shifts the values that follow, even if the number of draws stays the same.
TEST_F(EllipsoidEmitterTest, EachParticleTakesTenDrawsInAFixedOrder)
{
    EllipsoidParticleEmitter& emitter = *NewQuietSystem("Ordered").emitter;
    emitter.SetMinEnergy(1.0f);
    emitter.SetMaxEnergy(3.0f);
    emitter.SetMinSize(0.2f);
    emitter.SetMaxSize(0.6f);
    emitter.SetRndVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    emitter.SetWorldVelocity(Vector3f(0.0f, 0.0f, 1.0f));
    emitter.SetEllipsoid(Vector3f(2.0f, 3.0f, 4.0f));
    emitter.SetMinEmitterRange(0.5f);
    Tick();
    emitter.Emit(2u);
    ASSERT_EQ(emitter.GetParticleCount(), 2);

    // Life, the part of the frame already travelled, the place on the emitter's path, the point
    // in the shell, the random velocity, the size.
    Rand draws(1);
    // The replay starts from seed 1, so it matches only while the emitters' generator also starts
    // there and nothing has drawn from it before.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // The maximum is passed first, here and for the size below. Exchanging the two ends would
        // mirror the values within the same range, which a mere range check would miss.
        const float life = ParticleLerp(3.0f, 1.0f, draws.GetFloat());
        const float travelled = kFrame * (1.0f - draws.GetFloat());
        // The place on the path has no effect, because the emitter has not moved. The draw must
        // still be taken, or the draws after it would be off by one.
        draws.GetFloat();
        const Vector3f shell = RandomPointBetweenEllipsoid(draws, Vector3f(2.0f, 3.0f, 4.0f), 0.5f);
        const Vector3f random = RandomPointInsideEllipsoid(draws, Vector3f(1.0f, 2.0f, 3.0f));
        const float size = ParticleLerp(0.6f, 0.2f, draws.GetFloat());

        const Particle& particle = emitter.GetParticles()[size_t(i)];
        // Energy is an integer with 1024 steps per unit of life. The sum is cut off and then
        // raised by one: a life and frame that add up to 2.5 give 2560 + 1 = 2561.
        EXPECT_EQ(particle.energy, int32_t((life + kFrame) * 1024.0f) + 1);
        EXPECT_EQ(particle.size, size);
        const Vector3f position = emitter.GetParticlePositions()[size_t(i)];
        // The part of the frame already travelled is covered with the world velocity alone. The
        // random velocity belongs to the particle but does not move its birth point.
        const Vector3f expected = Vector3f(0.0f, 0.0f, 1.0f) * travelled + shell;
        EXPECT_NEAR(position.x, expected.x, 1e-6f);
        EXPECT_NEAR(position.y, expected.y, 1e-6f);
        EXPECT_NEAR(position.z, expected.z, 1e-6f);
        EXPECT_EQ(particle.velocity, Vector3f(0.0f, 0.0f, 1.0f) + random);
        EXPECT_EQ(particle.color, ColorRGBA32(255, 255, 255, 255));
    }
    // Equal states show that the emitter took exactly as many draws as the replay, with none left
    // over after the last particle.
    EXPECT_EQ(EllipsoidParticleEmitter::GetRandomGenerator().GetState(), draws.GetState());
}

TEST_F(EllipsoidEmitterTest, AZeroEllipsoidEmitsOnTheEmittersPathWithoutTangentVelocity)
{
    ParticleSystem system = NewSystem("Path", kEmitterOnly);
    EllipsoidParticleEmitter& emitter = *system.emitter;
    emitter.SetEllipsoid(Vector3f::zero);
    // Keeps the emitter's own movement out of the particles' velocity. The tangent velocity is set
    // to a clear non-zero value instead, so the zero velocities below show that it is not applied
    // without an ellipsoid.
    emitter.SetEmitterVelocityScale(0.0f);
    emitter.SetTangentVelocity(Vector3f(5.0f, 5.0f, 5.0f));
    emitter.SetMinEmission(1200.0f);
    emitter.SetMaxEmission(1200.0f);
    // The first step lets the emitter settle at the origin. Its particles are removed, and the
    // move to x = 1 then gives the next step a path from 0 to 1 to spread particles over.
    Step();
    emitter.ClearParticles();
    system.gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Step();
    // 1200 a second come to about twenty in one frame. The bound of 19 leaves room for rounding in
    // the emission count.
    ASSERT_GE(emitter.GetParticleCount(), 19);
    // Both start at the opposite end, so the first particle already replaces them unless it lies
    // exactly there.
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < emitter.GetParticleCount(); ++i)
    {
        const Vector3f& position = emitter.GetParticlePositions()[size_t(i)];
        EXPECT_EQ(position.y, 0.0f);
        EXPECT_EQ(position.z, 0.0f);
        EXPECT_GE(position.x, 0.0f);
        EXPECT_LE(position.x, 1.0f);
        lowest = std::min(lowest, position.x);
        highest = std::max(highest, position.x);
        EXPECT_EQ(emitter.GetParticles()[size_t(i)].velocity, Vector3f::zero);
    }
    // Spread along the whole path.
    EXPECT_LT(lowest, 0.2f);
    EXPECT_GT(highest, 0.8f);
}

TEST_F(EllipsoidEmitterTest, ARangeOfOnePutsEveryParticleOnTheTurnedSurface)
{
    struct Case
    {
        const char* what;
        float angle;
        float minRange;
        bool onSurface;
    };
    // The ellipsoid has three different radii, and a quarter turn about y exchanges its x and z
    // extents. An emitter that ignored its rotation would put points off the surface in the second
    // case.
    const Case cases[] = {
        {"unturned, on the surface", 0.0f, 1.0f, true},
        {"turned, on the surface", kPI / 2.0f, 1.0f, true},
        {"filled", 0.0f, 0.0f, false},
    };
    const Vector3f ellipsoid(1.0f, 2.0f, 3.0f);
    const Vector3f centre(5.0f, 0.0f, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewQuietSystem(c.what, centre);
        const Quaternionf rotation = AxisAngleToQuaternion(Vector3f::yAxis, c.angle);
        system.gameObject->QueryComponent<Transform>()->SetRotation(rotation);
        EllipsoidParticleEmitter& emitter = *system.emitter;
        emitter.SetEllipsoid(ellipsoid);
        emitter.SetMinEmitterRange(c.minRange);
        Tick();
        emitter.Emit(200u);
        int inside = 0;
        for (const Vector3f& position : emitter.GetParticlePositions())
        {
            // Measured in the emitter's own axes.
            const Vector3f p = Conjugate(rotation) * (position - centre);
            // The sum is 1 on the surface and less inside: with radii (1, 2, 3) the point (0, 2,
            // 0) gives 1 and (0, 1, 0) gives 0.25.
            const float r = Sqr(p.x / ellipsoid.x) + Sqr(p.y / ellipsoid.y) + Sqr(p.z / ellipsoid.z);
            if (c.onSurface)
            {
                EXPECT_NEAR(r, 1.0f, 1e-4f);
            }
            else
            {
                EXPECT_LE(r, 1.0f + 1e-4f);
                // The sum is a squared measure, so 0.9 lies at about 95 percent of the way out.
                // More than half of the 200 particles must be deeper than that, which particles
                // kept to the surface would fail.
                inside += r < 0.9f ? 1 : 0;
            }
        }
        if (!c.onSurface)
        {
            EXPECT_GT(inside, 100);
        }
        // Removes the system so that the next case runs with its own emitter alone.
        DestroyObject(system.gameObject);
    }
}

TEST_F(EllipsoidEmitterTest, TangentVelocitiesCircleAndLeaveTheEmittersAxesFromTheBirthPoint)
{
    struct Case
    {
        const char* what;
        Vector3f ellipsoid;
        Vector3f tangent;
        // The velocity for a birth point p, in the emitter's axes.
        Vector3f (*expected)(const Vector3f& p);
    };
    // The flat ellipsoids leave two possible birth places with a known direction, which fixes the
    // signs by hand. The round ones then test the general formula: with tangent (3, 0, 0) a birth
    // at (2, 0, 0) gives (0, 0, -3). The second tangent uses x and y of the point, so a birth at
    // (0, 2, 0) also gives (0, 0, -3).
    const Case cases[] = {
        // Born at (r, 0, 0) or (-r, 0, 0): about the y axis that is along -z or +z.
        {"on the x axis, about y", Vector3f(2.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f),
            [](const Vector3f& p) { return Vector3f(0.0f, 0.0f, p.x > 0.0f ? -1.0f : 1.0f); }},
        // Born at (0, 0, r): along +x.
        {"on the z axis, about y", Vector3f(0.0f, 0.0f, 2.0f), Vector3f(1.0f, 0.0f, 0.0f),
            [](const Vector3f& p) { return Vector3f(p.z > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f); }},
        {"anywhere, about y", Vector3f(2.0f, 2.0f, 2.0f), Vector3f(3.0f, 0.0f, 0.0f),
            [](const Vector3f& p) { return NormalizeSafe(Vector3f(p.z, 0.0f, -p.x)) * 3.0f; }},
        {"anywhere, the second tangent", Vector3f(2.0f, 2.0f, 2.0f), Vector3f(0.0f, 3.0f, 0.0f),
            [](const Vector3f& p) { return NormalizeSafe(Vector3f(p.x, 0.0f, -p.y)) * 3.0f; }},
        {"anywhere, outward", Vector3f(2.0f, 2.0f, 2.0f), Vector3f(0.0f, 0.0f, 3.0f),
            [](const Vector3f& p) { return NormalizeSafe(p) * 3.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewQuietSystem(c.what);
        EllipsoidParticleEmitter& emitter = *system.emitter;
        emitter.SetEllipsoid(c.ellipsoid);
        // Births on the surface stay away from the centre, where a direction could not be derived
        // from the point.
        emitter.SetMinEmitterRange(1.0f);
        emitter.SetTangentVelocity(c.tangent);
        Tick();
        emitter.Emit(50u);
        for (int i = 0; i < emitter.GetParticleCount(); ++i)
        {
            // The system stands at the origin without a rotation, so the world position can be
            // used directly as the point in the emitter's axes.
            const Vector3f expected = c.expected(emitter.GetParticlePositions()[size_t(i)]);
            const Vector3f actual = emitter.GetParticles()[size_t(i)].velocity;
            EXPECT_NEAR(actual.x, expected.x, 1e-5f);
            EXPECT_NEAR(actual.y, expected.y, 1e-5f);
            EXPECT_NEAR(actual.z, expected.z, 1e-5f);
        }
        DestroyObject(system.gameObject);
    }
}

TEST_F(EllipsoidEmitterTest, TwoEmittersInOneFrameTakeTheirDrawsInUpdateOrder)
{
    // Each emits one particle a frame; together they draw what one emitter emitting two draws.
    auto configure = [](EllipsoidParticleEmitter& emitter, float perSecond) {
        // 61 a second is slightly more than one per frame, so rounding cannot lose the particle.
        // Twice that rate gives two in the same frame.
        emitter.SetMinEmission(perSecond);
        emitter.SetMaxEmission(perSecond);
        // Random velocity and size make the particles depend on their draws. With fixed values the
        // comparison would succeed in any order.
        emitter.SetRndVelocity(Vector3f(1.0f, 1.0f, 1.0f));
        emitter.SetMinSize(0.0f);
    };
    ParticleSystem first = NewSystem("First", kEmitterOnly);
    ParticleSystem second = NewSystem("Second", kEmitterOnly);
    configure(*first.emitter, 61.0f);
    configure(*second.emitter, 61.0f);
    Step();
    ASSERT_EQ(first.emitter->GetParticleCount(), 1);
    ASSERT_EQ(second.emitter->GetParticleCount(), 1);
    // Copied by value, because the emitters that hold the particles are destroyed before the
    // comparison.
    const Particle fromFirst = first.emitter->GetParticles()[0];
    const Particle fromSecond = second.emitter->GetParticles()[0];
    DestroyObject(first.gameObject);
    DestroyObject(second.gameObject);

    // Puts the shared generator back to its start, so that the single emitter meets the same draws
    // as the two before it.
    ReseedParticleGenerators();
    ParticleSystem both = NewSystem("Both", kEmitterOnly);
    configure(*both.emitter, 122.0f);
    Step();
    ASSERT_EQ(both.emitter->GetParticleCount(), 2);
    // Compares the bytes of the whole particle. The first emitter's particle must equal the first
    // of the pair and the second emitter's the second, so the order of the updates is tested too.
    EXPECT_EQ(std::memcmp(&both.emitter->GetParticles()[0], &fromFirst, sizeof(Particle)), 0);
    EXPECT_EQ(std::memcmp(&both.emitter->GetParticles()[1], &fromSecond, sizeof(Particle)), 0);
}
