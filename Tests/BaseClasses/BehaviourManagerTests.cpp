/*
 * Checks how behaviours join and leave the managers that call them, and in what order a pass runs
 * them. The fixture puts a BehaviourManager in its slot, makes behaviours that write their calls
 * to a shared log, and runs one pass at a time, returning the names logged. Changes to a manager's
 * set are queued and applied by the next pass, so the tests alternate between making changes and
 * running passes. The last test covers how the enabled flag is stored.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
typedef std::vector<std::string> Names;

class BehaviourManagers : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        EnsureMessageHandlersBuilt();
        BehaviourCalls().clear();
        m_Update.reset(new ScopedManager<BehaviourManager>(ManagerContext::kBehaviourManager));
    }
    // Behaviours are destroyed while their manager is still in its slot. The list must hold only
    // live ones, so a test that destroys one of them itself has to take it off the list.
    void TearDown() override
    {
        for (RecordingBehaviour* behaviour : m_Behaviours)
            DestroyObject(behaviour->GetGameObjectPtr());
        m_Update.reset();
        BehaviourCalls().clear();
    }

    // Only behaviours made here are destroyed by TearDown; those a test creates with new are its
    // own to destroy.
    RecordingBehaviour* Make(const std::string& label, bool active = true)
    {
        RecordingBehaviour* behaviour = NewRecordingBehaviour(label, active);
        m_Behaviours.push_back(behaviour);
        return behaviour;
    }

    Names Pass()
    {
        // The log is shared, so it is emptied first and the names returned are those of this pass
        // alone.
        BehaviourCalls().clear();
        GetBehaviourManager()->Update();
        return BehaviourCallNames("Update");
    }

    std::unique_ptr<ScopedManager<BehaviourManager>> m_Update;
    std::vector<RecordingBehaviour*> m_Behaviours;
};
}

TEST(DelayedSet, ChangesWaitForApplyAndRunInTheOrderMade)
{
    delayed_set<int> set;
    set.add_delayed(3);
    set.add_delayed(1);
    set.add_delayed(3);
    // Removing a value that is not there still counts as a pending change, though applying it does
    // nothing: three adds and one remove make 4. The repeated 3 is stored once.
    set.remove_delayed(7);
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.pending_count(), 4u);
    set.apply_delayed();
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{1, 3}));
    EXPECT_EQ(set.pending_count(), 0u);

    // Remove then add keeps the value; add then remove drops it.
    set.remove_delayed(1);
    set.add_delayed(1);
    set.add_delayed(5);
    set.remove_delayed(5);
    set.apply_delayed();
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{1, 3}));
}

TEST_F(BehaviourManagers, NewBehavioursAreCalledFromTheNextPassMostRecentlyCreatedFirst)
{
    RecordingBehaviour* first = Make("first");
    Make("second");
    Make("third");
    // The behaviour's own flag moves at once, while the set stays empty until a pass applies the
    // queued additions.
    EXPECT_TRUE(first->IsAddedToManager());
    EXPECT_EQ(GetBehaviourManager()->GetBehaviours().size(), 0u);
    // Run-time identifiers decrease, and the set runs in ascending identifier order.
    EXPECT_EQ(Pass(), (Names{"third", "second", "first"}));
    EXPECT_EQ(GetBehaviourManager()->GetBehaviours().size(), 3u);
}

TEST_F(BehaviourManagers, ChangesBetweenPassesSettleToTheLastState)
{
    struct Case
    {
        const char* name;
        bool startEnabled;
        std::vector<bool> changes;
        bool registered;
    };
    const Case cases[] = {
        {"disable then enable", true, {false, true}, true},
        {"enable then disable", false, {true, false}, false},
        {"disable", true, {false}, false},
        {"enable", false, {true}, true},
        {"same value twice", true, {true, true}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingBehaviour* behaviour = Make("b");
        behaviour->SetEnabled(c.startEnabled);
        // Settles the starting state, so that the changes below are queued against a set that
        // already reflects it.
        Pass();
        for (bool enabled : c.changes)
            behaviour->SetEnabled(enabled);
        EXPECT_EQ(Pass(), c.registered ? Names{"b"} : Names{});
        EXPECT_EQ(GetBehaviourManager()->GetBehaviours().contains(behaviour), c.registered);
        EXPECT_EQ(GetBehaviourManager()->GetBehaviours().size(), c.registered ? 1u : 0u);
        DestroyObject(behaviour->GetGameObjectPtr());
        // The behaviour is already destroyed, so TearDown must not meet it again. The extra pass
        // then settles its removal, and the next case counts from an empty set.
        m_Behaviours.clear();
        Pass();
    }
}

TEST_F(BehaviourManagers, EachTransitionQueuesExactlyOneChange)
{
    RecordingBehaviour* behaviour = Make("b");
    Pass();
    const BaseBehaviourManager::Behaviours& set = GetBehaviourManager()->GetBehaviours();
    EXPECT_EQ(set.pending_count(), 0u);
    behaviour->SetEnabled(false);
    // The behaviour has already left the manager, so the repeated call queues nothing and the
    // count stays at 1.
    behaviour->SetEnabled(false);
    EXPECT_EQ(set.pending_count(), 1u);
    behaviour->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    // Enabled but on an inactive object, it still may not register. Only the activation below
    // meets both conditions and queues the second change.
    behaviour->SetEnabled(true);
    EXPECT_EQ(set.pending_count(), 1u);
    behaviour->GetGameObject().Activate();
    EXPECT_EQ(set.pending_count(), 2u);
}

TEST_F(BehaviourManagers, ChangesMadeDuringAPass)
{
    // Behaviours created later have lower identifiers and are called earlier.
    RecordingBehaviour* last = Make("last");
    RecordingBehaviour* middle = Make("middle");
    RecordingBehaviour* caller = Make("caller");
    Pass();

    // Disabled by an earlier behaviour: skipped for the rest of the pass, gone at the next.
    caller->m_OnUpdate = [middle] { middle->SetEnabled(false); };
    EXPECT_EQ(Pass(), (Names{"caller", "last"}));
    caller->m_OnUpdate = nullptr;
    // This pass applies the queued removal. In the one before, the behaviour was still in the set
    // and was passed over because it was disabled.
    EXPECT_EQ(Pass(), (Names{"caller", "last"}));
    EXPECT_FALSE(GetBehaviourManager()->GetBehaviours().contains(middle));

    // Enabled during a pass: first called in the next one.
    caller->m_OnUpdate = [middle] { middle->SetEnabled(true); };
    EXPECT_EQ(Pass(), (Names{"caller", "last"}));
    caller->m_OnUpdate = nullptr;
    EXPECT_EQ(Pass(), (Names{"caller", "middle", "last"}));

    // Disabled and enabled again within the pass: it never left the set.
    caller->m_OnUpdate = [last] {
        last->SetEnabled(false);
        last->SetEnabled(true);
    };
    EXPECT_EQ(Pass(), (Names{"caller", "middle", "last"}));
    caller->m_OnUpdate = nullptr;
    EXPECT_EQ(Pass(), (Names{"caller", "middle", "last"}));
}

TEST_F(BehaviourManagers, ABehaviourCreatedDuringAPassWaitsForTheNext)
{
    RecordingBehaviour* creator = Make("creator");
    Pass();
    // The callback clears itself so that the second pass creates nothing more. There the new
    // behaviour comes first, having the lower identifier.
    creator->m_OnUpdate = [this, creator] {
        Make("created");
        creator->m_OnUpdate = nullptr;
    };
    EXPECT_EQ(Pass(), (Names{"creator"}));
    EXPECT_EQ(Pass(), (Names{"created", "creator"}));
}

TEST_F(BehaviourManagers, InactiveGameObjectsHoldTheirBehavioursBack)
{
    RecordingBehaviour* behaviour = Make("b", false);
    behaviour->SetEnabled(false);
    // Clears the bits left by the setup, so that any found below come from enabling the behaviour,
    // which marks it changed even though it cannot register yet.
    behaviour->ClearDirty();
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_NE(behaviour->GetDirtyBits(), 0);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(Pass(), Names{});

    behaviour->GetGameObject().Activate();
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(Pass(), Names{"b"});

    // Deactivation for a level load takes the behaviour out of the manager just as the normal kind
    // does.
    behaviour->GetGameObject().Deactivate(Halvo::kDeactivateForLevelLoad);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(Pass(), Names{});
}

TEST_F(BehaviourManagers, AwakeRegistersOnlyEnabledBehavioursOfActiveGameObjects)
{
    // The three loads cover enabled on an inactive object, disabled on an active one, and enabled
    // on an active one; only the last may end up registered.
    RecordingBehaviour* behaviour = Make("b", false);
    behaviour->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    behaviour->GetGameObject().Activate();
    behaviour->SetEnabled(false);
    behaviour->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    behaviour->SetEnabled(true);
    behaviour->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(Pass(), Names{"b"});
}

TEST_F(BehaviourManagers, DestroyedBehavioursAreSkippedAndDropped)
{
    Make("kept");
    // A detached behaviour registered by hand, then destroyed without leaving the manager.
    RecordingBehaviour* doomed = new RecordingBehaviour("doomed");
    doomed->UpdateEnabledState(true);
    EXPECT_EQ(Pass(), (Names{"doomed", "kept"}));
    EXPECT_EQ(GetBehaviourManager()->GetBehaviours().size(), 2u);

    DestroyObject(doomed);
    EXPECT_EQ(Pass(), Names{"kept"});
    // A second pass shows that the dead entry does not come back; the set has gone from 2 entries
    // to 1.
    EXPECT_EQ(Pass(), Names{"kept"});
    EXPECT_EQ(GetBehaviourManager()->GetBehaviours().size(), 1u);
}

TEST_F(BehaviourManagers, ABehaviourDestroyedByAnEarlierOneOfThePassIsNotCalled)
{
    // Registered by hand and destroyed without leaving the manager, after passes that found it.
    RecordingBehaviour* doomed = new RecordingBehaviour("doomed");
    doomed->UpdateEnabledState(true);
    // Created after the doomed one so that it runs before it; in the other order the doomed
    // behaviour would be called before it was destroyed.
    RecordingBehaviour* caller = Make("caller");
    EXPECT_EQ(Pass(), (Names{"caller", "doomed"}));
    EXPECT_EQ(Pass(), (Names{"caller", "doomed"}));

    caller->m_OnUpdate = [doomed] { DestroyObject(doomed); };
    EXPECT_EQ(Pass(), Names{"caller"});
    caller->m_OnUpdate = nullptr;
    EXPECT_EQ(Pass(), Names{"caller"});
    EXPECT_EQ(GetBehaviourManager()->GetBehaviours().size(), 1u);

    // An object of no concern destroyed between passes leaves the calls as they were.
    RecordingBehaviour* other = new RecordingBehaviour("other");
    DestroyObject(other);
    EXPECT_EQ(Pass(), Names{"caller"});
}

TEST_F(BehaviourManagers, EachManagerCallsItsOwnOperation)
{
    struct Case
    {
        int slot;
        int classID;
        const char* what;
    };
    const Case cases[] = {
        {ManagerContext::kBehaviourManager, ClassID(BehaviourManager), "Update"},
        {ManagerContext::kFixedBehaviourManager, ClassID(FixedBehaviourManager), "FixedUpdate"},
        {ManagerContext::kLateBehaviourManager, ClassID(LateBehaviourManager), "LateUpdate"},
        {ManagerContext::kUpdateManager, ClassID(UpdateManager), "Update"},
    };
    RecordingBehaviour* behaviour = Make("b");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Produced by class and filled directly, without being put in a slot. Its Update applies
        // the queued addition and then makes the call.
        BaseBehaviourManager* manager = static_cast<BaseBehaviourManager*>(Object::Produce(c.classID));
        manager->AddBehaviour(behaviour);
        BehaviourCalls().clear();
        manager->Update();
        // The whole log is compared, so a manager that also called another operation would fail
        // here.
        EXPECT_EQ(BehaviourCalls(), (std::vector<BehaviourCall>{{"b", c.what}}));
        DestroyObject(manager);
    }
    // The managers made above never took a slot, so this one is still empty.
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kFixedBehaviourManager), nullptr);
}

TEST_F(BehaviourManagers, AccessorsReadTheirSlots)
{
    // These three leave their slots when the test body ends, before TearDown releases the
    // fixture's own manager.
    ScopedManager<FixedBehaviourManager> fixed(ManagerContext::kFixedBehaviourManager);
    ScopedManager<LateBehaviourManager> late(ManagerContext::kLateBehaviourManager);
    ScopedManager<UpdateManager> update(ManagerContext::kUpdateManager);
    EXPECT_EQ(GetBehaviourManager(), m_Update->get());
    EXPECT_EQ(GetFixedBehaviourManager(), fixed.get());
    EXPECT_EQ(GetLateBehaviourManager(), late.get());
    EXPECT_EQ(GetUpdateManager(), update.get());
}

TEST_F(BehaviourManagers, WithoutAManagerTransitionsOnlyMoveTheFlag)
{
    // Empties the slot before the behaviour exists, so there is no manager to register with. The
    // reset in TearDown then finds nothing left to release.
    m_Update.reset();
    RecordingBehaviour* behaviour = Make("b");
    EXPECT_TRUE(behaviour->IsAddedToManager());
    behaviour->SetEnabled(false);
    EXPECT_FALSE(behaviour->IsAddedToManager());
}

TEST(BehaviourStoredForm, EnabledIsOneByteAlignedToFour)
{
    EnsureEngineClassesRegistered();
    RecordingBehaviour behaviour("b");
    behaviour.SetEnabled(false);
    std::vector<UInt8> bytes = WriteObjectToBytes(behaviour);
    // The component's game object reference, then the flag and its padding.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 8, bytes.end()), (std::vector<UInt8>{0, 0, 0, 0}));

    // A byte other than 0 reads as true and is written back as 1, so a stored 2 does not survive
    // the round trip.
    bytes[8] = 2;
    RecordingBehaviour copy("copy");
    // Starts out disabled, so that the true found below can only come from the bytes read.
    copy.SetEnabled(false);
    EXPECT_EQ(ReadObjectFromBytes(copy, bytes), 12);
    EXPECT_TRUE(copy.GetEnabled());
    const std::vector<UInt8> rewritten = WriteObjectToBytes(copy);
    EXPECT_EQ(rewritten[8], 1);

    TypeTree tree;
    GenerateTypeTree(behaviour, tree);
    const TypeTree* enabled = nullptr;
    for (const TypeTree& child : tree.m_Children)
    {
        if (child.m_Name == "m_Enabled")
            enabled = &child;
    }
    // Stops the test here when the field is missing, as the lines below read through the pointer.
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->m_Type, "bool");
    // Masked so that only these two flags are compared; both must be set, and other bits may have
    // any value.
    EXPECT_EQ(enabled->m_MetaFlag & (kHideInEditorMask | kAlignBytesFlag), kHideInEditorMask | kAlignBytesFlag);
}
