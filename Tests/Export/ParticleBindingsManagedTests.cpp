// Scripts driving particle emitters, animators and renderers, lines and trails through their
// calls: plain settings act on the next emission, particles cross as 48-byte records, a burst
// from a moving emitter starts where the emitter is, colour keys and sheets refuse what does not
// fit, curves cross as copies, and every call raises on an object that is gone.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/ParticleBindings.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
// Fixture for tests that run a script method through Call or Text, then check the native
// component. Text hands back the script's own readings as one string with fields split by '|', so
// a test can compare what the script saw with what the native getters report. Objects come from
// the two New helpers, which record them for TearDown.
class ParticleBindings : public testing::Test, protected TestScriptCalls
{
protected:
    ParticleBindings() : TestScriptCalls("ParticleApi") {}

    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }
    void TearDown() override
    {
        // Each id is looked up again here, so an object already destroyed by a test is not reached
        // through a stale pointer.
        for (int id : m_Made)
            DestroyObject(dynamic_instanceID_cast<Object*>(id));
    }

    // A still particle system: an ellipsoid emitter of no size that emits only when told.
    Halvo::GameObject& NewSystem(const std::string& name)
    {
        // The closing nullptr ends the list of component names, so it has to stay last.
        Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", nullptr);
        AddComponent(gameObject, "ParticleRenderer", nullptr);
        m_Made.push_back(gameObject.GetInstanceID());
        EllipsoidParticleEmitter* emitter = gameObject.QueryComponent<EllipsoidParticleEmitter>();
        emitter->SetEllipsoid(Vector3f::zero);
        // Both bounds must be zero: the tests compare exact particle counts, and emission over
        // time would add to them.
        emitter->SetMinEmission(0.0f);
        emitter->SetMaxEmission(0.0f);
        return gameObject;
    }
    Halvo::GameObject& NewGameObject(const std::string& name, const char* component)
    {
        Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", component, nullptr);
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Instance ids of the game objects to destroy in TearDown. Components are not listed, only
    // their owners.
    std::vector<int> m_Made;
};
}

TEST_F(ParticleBindings, PlainSettingsActOnTheNextEmissionAndABurstStartsWhereTheEmitterIs)
{
    Halvo::GameObject& system = NewSystem("Settings");
    EllipsoidParticleEmitter& emitter = *system.QueryComponent<EllipsoidParticleEmitter>();
    MonoObject* twin = Twin(&emitter);
    // The script sets the values and reads them back. The first two fields are the size range,
    // 0.25 to 0.5, that the burst below is held to.
    EXPECT_EQ(Text("Settings", {twin}), "0.25|0.5|1|2|3|4|1|2|True|False");
    EXPECT_FALSE(emitter.IsEmitting());
    // With no random velocity each particle must have exactly (1, 2, 0), which lets the loop below
    // compare without a tolerance.
    EXPECT_EQ(emitter.GetRndVelocity(), Vector3f::zero);

    // The emitter moved since it last emitted: the burst is not spread along the way.
    system.QueryComponent<Transform>()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // Passed by address, unlike the twin, which goes in as the object itself.
    int count = 10;
    Call("Emit", {twin, &count});
    // An assert rather than an expect, because the loop below indexes ten particles.
    ASSERT_EQ(emitter.GetParticleCount(), 10);
    for (size_t i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        const Particle& particle = emitter.GetParticles()[i];
        // Born at the emitter, already some of the frame along (1, 2, 0), sized as just set.
        const Vector3f offset = emitter.GetParticlePositions()[i] - Vector3f(5.0f, 0.0f, 0.0f);
        // Movement along (1, 2, 0) keeps y at twice x, whatever part of the frame has passed. A
        // particle born halfway between the origin and the emitter would have an x offset near
        // -2.5 and a y offset near 0, and would fail.
        EXPECT_NEAR(offset.x * 2.0f, offset.y, 1e-5f);
        EXPECT_EQ(particle.velocity, Vector3f(1.0f, 2.0f, 0.0f));
        EXPECT_TRUE(particle.size >= 0.25f && particle.size <= 0.5f) << particle.size;
    }
    // A negative count is no particle.
    count = -3;
    Call("Emit", {twin, &count});
    // Still the ten from the first burst: the refused count neither adds nor removes.
    EXPECT_EQ(emitter.GetParticleCount(), 10);
}

TEST_F(ParticleBindings, ParticlesCrossAsScriptRecordsAndNullRemovesThemAll)
{
    Halvo::GameObject& system = NewSystem("Records");
    EllipsoidParticleEmitter& emitter = *system.QueryComponent<EllipsoidParticleEmitter>();
    MonoObject* twin = Twin(&emitter);
    EXPECT_EQ(Text("Particles", {twin}), "0|0");

    Call("EmitOne", {twin});
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    // Colours are stored as bytes, so the green of 128 comes back to the script as 128/255 =
    // 0.5019608, not as an even half.
    EXPECT_EQ(emitter.GetParticles()[0].color, ColorRGBA32(255, 128, 0, 255));
    // Two seconds and the one extra tick, read back as seconds.
    EXPECT_EQ(Text("Particles", {twin}), "1|1|1,2,3|1|0.5|2.000977|1,0.5019608");

    Call("MoveFirst", {twin});
    // Still one particle, so writing the records back replaces the old set instead of adding to
    // it.
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    EXPECT_EQ(emitter.GetParticlePositions()[0], Vector3f(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(emitter.GetParticles()[0].size, 3.0f);

    Call("RemoveAll", {twin});
    EXPECT_EQ(emitter.GetParticleCount(), 0);
    // A new particle is needed first, or Clear would be checked on an emitter that is already
    // empty.
    Call("EmitOne", {twin});
    Call("Clear", {twin});
    EXPECT_EQ(emitter.GetParticleCount(), 0);
}

TEST_F(ParticleBindings, AnAnimatorTakesExactlyFiveColourKeysAndReArmsItsAutodestruct)
{
    Halvo::GameObject& system = NewSystem("Animated");
    ParticleAnimator& animator = *system.QueryComponent<ParticleAnimator>();
    MonoObject* twin = Twin(&animator);
    // Snapshot of the keys before any refused call, compared after each case.
    ColorRGBAf before[5];
    animator.GetColorAnimation(before);
    struct Case
    {
        // Handed to the script as the array length; -1 is the case that must end in a null
        // reference instead of the count message.
        int length;
        std::string outcome;
    };
    const Case cases[] = {
        {4, "HalvoEngine.HalvoException:  Array needs to contain exactly 5 Colors for colorAnimation."},
        {6, "HalvoEngine.HalvoException:  Array needs to contain exactly 5 Colors for colorAnimation."},
        {-1, "System.NullReferenceException: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::string text = Text("ColorAnimation", {twin, const_cast<int*>(&c.length)});
        // Only the first field, the exception text, is compared. Without a '|' find gives npos and
        // substr keeps the whole string.
        EXPECT_EQ(text.substr(0, text.find('|')), c.outcome);
        ColorRGBAf after[5];
        animator.GetColorAnimation(after);
        EXPECT_EQ(std::memcmp(before, after, sizeof(before)), 0) << "the keys are kept";
    }
    int five = 5;
    // The empty first field means nothing was raised. The key component 0.2509804 is 64/255, the
    // nearest byte to a quarter.
    EXPECT_EQ(Text("ColorAnimation", {twin, &five}), "|5|0.2509804,1");

    // Moved past the armed state natively, so that finding it armed afterwards can only be the
    // work of the script call.
    animator.SetAutodestructState(ParticleAnimator::kAutodestructHadParticles);
    EXPECT_EQ(Text("Animator", {twin}), "False|-9|1|1|1|0.5|0.25|True");
    EXPECT_EQ(animator.GetAutodestructState(), ParticleAnimator::kAutodestructArmed);
    EXPECT_EQ(animator.GetDamping(), 0.5f);
}

TEST_F(ParticleBindings, ARendererHandsOutCurveCopiesAndKeepsItsSheetUntilItIsLoadedAgain)
{
    Halvo::GameObject& system = NewSystem("Drawn");
    ParticleRenderer& renderer = *system.QueryComponent<ParticleRenderer>();
    MonoObject* twin = Twin(&renderer);
    EXPECT_EQ(Text("WidthCurve", {twin}), "0|1|0");
    // Read from the renderer itself, since the string above shows only what the script holds. One
    // key of value 9 is what must remain natively.
    EXPECT_EQ(renderer.GetWidthCurve().GetKeyCount(), 1);
    EXPECT_EQ(renderer.GetWidthCurve().GetKey(0).value, 9.0f);

    // A tile count alone leaves the frame table; a table given replaces it; null raises.
    EXPECT_EQ(Text("Renderer", {twin}), "3|4|0.5|0.25|0.75|2|4|1|0,0|3|System.NullReferenceException: ");
    // Checked after the null was refused: the failed assignment leaves the three frames in place.
    EXPECT_EQ(renderer.GetNumUVFrames(), 3);
    EXPECT_EQ(renderer.GetRenderMode(), int(ParticleRenderer::kStretched));
}

TEST_F(ParticleBindings, LinesAndTrailsTakeTheirSettings)
{
    LineRenderer& line = *NewGameObject("Line", "LineRenderer").QueryComponent<LineRenderer>();
    {
        // The braces limit the capture to this one call. An index out of range is logged once and
        // does not raise, so the script runs on.
        LogCapture log;
        Call("Line", {Twin(&line)});
        EXPECT_EQ(log.CountContaining("LineRenderer.SetPosition index out of bounds!"), 1);
    }
    // The refused index did not grow the line either. The assert also guards the indexing below.
    ASSERT_EQ(line.GetPositions().size(), 3u);
    EXPECT_EQ(line.GetPositions()[1], Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(line.GetPositions()[2], Vector3f::zero);
    EXPECT_EQ(line.GetParameters().startWidth, 0.5f);
    EXPECT_EQ(line.GetParameters().endWidth, 2.0f);
    EXPECT_EQ(line.GetParameters().m_StartColor, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(line.GetParameters().m_EndColor, ColorRGBA32(0, 0, 255, 128));
    EXPECT_FALSE(line.GetUseWorldSpace());

    TrailRenderer& trail = *NewGameObject("Trail", "TrailRenderer").QueryComponent<TrailRenderer>();
    // Set natively so that the last field of the string, True, has something to read back.
    trail.SetAutodestruct(true);
    EXPECT_EQ(Text("Trail", {Twin(&trail)}), "2|0.5|0.25|True");
    EXPECT_EQ(trail.GetAutodestructState(), TrailRenderer::kAutodestructArmed);
}

TEST_F(ParticleBindings, EveryCallOfTheFiveClassesIsBuiltAndRaisesOnAnObjectThatIsGone)
{
    std::map<std::string, std::vector<std::string>> members;
    // If the catalogue cannot be opened the loop reads nothing, and the assert on the number of
    // classes fails instead of the test passing on an empty list.
    std::ifstream catalogue(SourceTreePath("Runtime/Export/InternalCalls.tsv"));
    std::string line;
    while (std::getline(catalogue, line))
    {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        // Field 6 is the group and field 7 the built mark, so a row needs eight fields. getline
        // yields no field after a trailing tab, so a row with an empty last column is skipped here
        // and shows up in the counts.
        if (fields.size() < 8 || fields[6] != "particles")
            continue;
        EXPECT_NE(fields[7], "-") << fields[1] << " is not built";
        const size_t colons = fields[1].find("::");
        // In a name such as HalvoEngine.LineRenderer::SetPosition the prefix is 12 long and the
        // colons sit at 24, giving the class LineRenderer and the member SetPosition. Rows with
        // the same name are kept apart, so each counts.
        members[fields[1].substr(std::strlen("HalvoEngine."), colons - std::strlen("HalvoEngine."))].push_back(fields[1].substr(colons + 2));
    }
    // Rows expected per class. A call added to or dropped from the catalogue must be matched here
    // and in the total of 86 at the end.
    const std::map<std::string, size_t> counts = {
        {"ParticleEmitter", 30}, {"ParticleAnimator", 18}, {"ParticleRenderer", 24}, {"LineRenderer", 6}, {"TrailRenderer", 8}};
    ASSERT_EQ(members.size(), counts.size());
    for (const auto& c : counts)
        EXPECT_EQ(members[c.first].size(), c.second) << c.first;

    Halvo::GameObject& system = NewSystem("Gone system");
    std::map<std::string, Object*> gone = {
        {"ParticleEmitter", system.QueryComponent<EllipsoidParticleEmitter>()},
        {"ParticleAnimator", system.QueryComponent<ParticleAnimator>()},
        {"ParticleRenderer", system.QueryComponent<ParticleRenderer>()},
        {"LineRenderer", NewGameObject("Gone line", "LineRenderer").QueryComponent<LineRenderer>()},
        {"TrailRenderer", NewGameObject("Gone trail", "TrailRenderer").QueryComponent<TrailRenderer>()},
    };
    std::map<std::string, MonoObject*> twins;
    for (const auto& g : gone)
    {
        // The twin has to be fetched while the native object still exists; it is what the calls
        // are made on afterwards.
        twins[g.first] = Twin(g.second);
        Halvo::Component* component = static_cast<Halvo::Component*>(g.second);
        // Detached before it is destroyed, so the game object, which lives until TearDown, keeps
        // no pointer to a dead component. From here on the pointers in gone must not be followed.
        component->GetGameObject().RemoveComponent(component);
        DestroyObject(g.second);
    }
    // A second script class supplies CallOnGone, which picks the call by class and member name. It
    // returns the bare exception type, without the colon and message seen in the other tests.
    TestScriptCalls wheelApi("WheelApi");
    size_t raised = 0;
    for (const auto& c : members)
    {
        for (const std::string& member : c.second)
        {
            SCOPED_TRACE(c.first + "::" + member);
            EXPECT_EQ(wheelApi.Text("CallOnGone", {twins[c.first], ManagedString(c.first), ManagedString(member)}), "System.NullReferenceException");
            ++raised;
        }
    }
    // Counts the calls tried, not those that raised, as a failed expect does not stop the loop: 30
    // + 18 + 24 + 6 + 8 = 86.
    EXPECT_EQ(raised, 86u);
}
