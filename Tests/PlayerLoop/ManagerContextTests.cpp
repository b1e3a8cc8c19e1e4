/*
 * Checks the table of global managers, in which each slot holds one manager that accessor
 * functions read back and that is cleared when the object in it is destroyed. The fixture empties
 * the shared table before and after a test, so accessors start out at null and no pointer made
 * here is left behind. A list of cases ties slot, class and accessor together, and one test walks
 * it by producing, storing, reading and destroying an object for each. The other tests cover the
 * class lookup in a table of their own, an object held by two slots, and slot numbers out of
 * range.
 */
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/MasterServerInterface.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class ManagerContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The classes have to be registered first, because InitializeClasses looks up their IDs
        // for the slots.
        EnsureEngineClassesRegistered();
        GetManagerContext().InitializeClasses();
        Clear();
    }
    void TearDown() override { Clear(); }

    // Empties the slots without destroying what they pointed to, so a test has to destroy the
    // objects it produced itself.
    static void Clear()
    {
        // The loop variable is a reference to the stored pointer; with a copy the table would keep
        // its old values.
        for (Object*& manager : GetManagerContext().m_Managers)
            manager = nullptr;
    }
};

struct AccessorCase
{
    int slot;
    int classID;
    // A plain function pointer is enough, because the lambdas in the table capture nothing. Each
    // converts its manager to the common base Object, so that one test can compare them all.
    Object* (*accessor)();
};

// A slot appears once for each accessor that reads it, so the script mapper and the Mono manager
// have two rows. The casts to Object need the complete classes, which is why the managers' headers
// are included above. A new accessor needs a row here to be covered.
const AccessorCase kAccessors[] = {
    {ManagerContext::kPlayerSettings, ClassID(PlayerSettings), [] { return static_cast<Object*>(GetPlayerSettings()); }},
    {ManagerContext::kInputManager, ClassID(InputManager), [] { return static_cast<Object*>(GetInputManager()); }},
    {ManagerContext::kAudioManager, ClassID(AudioManager), [] { return static_cast<Object*>(GetAudioManager()); }},
    {ManagerContext::kScriptMapper, ClassID(ScriptMapper), [] { return static_cast<Object*>(GetScriptMapper()); }},
    {ManagerContext::kScriptMapper, ClassID(ScriptMapper), [] { return static_cast<Object*>(GetScriptMapperPtr()); }},
    {ManagerContext::kMonoManager, ClassID(MonoManager), [] { return static_cast<Object*>(GetMonoManager()); }},
    {ManagerContext::kMonoManager, ClassID(MonoManager), [] { return static_cast<Object*>(GetMonoManagerPtr()); }},
    {ManagerContext::kRenderManager, ClassID(RenderManager), [] { return static_cast<Object*>(GetRenderManager()); }},
    {ManagerContext::kTimeManager, ClassID(TimeManager), [] { return static_cast<Object*>(GetTimeManager()); }},
    {ManagerContext::kAnimationManager, ClassID(AnimationManager), [] { return static_cast<Object*>(GetAnimationManager()); }},
    {ManagerContext::kDelayedCallManager, ClassID(DelayedCallManager), [] { return static_cast<Object*>(GetDelayedCallManager()); }},
    {ManagerContext::kPhysicsManager, ClassID(PhysicsManager), [] { return static_cast<Object*>(GetPhysicsManager()); }},
    {ManagerContext::kBuildSettings, ClassID(BuildSettings), [] { return static_cast<Object*>(GetBuildSettings()); }},
    {ManagerContext::kNotificationManager, ClassID(NotificationManager), [] { return static_cast<Object*>(GetNotificationManager()); }},
    {ManagerContext::kQualitySettings, ClassID(QualitySettings), [] { return static_cast<Object*>(GetQualitySettings()); }},
    {ManagerContext::kResourceManager, ClassID(ResourceManager), [] { return static_cast<Object*>(GetResourceManager()); }},
    {ManagerContext::kMasterServerInterface, ClassID(MasterServerInterface), [] { return static_cast<Object*>(GetMasterServerInterface()); }},
    {ManagerContext::kScene, ClassID(Scene), [] { return static_cast<Object*>(Halvo::GetScene()); }},
    {ManagerContext::kBehaviourManager, ClassID(BehaviourManager), [] { return static_cast<Object*>(GetBehaviourManager()); }},
    {ManagerContext::kFixedBehaviourManager, ClassID(FixedBehaviourManager), [] { return static_cast<Object*>(GetFixedBehaviourManager()); }},
    {ManagerContext::kLateBehaviourManager, ClassID(LateBehaviourManager), [] { return static_cast<Object*>(GetLateBehaviourManager()); }},
    {ManagerContext::kUpdateManager, ClassID(UpdateManager), [] { return static_cast<Object*>(GetUpdateManager()); }},
    {ManagerContext::kRenderSettings, ClassID(RenderSettings), [] { return static_cast<Object*>(GetRenderSettings()); }},
    {ManagerContext::kHaloManager, ClassID(HaloManager), [] { return static_cast<Object*>(GetHaloManager()); }},
    {ManagerContext::kLightmapSettings, ClassID(LightmapSettings), [] { return static_cast<Object*>(GetLightmapSettings()); }},
};
}

// Runs without the fixture and on a local context, since it needs a table whose classes have not
// been looked up yet; the shared one may be filled already.
TEST(ManagerContextClasses, SlotClassIDsAreZeroUntilLookedUp)
{
    EnsureEngineClassesRegistered();
    ManagerContext context;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // Zero stands for a slot not looked up so far, which differs from the -1 that a slot
        // without a class gets from the lookup.
        EXPECT_EQ(context.m_ManagerClassIDs[slot], 0);
        EXPECT_EQ(context.m_Managers[slot], nullptr);
    }

    context.InitializeClasses();
    // The position in this list is the slot number, so moving or inserting a slot shifts
    // everything after it. The -1 stands at index 15, the slot named "NetworkManager", which has
    // no class ID even after the lookup.
    const int expected[ManagerContext::kManagerCount] = {
        129, 13, 78, 11, 94, 116, 30, 5, 71, 98, 55, 141, 52, 47, 147, -1, 155,
        29, 7, 46, 35, 63, 31, 104, 127, 157,
    };
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(context.m_ManagerClassIDs[slot], expected[slot]) << ManagerContext::GetSlotClassName(slot);
    EXPECT_STREQ(ManagerContext::GetSlotClassName(15), "NetworkManager");
    // The slots run from 0 to 25, so 26 is the first number past the end. It gives an empty string
    // and not null, which keeps the name printable.
    EXPECT_STREQ(ManagerContext::GetSlotClassName(26), "");
}

TEST_F(ManagerContextTest, EveryAccessorReadsItsSlot)
{
    for (const AccessorCase& c : kAccessors)
    {
        SCOPED_TRACE(ManagerContext::GetSlotClassName(c.slot));
        // Holds for the second row of a slot as well, because the round before destroyed its
        // object and so emptied the slot.
        EXPECT_EQ(c.accessor(), nullptr);
        Object* manager = Object::Produce(c.classID);
        ASSERT_NE(manager, nullptr);
        // Stored by hand, since producing an object does not put it into its slot; the checks for
        // null and for the manager on either side rely on that.
        GetManagerContext().m_Managers[c.slot] = manager;
        EXPECT_EQ(c.accessor(), manager);
        EXPECT_EQ(GetManagerFromContext(c.slot), manager);
        EXPECT_EQ(GetManagerPtrFromContext(c.slot), manager);
        // The test does not clear the slot itself; destroying the object has to do it, or the
        // accessor would hand out a pointer to freed memory.
        DestroyObject(manager);
        EXPECT_EQ(c.accessor(), nullptr);
    }
}

TEST_F(ManagerContextTest, ADestroyedManagerClearsEverySlotHoldingIt)
{
    ManagerContext& context = GetManagerContext();
    Object* behaviours = Object::Produce(ClassID(BehaviourManager));
    Object* other = Object::Produce(ClassID(FixedBehaviourManager));
    context.m_Managers[ManagerContext::kBehaviourManager] = behaviours;
    // The same object sits in two slots on purpose, so a clean-up that stopped at the first match
    // would leave this one behind.
    context.m_Managers[ManagerContext::kUpdateManager] = behaviours;
    context.m_Managers[ManagerContext::kFixedBehaviourManager] = other;

    // This object is in no slot, so destroying it must clear nothing, even though a slot for its
    // class exists.
    Object* loose = Object::Produce(ClassID(LateBehaviourManager));
    DestroyObject(loose);
    EXPECT_EQ(GetBehaviourManager(), behaviours);
    EXPECT_EQ(context.m_Managers[ManagerContext::kUpdateManager], behaviours);
    EXPECT_EQ(GetFixedBehaviourManager(), other);

    DestroyObject(behaviours);
    EXPECT_EQ(GetBehaviourManager(), nullptr);
    EXPECT_EQ(context.m_Managers[ManagerContext::kUpdateManager], nullptr);
    // The neighbouring manager is a different object and must stay, which shows that slots are
    // matched by pointer and not emptied wholesale.
    EXPECT_EQ(GetFixedBehaviourManager(), other);
    // Emptying the table in TearDown would not destroy it, so that is done here.
    DestroyObject(other);
}

TEST_F(ManagerContextTest, SlotsOutsideTheTableAreRefused)
{
    LogCapture log;
    // The numbers cover just below the table, just past its last slot 25, and far beyond it. Each
    // gives null and one report, hence the count of 3.
    EXPECT_EQ(GetManagerFromContext(-1), nullptr);
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kManagerCount), nullptr);
    EXPECT_EQ(GetManagerPtrFromContext(1 << 20), nullptr);
    EXPECT_EQ(log.Count(), 3u);
}
