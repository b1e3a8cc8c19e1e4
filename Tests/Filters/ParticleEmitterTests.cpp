// The emitter base: timed and one-shot emission through the carry and the generator, the limit
// of 16,250 particles, lives in ticks, particles written and read by scripts, activation, the
// emission switch, world and local space, and runs that repeat exactly.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

using namespace ParticleTest;

// Each test gets a fresh fixture, whose ParticleFrames base builds systems and advances them a
// frame at a time through Step and Steps. Tests of timed emission use NewSystem. Those that place
// particles themselves start from NewQuietSystem, so that the counts they check hold nothing else.
class ParticleEmitterTest : public testing::Test, protected ParticleFrames
{
protected:
    // A system that emits nothing by itself: particles come from the test.
    ParticleSystem NewQuietSystem(const std::string& name, int companions = kEmitterOnly)
    {
        ParticleSystem system = NewSystem(name, companions);
        // Zero rates silence timed emission only: Emit and WriteParticles still add particles, and
        // the emitter still runs every frame and draws from its generator.
        system.emitter->SetMinEmission(0.0f);
        system.emitter->SetMaxEmission(0.0f);
        return system;
    }
};

TEST_F(ParticleEmitterTest, FiftyASecondAtSixtyFramesASecondComeNoneOrOneAFrameThroughTheCarry)
{
    EllipsoidParticleEmitter& emitter = *NewSystem("Fifty", kEmitterOnly).emitter;
    // Without an animator nothing ages, so every particle emitted stays; lives of 100 s leave
    // room for 5,001 of them.
    emitter.SetMaxEnergy(100.0f);
    // Collects the distinct numbers of particles added in one frame. At 50 a second a frame is
    // owed 50/60, about 0.83, so only 0 and 1 may turn up.
    std::set<int> perFrame;
    int before = 0;
    for (int frame = 1; frame <= 600; ++frame)
    {
        Step();
        const int now = emitter.GetParticleCount();
        perFrame.insert(now - before);
        before = now;
        // The count may trail the ideal total by less than one particle, the fraction still held
        // in the carry. After frame 3 the ideal is 2.5, so 2 particles are out and about 0.5 is
        // carried.
        ASSERT_LE(std::fabs(float(now) - float(frame) * 50.0f / 60.0f), 1.0f) << "frame " << frame;
        ASSERT_GE(emitter.GetEmissionCarry(), 0.0f);
        ASSERT_LT(emitter.GetEmissionCarry(), 1.0f);
    }
    EXPECT_EQ(perFrame, std::set<int>({0, 1}));
    // Ten seconds at 50 a second make 500. Summing a rounded fraction 600 times may leave the
    // carry just under one at the end, so 499 passes too.
    EXPECT_GE(emitter.GetParticleCount(), 499);
    EXPECT_LE(emitter.GetParticleCount(), 500);
}

TEST_F(ParticleEmitterTest, AOneShotSystemFiresItsRoundedBurstAgainOnlyWhenAllHaveDied)
{
    ParticleSystem system = NewSystem("Bursts", kWithAnimator);
    EllipsoidParticleEmitter& emitter = *system.emitter;
    emitter.SetOneShot(true);
    emitter.SetMinEmission(10.0f);
    emitter.SetMaxEmission(20.0f);
    emitter.SetMinEnergy(0.5f);
    emitter.SetMaxEnergy(0.5f);
    // Each burst takes one draw of the emitter unit's generator; frames with particles alive take none.
    Rand draws(1);
    // Repeats the emitter's own arithmetic on a generator with the same seed. The maximum comes
    // first in the interpolation, and swapping the two ends would predict other burst sizes. Both
    // draws are taken up front, in the order the bursts will use them.
    const int firstBurst = int(RoundHalfAwayFromZero(ParticleLerp(20.0f, 10.0f, draws.GetFloat())));
    const int secondBurst = int(RoundHalfAwayFromZero(ParticleLerp(20.0f, 10.0f, draws.GetFloat())));

    Step();
    EXPECT_EQ(emitter.GetParticleCount(), firstBurst);
    int frames = 1;
    // The limit of 100 frames ends the loop even if the particles never die. Until then the count
    // must stay at the full burst, since all share one life of 0.5 s and die together.
    while (emitter.GetParticleCount() > 0 && frames < 100)
    {
        EXPECT_EQ(emitter.GetParticleCount(), firstBurst) << "frame " << frames;
        Step();
        ++frames;
    }
    // Born with 0.5 s and the frame they were born in: they die in the 32nd frame.
    EXPECT_EQ(frames, 32);
    // The frame in which the last particles died ended empty, without a new burst; the next one
    // fires. Its size matches the second draw only if the 31 frames in between took nothing from
    // the generator.
    Step();
    EXPECT_EQ(emitter.GetParticleCount(), secondBurst);
}

TEST_F(ParticleEmitterTest, AOneShotSystemThatWillDestroyItselfNeverFiresAgain)
{
    // The animator's self-destruction goes through the delayed calls, so the manager has to exist
    // before the first frame and outlive the last Update.
    ScopedManager<DelayedCallManager> calls(ManagerContext::kDelayedCallManager);
    ParticleSystem system = NewSystem("Once", kWithAnimator);
    system.emitter->SetOneShot(true);
    system.emitter->SetMinEnergy(0.1f);
    system.emitter->SetMaxEnergy(0.1f);
    system.animator->SetAutodestructState(ParticleAnimator::kAutodestructArmed);
    // The object is looked up by its ID at the end, because the pointers in system dangle once it
    // has been destroyed.
    const int id = system.gameObject->GetInstanceID();

    Step();
    // One-shot emission takes the rate as a number of particles, so the default 50 a second
    // becomes a burst of 50 in one frame.
    ASSERT_EQ(system.emitter->GetParticleCount(), 50);
    Steps(7);
    ASSERT_EQ(system.emitter->GetParticleCount(), 0);
    // Until the delayed destruction runs, frames go by without a second burst.
    Steps(3);
    EXPECT_EQ(system.emitter->GetParticleCount(), 0);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(ParticleEmitterTest, NoEmitterEverHoldsMoreThan16250Particles)
{
    EllipsoidParticleEmitter& emitter = *NewQuietSystem("Full").emitter;
    // A request that is too large is cut down to the room left, not refused. The calls after it
    // find no room and must leave the count alone, both for the counted form of Emit and for the
    // one that places a single particle.
    emitter.Emit(20000u);
    EXPECT_EQ(emitter.GetParticleCount(), 16250);
    emitter.Emit(1u);
    EXPECT_EQ(emitter.GetParticleCount(), 16250);
    emitter.Emit(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(emitter.GetParticleCount(), 16250);
    // Timed emission stops there too, however much is asked for.
    emitter.ClearParticles();
    // At this rate a single frame is owed over 1e28 particles, far more than an int can hold. The
    // second frame checks that whatever the first left in the carry does no harm either.
    emitter.SetMinEmission(1e30f);
    emitter.SetMaxEmission(1e30f);
    emitter.SetMaxEnergy(1e30f);
    Steps(2);
    EXPECT_EQ(emitter.GetParticleCount(), 16250);
}

TEST_F(ParticleEmitterTest, LivesAreTicksOfA1024thSecondThatSaturate)
{
    // A life becomes ticks by multiplying by 1024 and dropping the fraction: 0.5004 s gives 512.4,
    // so 512 when written and 513 when emitted. From 1048575 s on, the written life stays at
    // 2147483646, one below the largest int32_t, so that the extra tick of an emitted one still
    // fits.
    struct Case
    {
        float seconds;
        // Emitted adds one tick; written does not.
        int32_t emitted;
        int32_t written;
    };
    const Case cases[] = {
        {1.0f, 1025, 1024},
        {kTimeEpsilon, 2, 1},
        {0.5004f, 513, 512},
        {1048574.0f, 1073739777, 1073739776},
        {1048575.0f, 2147483647, 2147483646},
        {2000000.0f, 2147483647, 2147483646},
        {std::numeric_limits<float>::max(), 2147483647, 2147483646},
    };
    EllipsoidParticleEmitter& emitter = *NewQuietSystem("Lives").emitter;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        emitter.ClearParticles();
        emitter.Emit(Vector3f::zero, Vector3f::zero, 1.0f, c.seconds, ColorRGBA32());
        ASSERT_EQ(emitter.GetParticleCount(), 1);
        EXPECT_EQ(emitter.GetParticles()[0].energy, c.emitted);
        const SimpleParticle written = MakeParticle(Vector3f::zero, c.seconds);
        emitter.WriteParticles(&written, 1);
        ASSERT_EQ(emitter.GetParticleCount(), 1);
        EXPECT_EQ(emitter.GetParticles()[0].energy, c.written);
        // Read back within one tick below what was written, or at the saturated life.
        const float read = ReadAll(emitter)[0].energy;
        // Compared exactly, since reading back is the same conversion to float and scaling by
        // 1/1024. 1024 ticks give exactly 1.0 s.
        EXPECT_EQ(read, float(c.written) * kTimeEpsilon);
        // The bounds hold only below saturation. A saturated life reads back as 2097152 s, which
        // is more than the 1048575 s that was written.
        if (c.seconds < kMaxEnergySeconds)
        {
            EXPECT_LE(read, c.seconds);
            // The subtraction needs double: floats near 1048574 are 1/16 apart, so taking 1/1024
            // off in float would round back to the same number and the comparison would fail.
            EXPECT_GT(double(read), double(c.seconds) - double(kTimeEpsilon));
        }
    }
    // A negative life is a tick short of dead when emitted.
    emitter.ClearParticles();
    emitter.Emit(Vector3f::zero, Vector3f::zero, 1.0f, -1.0f, ColorRGBA32());
    // -1 s is -1024 ticks, and the added tick makes it -1023. Emit stores such a particle all the
    // same, whereas WriteParticles drops dead ones.
    EXPECT_EQ(emitter.GetParticles()[0].energy, -1023);
}

TEST_F(ParticleEmitterTest, WrittenParticlesKeepTheLivingInOrderAndTheBoxHoldsEveryPosition)
{
    EllipsoidParticleEmitter& emitter = *NewQuietSystem("Written").emitter;
    // The middle particle has no life left, so the third has to move up into its place without
    // changing the order. It also lies furthest out along -x, which makes its share in the box
    // visible.
    const SimpleParticle written[] = {
        MakeParticle(Vector3f(1.0f, 0.0f, 0.0f), 1.0f, 0.5f, Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(1.0f, 0.5f, 0.0f, 0.25f)),
        MakeParticle(Vector3f(-5.0f, 0.0f, 0.0f), 0.0f),
        MakeParticle(Vector3f(0.0f, 3.0f, 0.0f), 2.0f),
    };
    emitter.WriteParticles(written, 3);
    ASSERT_EQ(emitter.GetParticleCount(), 2);
    const std::vector<SimpleParticle> read = ReadAll(emitter);
    EXPECT_EQ(read[0].position, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(read[0].velocity, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(read[0].size, 0.5f);
    EXPECT_EQ(read[0].energy, 1.0f);
    // Colours are rounded to bytes, not cut off: 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 =
    // 63.75 becomes 64.
    EXPECT_EQ(emitter.GetParticles()[0].color, ColorRGBA32(255, 128, 0, 64));
    EXPECT_EQ(read[1].position, Vector3f(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(read[1].energy, 2.0f);
    // The dead particle's position still counts toward the box.
    EXPECT_EQ(emitter.GetPrivateInfo().aabb.GetMin(), Vector3f(-5.0f, 0.0f, 0.0f));
    EXPECT_EQ(emitter.GetPrivateInfo().aabb.GetMax(), Vector3f(1.0f, 3.0f, 0.0f));
}

TEST_F(ParticleEmitterTest, AWrittenParticleWithAValueThatIsNotANumberIsDroppedLikeADeadOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each case spoils one field of the middle particle. positionCounts tells whether its position
    // still widens the box. That is false only when the position itself is spoilt, because a NaN
    // there would make the box useless.
    struct Case
    {
        const char* what;
        void (*spoil)(SimpleParticle&, float);
        float value;
        bool positionCounts;
    };
    const Case cases[] = {
        {"position", [](SimpleParticle& p, float v) { p.position.x = v; }, nan, false},
        {"velocity", [](SimpleParticle& p, float v) { p.velocity.y = v; }, inf, true},
        {"size", [](SimpleParticle& p, float v) { p.size = v; }, nan, true},
        {"energy", [](SimpleParticle& p, float v) { p.energy = v; }, inf, true},
        {"colour", [](SimpleParticle& p, float v) { p.color.a = v; }, nan, true},
    };
    EllipsoidParticleEmitter& emitter = *NewQuietSystem("Spoilt").emitter;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The spoilt particle sits between two good ones and is the only one at negative x. So the
        // order of the survivors and the box's minimum, -4 or 0, show separately what was done
        // with it.
        SimpleParticle written[] = {MakeParticle(Vector3f(0.0f, 0.0f, 0.0f), 1.0f), MakeParticle(Vector3f(-4.0f, 0.0f, 0.0f), 1.0f),
            MakeParticle(Vector3f(0.0f, 2.0f, 0.0f), 1.0f)};
        c.spoil(written[1], c.value);
        emitter.WriteParticles(written, 3);
        const std::vector<SimpleParticle> read = ReadAll(emitter);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].position, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(read[1].position, Vector3f(0.0f, 2.0f, 0.0f));
        EXPECT_EQ(emitter.GetPrivateInfo().aabb.GetMin().x, c.positionCounts ? -4.0f : 0.0f);
    }
}

TEST_F(ParticleEmitterTest, WritingMoreThan16250KeepsTheFirstAndSaysSo)
{
    EllipsoidParticleEmitter& emitter = *NewQuietSystem("Crowded").emitter;
    std::vector<SimpleParticle> written;
    for (int i = 0; i < 16300; ++i)
        written.push_back(MakeParticle(Vector3f(float(i), 0.0f, 0.0f), 1.0f));
    // Capturing starts after the particles are built and covers the write alone, which must log
    // one message, not one for each of the 50 particles left out.
    LogCapture log;
    emitter.WriteParticles(written.data(), int(written.size()));
    EXPECT_EQ(log.CountContaining("You are assigning more than 16250 particles"), 1);
    ASSERT_EQ(emitter.GetParticleCount(), 16250);
    // Each x equals the particle's index, so 16249 at the back means the first 16250 were kept and
    // the tail was cut.
    EXPECT_EQ(emitter.GetParticlePositions().back().x, 16249.0f);
    // A negative count writes none.
    emitter.WriteParticles(written.data(), -3);
    EXPECT_EQ(emitter.GetParticleCount(), 0);
}

TEST_F(ParticleEmitterTest, ReadingOutsideTheParticlesCopiesNothingAndSaysSo)
{
    EllipsoidParticleEmitter& emitter = *NewQuietSystem("Reader").emitter;
    const SimpleParticle written[] = {MakeParticle(Vector3f(1.0f, 0.0f, 0.0f), 1.0f), MakeParticle(Vector3f(2.0f, 0.0f, 0.0f), 1.0f),
        MakeParticle(Vector3f(3.0f, 0.0f, 0.0f), 1.0f)};
    emitter.WriteParticles(written, 3);
    struct Case
    {
        int first;
        int count;
        bool refused;
    };
    // With three particles held, a range is refused whole, never shortened to fit. 2147483647 + 2
    // overflows an int, so a plain test of first + count against the size could let it through. An
    // empty range starting right at the end, {3, 0}, is still allowed.
    const Case cases[] = {{-1, 1, true}, {0, 4, true}, {3, 1, true}, {2, 2, true}, {2147483647, 2, true}, {2, 1, false}, {0, 3, false}, {3, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.count);
        // No written particle holds -7 anywhere, so any copied field shows up against the
        // untouched array.
        const SimpleParticle sentinel = MakeParticle(Vector3f(-7.0f, -7.0f, -7.0f), -7.0f, -7.0f);
        SimpleParticle out[4] = {sentinel, sentinel, sentinel, sentinel};
        const SimpleParticle untouched[4] = {sentinel, sentinel, sentinel, sentinel};
        LogCapture log;
        emitter.ReadParticles(out, c.first, c.count);
        EXPECT_EQ(log.CountContaining("Reading out of bounds particles"), c.refused ? 1 : 0);
        if (c.refused || c.count == 0)
        {
            EXPECT_EQ(std::memcmp(out, untouched, sizeof(out)), 0) << "nothing copied";
        }
        else
        {
            // The particles were written with x = 1, 2, 3, so index 2 must read 3.
            EXPECT_EQ(out[0].position.x, float(c.first + 1));
        }
    }
}

TEST_F(ParticleEmitterTest, AnInactiveSystemFreezesAndActivationForgetsWhereTheEmitterWas)
{
    struct Case
    {
        const char* what;
        bool deactivate;
        float expectedSpeed;
    };
    // Moved 100 units within one frame with all of its velocity given on: 6000 units a second,
    // unless activation forgot the old position.
    const Case cases[] = {{"teleported while inactive", true, 0.0f}, {"teleported while active", false, 6000.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewSystem(c.what, kEmitterOnly);
        EllipsoidParticleEmitter& emitter = *system.emitter;
        // An ellipsoid of no size adds no outward velocity, leaving the emitter's own motion as
        // what the speed check measures.
        emitter.SetEllipsoid(Vector3f::zero);
        emitter.SetEmitterVelocityScale(1.0f);
        Steps(6);
        // Six frames at 50/60 each add up to 5 particles.
        ASSERT_EQ(emitter.GetParticleCount(), 5);
        if (c.deactivate)
        {
            system.gameObject->Deactivate(Halvo::kNormalDeactivate);
            const std::vector<SimpleParticle> frozen = ReadAll(emitter);
            // Active, these 30 frames would have emitted 25 more. The byte comparison also rules
            // out any change to the five that exist.
            Steps(30);
            ASSERT_EQ(emitter.GetParticleCount(), 5);
            EXPECT_EQ(std::memcmp(ReadAll(emitter).data(), frozen.data(), frozen.size() * sizeof(SimpleParticle)), 0);
        }
        system.gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(100.0f, 0.0f, 0.0f));
        if (c.deactivate)
        {
            // Activation sets the current and the previous position alike, so the next velocity is
            // worked out from a move of zero. With only one of them set, the 100 units would count
            // as motion within a frame.
            system.gameObject->Activate();
            EXPECT_EQ(emitter.GetEmitterPos(), Vector3f(100.0f, 0.0f, 0.0f));
            EXPECT_EQ(emitter.GetPrevEmitterPos(), Vector3f(100.0f, 0.0f, 0.0f));
        }
        emitter.ClearParticles();
        // Emit picks up the transform's new position itself, with no Step between the move and the
        // emission. The list was cleared first so that index 0 is the new particle.
        emitter.Emit(1u);
        ASSERT_EQ(emitter.GetParticleCount(), 1);
        EXPECT_NEAR(Magnitude(emitter.GetParticles()[0].velocity), c.expectedSpeed, 1.0f);
    }
}

TEST_F(ParticleEmitterTest, SwitchingEmissionOnForgetsAMoveMadeWhileItWasOff)
{
    ParticleSystem system = NewSystem("Switched", kEmitterOnly);
    EllipsoidParticleEmitter& emitter = *system.emitter;
    emitter.SetEllipsoid(Vector3f::zero);
    emitter.SetEmitterVelocityScale(1.0f);
    Steps(3);
    emitter.SetEmit(false);
    // Off, the emitter is left alone: no emission, and it does not follow its transform.
    const int count = emitter.GetParticleCount();
    system.gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 50.0f, 0.0f));
    Steps(3);
    EXPECT_EQ(emitter.GetParticleCount(), count);
    EXPECT_EQ(emitter.GetEmitterPos(), Vector3f::zero);
    emitter.SetEmit(true);
    // SetEmit(true) has to take the transform's position at once. Otherwise the 50 units moved
    // while off would give the next particles 50 * 60 = 3000 units a second.
    EXPECT_EQ(emitter.GetPrevEmitterPos(), Vector3f(0.0f, 50.0f, 0.0f));
    emitter.ClearParticles();
    // Two frames are owed 1.67 particles, so at least one comes out whatever the carry held.
    Steps(2);
    ASSERT_GE(emitter.GetParticleCount(), 1);
    EXPECT_EQ(emitter.GetParticles()[0].velocity, Vector3f::zero);
}

TEST_F(ParticleEmitterTest, StartVelocitiesTurnWithTheEmitterInWorldSpaceAndStayInItsAxesInLocalSpace)
{
    ParticleSystem system = NewQuietSystem("Velocities");
    EllipsoidParticleEmitter& emitter = *system.emitter;
    Transform& transform = *system.gameObject->QueryComponent<Transform>();
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2.0f));
    emitter.SetEllipsoid(Vector3f::zero);
    emitter.SetLocalVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    emitter.SetWorldVelocity(Vector3f(0.0f, 2.0f, 4.0f));
    emitter.SetEmitterVelocityScale(0.5f);
    // The very first emission starts from where the emitter is; this one is out of the way.
    emitter.Emit(1u);
    emitter.ClearParticles();
    Step();
    // World space: the emitter's x axis is the world's -z; moving 0.1 a frame at half its
    // velocity adds 3 along x.
    transform.SetPosition(Vector3f(0.1f, 0.0f, 0.0f));
    // With zero rates TimedEmit adds no particle. It takes in the new position and the frame's
    // length, and the Emit that follows gets its velocity from them: 0.1 / (1/60) * 0.5 = 3.
    emitter.TimedEmit(kFrame);
    emitter.Emit(1u);
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    const Vector3f world = emitter.GetParticles()[0].velocity;
    EXPECT_NEAR(world.x, 3.0f, 1e-3f);
    EXPECT_NEAR(world.y, 2.0f, 1e-5f);
    // The world velocity gives 4 along z and the turned local velocity gives -1, so 3 remains.
    EXPECT_NEAR(world.z, 3.0f, 1e-5f);

    // Local space: both emitter positions stay zero, so the emitter's own motion gives nothing;
    // the world velocity comes into the emitter's axes (world +z is the emitter's -x).
    emitter.ClearParticles();
    emitter.SetUseWorldSpace(false);
    // If this move of 4.9 units counted, it would add 147 units a second to the particle.
    transform.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    emitter.TimedEmit(kFrame);
    emitter.Emit(1u);
    EXPECT_EQ(emitter.GetEmitterPos(), Vector3f::zero);
    EXPECT_EQ(emitter.GetPrevEmitterPos(), Vector3f::zero);
    const Vector3f local = emitter.GetParticles()[0].velocity;
    EXPECT_NEAR(local.x, 1.0f - 4.0f, 1e-5f);
    EXPECT_NEAR(local.y, 2.0f, 1e-5f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);
}

TEST_F(ParticleEmitterTest, TheGeneratorsSeededWithOneRepeatARunExactly)
{
    auto run = [this](const char* name) {
        // The generators are shared by all systems and keep their state between runs, so each run
        // has to start by seeding them again.
        ReseedParticleGenerators();
        ParticleSystem system = NewSystem(name, kWithAnimator);
        // Random ranges in emission, size, life, velocity and force make the units draw numbers,
        // so a draw added, dropped or reordered between the runs shows up in the bytes.
        system.emitter->SetRndVelocity(Vector3f(1.0f, 2.0f, 3.0f));
        system.emitter->SetMinEmission(30.0f);
        system.emitter->SetMinSize(0.2f);
        system.emitter->SetMinEnergy(1.0f);
        system.animator->SetRndForce(Vector3f(4.0f, 0.0f, 1.0f));
        // 40 frames last 0.67 s and the shortest life is 1 s, so no particle dies before it is
        // read.
        Steps(40);
        std::vector<SimpleParticle> particles = ReadAll(*system.emitter);
        // The first system has to be gone before the second run. Otherwise it would go on drawing
        // from the same generators and shift the second run's numbers.
        DestroyObject(system.gameObject);
        return particles;
    };
    const std::vector<SimpleParticle> first = run("First");
    const std::vector<SimpleParticle> second = run("Second");
    ASSERT_EQ(first.size(), second.size());
    // Without this, two empty runs would count as equal.
    ASSERT_GT(first.size(), 20u);
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(SimpleParticle)), 0);

    // Each unit draws from its own generator only: an emitter that emits nothing moves neither
    // the ellipsoid's nor the animator's.
    ReseedParticleGenerators();
    ParticleSystem quiet = NewQuietSystem("Quiet", kWithAnimator);
    Steps(5);
    // A generator's state right after seeding is the seed itself, 1. The emission rate is drawn
    // each frame even between zero and zero, which moves this generator on, while the other two
    // stay at 1.
    EXPECT_NE(ParticleEmitter::GetRandomGenerator().GetState(), 1u);
    EXPECT_EQ(EllipsoidParticleEmitter::GetRandomGenerator().GetState(), 1u);
    EXPECT_EQ(ParticleAnimator::GetRandomGenerator().GetState(), 1u);
    (void)quiet;
}

TEST_F(ParticleEmitterTest, AwakingFromLoadEmptiesAOneShotSystemAndFollowsItsGameObject)
{
    ParticleSystem system = NewQuietSystem("Loaded");
    EllipsoidParticleEmitter& emitter = *system.emitter;
    emitter.Emit(5u);
    emitter.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(emitter.GetParticleCount(), 5);
    emitter.SetOneShot(true);
    // The same call kept the five particles while the emitter was timed. For a one-shot emitter
    // they have to go, as it fires again only when empty.
    emitter.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(emitter.GetParticleCount(), 0);

    // An emitter awoken on an inactive game object is left out of the frame.
    emitter.SetOneShot(false);
    system.gameObject->Deactivate(Halvo::kNormalDeactivate);
    // Awaking reads whether the game object is active, so it must not put the emitter back among
    // those updated each frame.
    emitter.AwakeFromLoad(kDefaultAwakeFromLoad);
    emitter.SetMaxEmission(60.0f);
    emitter.SetMinEmission(60.0f);
    Steps(3);
    EXPECT_EQ(emitter.GetParticleCount(), 0);
    system.gameObject->Activate();
    Steps(3);
    // At 60 a second each frame emits exactly one. Three, not six, shows that the frames spent
    // inactive were not made up for.
    EXPECT_EQ(emitter.GetParticleCount(), 3);
}
