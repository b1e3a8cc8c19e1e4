// The particle animator: lives spent in whole ticks with the rest carried, damping, growth and
// turning at any frame rate, the colour keys read by the life left, freezing, removal of the
// dead by swapping, and the game object destroyed when a system is spent.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Time.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

using namespace ParticleTest;

// Two styles of test share this fixture. Most write particles by hand and run whole frames with
// Step or Steps, so the emitter and the time manager take part. The others call UpdateParticles
// directly with the emitter's own arrays and private info, which isolates a single animator pass
// and lets its delta time be chosen, zero included.
class ParticleAnimatorTest : public testing::Test, protected ParticleFrames
{
protected:
    // An animated system that emits nothing by itself.
    ParticleSystem NewAnimated(const std::string& name)
    {
        ParticleSystem system = NewSystem(name, kWithAnimator);
        // With both emission bounds at zero the particle arrays hold just what a test writes or
        // emits, so index 0 can be relied on.
        system.emitter->SetMinEmission(0.0f);
        system.emitter->SetMaxEmission(0.0f);
        return system;
    }
};

TEST_F(ParticleAnimatorTest, AFrameAtSixtyASecondSpends17TicksAndNowAnd18NeverFallingBehind)
{
    ParticleSystem system = NewAnimated("Ticks");
    const SimpleParticle written = MakeParticle(Vector3f::zero, 100.0f);
    system.emitter->WriteParticles(&written, 1);
    // Read back from the emitter after writing, so the count starts from the ticks actually stored
    // and not from a conversion repeated here.
    const int32_t start = system.emitter->GetParticles()[0].energy;
    std::set<int32_t> spentPerFrame;
    int32_t last = start;
    double elapsed = 0.0;
    for (int frame = 0; frame < 600; ++frame)
    {
        Step();
        elapsed += double(GetTimeManager()->GetDeltaTime());
        const int32_t now = system.emitter->GetParticles()[0].energy;
        spentPerFrame.insert(last - now);
        last = now;
        // Ticks owed by the exact time, at 1024 a second, less the ticks taken from the particle.
        // It must stay within one tick: reaching 1 would mean a lost remainder, and going below
        // zero would mean ageing too fast. The small negative allowance covers rounding in the
        // summed frame times.
        const double behind = elapsed * 1024.0 - double(start - now);
        ASSERT_GE(behind, -0.001) << "frame " << frame;
        ASSERT_LT(behind, 1.0) << "frame " << frame;
    }
    // A frame owes 1024 / 60 = 17.07 ticks. It spends 17 and carries 0.07, and about every
    // fifteenth frame the carried parts add up to one more tick, giving 18. Comparing the whole
    // set demands that both values occur and no other does.
    EXPECT_EQ(spentPerFrame, std::set<int32_t>({17, 18}));
}

TEST_F(ParticleAnimatorTest, DampingAndGrowthAreRatesPerSecondAtAnyFrameRate)
{
    // The same two seconds are cut into 48, 120 and 288 frames. A factor applied per frame without
    // regard to its length would give three different results.
    for (int perSecond : {24, 60, 144})
    {
        SCOPED_TRACE(perSecond);
        ParticleSystem system = NewAnimated("Rates");
        system.animator->SetDamping(0.5f);
        system.animator->SetSizeGrow(1.0f);
        const SimpleParticle written = MakeParticle(Vector3f::zero, 100.0f, 0.25f, Vector3f(8.0f, 0.0f, -4.0f));
        system.emitter->WriteParticles(&written, 1);
        for (int second = 1; second <= 2; ++second)
        {
            Steps(perSecond, 1.0f / float(perSecond));
            const Particle& particle = system.emitter->GetParticles()[0];
            // Damping 0.5 keeps half the velocity each second, so x goes 8, 4, 2. Growth 1 doubles
            // the size each second, so it goes 0.25, 0.5, 1.
            const float halved = std::pow(0.5f, float(second));
            EXPECT_NEAR(particle.velocity.x, 8.0f * halved, 1e-3f);
            EXPECT_NEAR(particle.velocity.z, -4.0f * halved, 1e-3f);
            EXPECT_NEAR(particle.size, 0.25f * std::pow(2.0f, float(second)), 1e-3f);
        }
        DestroyObject(system.gameObject);
    }

    // Damping 1 without forces leaves velocities exactly as they were.
    ParticleSystem steady = NewAnimated("Steady");
    // Compared for equality and without a tolerance, so even a rounding error gathered over the 90
    // frames would fail.
    const SimpleParticle written = MakeParticle(Vector3f::zero, 100.0f, 1.0f, Vector3f(0.3f, -7.0f, 2.5f));
    steady.emitter->WriteParticles(&written, 1);
    Steps(90);
    EXPECT_EQ(steady.emitter->GetParticles()[0].velocity, Vector3f(0.3f, -7.0f, 2.5f));
}

TEST_F(ParticleAnimatorTest, VelocitiesTurnAboutTheWorldAndTheAnimatorsAxes)
{
    struct Case
    {
        const char* what;
        Vector3f worldAxis;
        Vector3f localAxis;
        bool worldSpace;
        Vector3f expected;
    };
    // The transform is turned 90 degrees about x: its y axis is the world's z.
    const float dt = kFrame;
    // Each expected value is the start velocity (1, 0, 0) plus axis x velocity x dt, with the axis
    // first brought into the space the particles live in. About y the product is (0, 0, -1), about
    // z it is (0, 1, 0). In the third case the world's z is the transform's own y, hence -dt on z.
    // The x part stays 1 because the step is linear; a true rotation would give cos(dt).
    const Case cases[] = {
        {"world axis, world space", Vector3f(0.0f, 1.0f, 0.0f), Vector3f::zero, true, Vector3f(1.0f, 0.0f, -dt)},
        {"own axis, world space", Vector3f::zero, Vector3f(0.0f, 1.0f, 0.0f), true, Vector3f(1.0f, dt, 0.0f)},
        {"world axis, local space", Vector3f(0.0f, 0.0f, 1.0f), Vector3f::zero, false, Vector3f(1.0f, 0.0f, -dt)},
        {"own axis, local space", Vector3f::zero, Vector3f(0.0f, 0.0f, 1.0f), false, Vector3f(1.0f, dt, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewAnimated(c.what);
        // This quarter turn is what tells the two axes apart: with an unrotated transform the
        // world and own axes would coincide and a mix-up between them would pass.
        system.gameObject->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f::xAxis, kPI / 2.0f));
        system.emitter->SetUseWorldSpace(c.worldSpace);
        system.animator->SetWorldRotationAxis(c.worldAxis);
        system.animator->SetLocalRotationAxis(c.localAxis);
        const SimpleParticle written = MakeParticle(Vector3f::zero, 10.0f, 1.0f, Vector3f(1.0f, 0.0f, 0.0f));
        system.emitter->WriteParticles(&written, 1);
        Step(dt);
        const Vector3f velocity = system.emitter->GetParticles()[0].velocity;
        EXPECT_NEAR(velocity.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(velocity.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(velocity.z, c.expected.z, 1e-6f);
        // Positions move by the frame's velocity.
        EXPECT_NEAR(system.emitter->GetParticlePositions()[0].x, dt, 1e-6f);
        DestroyObject(system.gameObject);
    }
}

// The five keys lie evenly over the longest life, key 0 at birth and key 4 at death. With 2
// seconds, or 2048 ticks, each of the four gaps is 512 ticks wide: 1024 ticks left is two gaps
// from the end, so key 2, and 512 is key 3. One tick is too small a part of a gap to show, so key
// 4 comes out unblended.
TEST_F(ParticleAnimatorTest, ColourKeysFollowTheLifeLeftAgainstTheLongestLife)
{
    ParticleSystem system = NewAnimated("Colours");
    const ColorRGBAf keys[5] = {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f),
        ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f)};
    system.animator->SetColorAnimation(keys);
    system.emitter->SetMaxEnergy(2.0f);
    system.emitter->SetMinEnergy(0.5f);
    // The step comes after the lives are set and before the private info is handed to
    // UpdateParticles, which takes the longest life from there.
    Step();
    struct Case
    {
        const char* what;
        int32_t ticks;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        // Full life: just short of key 0, key 1 blended toward it with weight 255.
        {"born with the longest life", 2049, ColorRGBA32(254, 254, 254, 254)},
        {"half the longest life left", 1024, ColorRGBA32(255, 0, 0, 255)},
        // A particle born with a shorter life starts part-way through the keys.
        {"a quarter left", 512, ColorRGBA32(0, 255, 0, 255)},
        {"a tick from death", 1, ColorRGBA32(0, 0, 255, 128)},
    };
    // Both references are held across every ClearParticles and Emit below, which relies on the
    // emitter refilling the same arrays.
    ParticleArray& particles = system.emitter->GetParticles();
    ParticlePositionArray& positions = system.emitter->GetParticlePositions();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        system.emitter->ClearParticles();
        system.emitter->Emit(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, ColorRGBA32());
        // Overwrites the life given by Emit. The colour depends on the ticks left and the
        // emitter's longest life, not on what this particle was born with.
        particles[0].energy = c.ticks;
        // No time passes: only the colour is taken.
        system.animator->UpdateParticles(0.0f, positions, particles, system.emitter->GetPrivateInfo());
        // A pass of no time must not remove a particle, even one with a single tick left. Checked
        // before indexing, since an empty array would make the next reads invalid.
        ASSERT_EQ(particles.size(), 1u);
        EXPECT_EQ(particles[0].color, c.expected);
        EXPECT_EQ(particles[0].energy, c.ticks);
    }
    // A longest life below one tick counts as one tick: every living particle is just born.
    system.emitter->SetMaxEnergy(0.0f);
    // Steps again so that the changed longest life is in place. The particle emitted next has a
    // life of one second, far more than the single tick it is measured against, so its place is
    // held at the start of the keys.
    Step();
    system.emitter->ClearParticles();
    system.emitter->Emit(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, ColorRGBA32());
    system.animator->UpdateParticles(0.0f, positions, particles, system.emitter->GetPrivateInfo());
    EXPECT_EQ(particles[0].color, ColorRGBA32(254, 254, 254, 254));

    // Without colour animation the colour stays as it was.
    system.animator->SetDoesAnimateColor(false);
    // A colour that no key or blend of keys gives here, so any write by the animator would show.
    particles[0].color = ColorRGBA32(1, 2, 3, 4);
    system.animator->UpdateParticles(0.0f, positions, particles, system.emitter->GetPrivateInfo());
    EXPECT_EQ(particles[0].color, ColorRGBA32(1, 2, 3, 4));
}

// A script may set any float as the longest life; the colour key it leads to must still be one of
// the five (not a number once turned the life into an index far outside the table).
TEST_F(ParticleAnimatorTest, ALongestLifeOfNoNumberOrBeyondAnyRangeStillPicksOneOfTheKeys)
{
    ParticleSystem system = NewAnimated("Absurd Lives");
    const ColorRGBAf keys[5] = {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f),
        ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f)};
    system.animator->SetColorAnimation(keys);
    // The colours at the two ends of the keys: just short of key 0, and key 4 itself with its
    // alpha of 0.5 stored as 128.
    const ColorRGBA32 born(254, 254, 254, 254);
    const ColorRGBA32 dying(0, 0, 255, 128);
    const float inf = std::numeric_limits<float>::infinity();
    // Each particle is emitted with an ordinary life of one second, so only the longest life is
    // extreme. 3.0e38 is still a finite float, but turned into ticks by 1024 it passes the float
    // range and behaves like infinity.
    const struct
    {
        float longestLife;
        ColorRGBA32 expected;
    } cases[] = {
        // Not a number reads as a life beyond the keys: just born.
        {std::numeric_limits<float>::quiet_NaN(), born},
        // Against an endless life every particle is all but dead.
        {inf, dying},
        {3.0e38f, dying},
        // No life, or less than none, counts as one tick.
        {-inf, born},
        {-5.0f, born},
        {0.0f, born},
    };
    ParticleArray& particles = system.emitter->GetParticles();
    ParticlePositionArray& positions = system.emitter->GetParticlePositions();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.longestLife);
        // Both bounds get the same value, so the result does not depend on how a minimum above the
        // maximum would be treated.
        system.emitter->SetMaxEnergy(c.longestLife);
        system.emitter->SetMinEnergy(c.longestLife);
        Step();
        system.emitter->ClearParticles();
        system.emitter->Emit(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, ColorRGBA32());
        system.animator->UpdateParticles(0.0f, positions, particles, system.emitter->GetPrivateInfo());
        ASSERT_EQ(particles.size(), 1u);
        EXPECT_EQ(particles[0].color, c.expected);
    }
}

// The random force is drawn per particle per frame, uniformly over the box of its half extents
// times the frame: over many particles each axis spreads over the whole box, no side favoured,
// and an axis of no extent is never pushed.
TEST_F(ParticleAnimatorTest, TheRandomForceSpreadsEvenlyOverItsWholeBox)
{
    // The extents differ by a factor of ten and one is zero, so mixed-up axes or one shared extent
    // would fail. With a frame of 0.1 the boxes reach 0.6 on x and 6 on z.
    ParticleSystem system = NewAnimated("Random Force");
    const Vector3f halfExtents(6.0f, 0.0f, 60.0f);
    system.animator->SetRndForce(halfExtents);
    const std::vector<SimpleParticle> written(4000, MakeParticle(Vector3f::zero, 100.0f));
    system.emitter->WriteParticles(written.data(), int(written.size()));
    ParticleArray& particles = system.emitter->GetParticles();
    const float dt = 0.1f;
    // A single pass, so each velocity is exactly one draw. Further passes would add draws together
    // and the spread would no longer be even.
    system.animator->UpdateParticles(dt, system.emitter->GetParticlePositions(), particles, system.emitter->GetPrivateInfo());
    ASSERT_EQ(particles.size(), written.size());
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        const float extent = halfExtents[axis] * dt;
        // Starting from zero is enough: on the axis without extent both must still be exactly zero
        // afterwards, which proves that no particle was pushed either way.
        float low = 0.0f, high = 0.0f;
        double sum = 0.0;
        // Counts per quarter of the box from -extent to +extent. A value exactly at +extent would
        // give index 4, so it is held to 3. The axis without extent is not counted, as its width
        // would be a division by zero.
        int quarters[4] = {0, 0, 0, 0};
        for (const Particle& particle : particles)
        {
            const float v = particle.velocity[axis];
            low = std::min(low, v);
            high = std::max(high, v);
            sum += double(v);
            if (extent > 0.0f)
                ++quarters[std::min(3, int((v + extent) / (2.0f * extent) * 4.0f))];
        }
        if (extent == 0.0f)
        {
            EXPECT_EQ(low, 0.0f);
            EXPECT_EQ(high, 0.0f);
            continue;
        }
        EXPECT_GE(low, -extent);
        EXPECT_LE(high, extent);
        // The outer 2 percent of half the box is 1 percent of the whole, so about 40 of the 4000
        // particles should land beyond each of these marks.
        EXPECT_LT(low, -0.98f * extent) << "the whole box is reached";
        EXPECT_GT(high, 0.98f * extent);
        // The mean of 4000 even draws has a standard error of about 0.009 extents, so a much
        // tighter limit, or far fewer particles, would make this fail by chance.
        EXPECT_NEAR(sum / double(particles.size()), 0.0, 0.03 * double(extent)) << "no side favoured";
        // Each quarter should hold 1000, give or take 160. An even spread strays by about 27,
        // while draws crowded toward the middle fall outside.
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR(quarters[q], int(particles.size()) / 4, int(particles.size()) / 25) << "quarter " << q;
    }
}

// The force, the velocity and the half-second lives all give the animator something to do, so
// unchanged data proves the freeze. The 120 frames outlast both lives.
TEST_F(ParticleAnimatorTest, StoppingTheSimulationFreezesAgeingMotionAndTheBox)
{
    ParticleSystem system = NewAnimated("Frozen");
    system.animator->SetForce(Vector3f(0.0f, -9.81f, 0.0f));
    system.animator->SetAutodestructState(ParticleAnimator::kAutodestructArmed);
    const SimpleParticle written[] = {MakeParticle(Vector3f(1.0f, 2.0f, 3.0f), 0.5f, 1.0f, Vector3f(1.0f, 0.0f, 0.0f)),
        MakeParticle(Vector3f(-1.0f, 0.0f, 0.0f), 0.5f)};
    system.emitter->WriteParticles(written, 2);
    system.animator->SetStopSimulation(true);
    const std::vector<SimpleParticle> before = ReadAll(*system.emitter);
    // Taken by value, as the emitter's own box may be rewritten during the frames that follow.
    const MinMaxAABB box = system.emitter->GetPrivateInfo().aabb;
    Steps(120);
    const std::vector<SimpleParticle> after = ReadAll(*system.emitter);
    ASSERT_EQ(after.size(), 2u);
    // Compares the raw bytes, so no field of either particle may change, not even by rounding.
    EXPECT_EQ(std::memcmp(after.data(), before.data(), sizeof(SimpleParticle) * 2), 0);
    EXPECT_EQ(system.emitter->GetPrivateInfo().aabb.GetMin(), box.GetMin());
    EXPECT_EQ(system.emitter->GetPrivateInfo().aabb.GetMax(), box.GetMax());
    // It still notes that particles have existed.
    EXPECT_EQ(system.animator->GetAutodestructState(), int(ParticleAnimator::kAutodestructHadParticles));

    // Once resumed, the force pulls the first particle below its height of 2 and the box follows.
    // Its largest x equals that particle's position exactly, so the box bounds positions and
    // leaves out the particle's size.
    system.animator->SetStopSimulation(false);
    Step();
    EXPECT_LT(system.emitter->GetParticlePositions()[0].y, 2.0f);
    EXPECT_EQ(system.emitter->GetPrivateInfo().aabb.GetMax().x, system.emitter->GetParticlePositions()[0].x);
}

// In the second case slot 0 dies and takes the last particle, whose two ticks are fewer than a
// frame spends. The same slot must be looked at again, so it dies too and the particle at 20 moves
// in, leaving {20, 10}. Moving on without ageing the replacement would leave it alive for another
// frame.
TEST_F(ParticleAnimatorTest, TheDeadAreReplacedByTheLastParticleWhichIsAgedInTheSamePass)
{
    struct Case
    {
        const char* what;
        std::vector<float> lives;
        std::vector<float> left;
    };
    // A life of 0.001 s is one tick; 0.002 s two. Positions name the particles.
    const Case cases[] = {
        {"the first dies", {0.001f, 10.0f, 20.0f, 30.0f}, {30.0f, 10.0f, 20.0f}},
        {"the first and the last die", {0.001f, 10.0f, 20.0f, 0.002f}, {20.0f, 10.0f}},
        {"all die", {0.001f, 0.002f}, {}},
        {"none dies", {10.0f, 20.0f}, {10.0f, 20.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewAnimated(c.what);
        // The life doubles as the x position. No velocity is given, so positions still identify
        // their particles after the step.
        std::vector<SimpleParticle> written;
        for (float life : c.lives)
            written.push_back(MakeParticle(Vector3f(life, 0.0f, 0.0f), life));
        system.emitter->WriteParticles(written.data(), int(written.size()));
        Step();
        // Order matters in this comparison: it shows which particle filled which slot, not merely
        // who survived.
        std::vector<float> left;
        for (const Vector3f& position : system.emitter->GetParticlePositions())
            left.push_back(position.x);
        EXPECT_EQ(left, c.left);
        DestroyObject(system.gameObject);
    }
}

// The huge negative life is limited when emitted, but still lies close to the smallest integer.
// Were the subtraction to wrap round, the particle would come out with an enormous positive life
// and stay. Instead it goes and the second particle, with ten seconds to live, takes slot 0.
TEST_F(ParticleAnimatorTest, AParticleEmittedWithAnAbsurdNegativeLifeGoesWithoutOverflowing)
{
    ParticleSystem system = NewAnimated("Absurd");
    system.emitter->Emit(Vector3f::zero, Vector3f::zero, 1.0f, -1e30f, ColorRGBA32());
    system.emitter->Emit(Vector3f(1.0f, 0.0f, 0.0f), Vector3f::zero, 1.0f, 10.0f, ColorRGBA32());
    ASSERT_EQ(system.emitter->GetParticles()[0].energy, -kMaxEnergyTicks + 1);
    // A frame of a whole second spends 1024 ticks, more than lie between that life and the
    // smallest integer.
    Step(1.0f);
    ASSERT_EQ(system.emitter->GetParticleCount(), 1);
    EXPECT_EQ(system.emitter->GetParticlePositions()[0].x, 1.0f);
}

TEST_F(ParticleAnimatorTest, ASpentSystemDestroysItsGameObjectOnlyWhenArmedAndPlaying)
{
    // The destruction is a delayed call, so the test needs a manager to hold it until Update runs
    // below.
    ScopedManager<DelayedCallManager> calls(ManagerContext::kDelayedCallManager);
    struct Case
    {
        const char* what;
        int state;
        bool oneShot;
        float emission;
        bool switchOff;
        bool playing;
        bool destroyed;
    };
    // The state matters as much as the count of particles. An armed system that never had any is
    // kept while it still emits, so it is not destroyed before its first particle, but goes once
    // emission is off. One that has had particles goes as soon as it is empty, even with emission
    // still on.
    const Case cases[] = {
        {"off, burst spent", ParticleAnimator::kAutodestructOff, true, 20.0f, false, true, false},
        {"armed, burst spent", ParticleAnimator::kAutodestructArmed, true, 20.0f, false, true, true},
        {"armed, burst spent, world stopped", ParticleAnimator::kAutodestructArmed, true, 20.0f, false, false, false},
        {"armed, never emitted a particle, still emitting", ParticleAnimator::kAutodestructArmed, false, 0.0f, false, true, false},
        {"armed, never emitted a particle, emission switched off", ParticleAnimator::kAutodestructArmed, false, 0.0f, true, true, true},
        {"had particles, still emitting nothing", ParticleAnimator::kAutodestructHadParticles, false, 0.0f, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewSystem(c.what, kWithAnimator);
        system.emitter->SetOneShot(c.oneShot);
        system.emitter->SetMinEmission(c.emission);
        system.emitter->SetMaxEmission(c.emission);
        // A life of 0.1 seconds is about 102 ticks, or some six frames, so the twelve frames run
        // below are enough for a burst to be born and die.
        system.emitter->SetMinEnergy(0.1f);
        system.emitter->SetMaxEnergy(0.1f);
        system.animator->SetAutodestructState(c.state);
        // Kept because the object may be gone after the update, when the pointer held in system
        // could no longer be used.
        const int id = system.gameObject->GetInstanceID();
        gIsWorldPlaying = c.playing;
        Steps(2);
        if (c.switchOff)
            system.emitter->SetEmit(false);
        Steps(10);
        // Runs the queued destruction. Without this call the object would still be found by its id
        // in every case.
        calls->Update(kRunDynamicFrameRate);
        // A global, so it is put back before the next case or test runs.
        gIsWorldPlaying = true;
        EXPECT_EQ(Object::IDToPointer(id) == nullptr, c.destroyed);
        // Looked up afresh by id, so a survivor is cleaned up and a destroyed object's old pointer
        // is never touched.
        DestroyObject(Object::IDToPointer(id));
    }
}

// Ageing belongs to the animator and emission to the emitter. With nothing to remove particles,
// the reserved storage is the limit: 600 frames at 50 a second would otherwise bring about 500.
TEST_F(ParticleAnimatorTest, WithoutAnAnimatorNothingAgesAndEmissionStopsAtTheStorageItReserved)
{
    ParticleSystem system = NewSystem("Unanimated", kEmitterOnly);
    system.emitter->SetMinEnergy(1.0f);
    system.emitter->SetMaxEnergy(1.0f);
    Step();
    Step();
    const int32_t firstLife = system.emitter->GetParticles()[0].energy;
    Steps(600);
    EXPECT_EQ(system.emitter->GetParticles()[0].energy, firstLife);
    // 50 a second for lives of a second: room for 51, and no more come.
    EXPECT_EQ(system.emitter->GetParticleCount(), 51);
}
