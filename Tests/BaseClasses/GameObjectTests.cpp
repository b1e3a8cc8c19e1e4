/*
 * Drives game objects and their components through activation, attachment, removal, destruction,
 * layers, tags, queries, naming, message masks and destroy notifications, and checks the exact
 * calls the components receive. The fixture installs recording message handlers before a test and
 * drops them afterwards. Recording components append to one shared call log, so a test clears it
 * just before the step it measures and then compares the whole sequence, order included. Handlers
 * are registered for kRecordingClassA alone, which makes components of that class the listeners,
 * while the other two recording classes show what is called on them directly.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace
{
// The two component messages are registered with the type name of a component pointer because they
// carry the component concerned. The layer message carries no data, hence the null type and the 0
// that tests expect in its log entries.
void RegisterLayerRecorder()
{
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, Halvo::kLayerChanged, &RecordMessage, nullptr);
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, Halvo::kDidAddComponent, &RecordMessage, typeid(Halvo::Component*).name());
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, Halvo::kWillRemoveComponent, &RecordMessage, typeid(Halvo::Component*).name());
}

// Gives each test its own set of recording handlers and an empty call log, plus helpers that read
// the log and the manager's lists as plain vectors.
class GameObjects : public testing::Test
{
protected:
    // The ordinary handlers are requested before the scoped ones are created. The log is cleared
    // last, so a test starts without entries from an earlier test or from this setup.
    void SetUp() override
    {
        EnsureMessageHandlersBuilt();
        m_Handlers.reset(new ScopedTestMessageHandlers(&RegisterLayerRecorder));
        RecordedCalls().clear();
    }
    // Ends the handler scope at a fixed point, before the fixture object itself is destroyed.
    void TearDown() override { m_Handlers.reset(); }

    // Narrows the shared log to one component, keeping call order and dropping the recorded
    // values. Useful where several components' calls are interleaved and only one sequence
    // matters. The pointer is compared, not followed.
    static std::vector<std::string> CallNames(const Object* component)
    {
        std::vector<std::string> names;
        for (const ComponentCall& call : RecordedCalls())
        {
            if (call.component == component)
                names.push_back(call.what);
        }
        return names;
    }

    // Copies the list in link order, so back() on the result is the node most recently appended.
    // Tests use that to tell a move to the end from mere membership.
    static std::vector<Halvo::GameObject*> ListMembers(List<Halvo::GameObject>& list)
    {
        std::vector<Halvo::GameObject*> members;
        for (List<Halvo::GameObject>::iterator it = list.begin(); it != list.end(); ++it)
            members.push_back(it->GetData());
        return members;
    }

    // Compares addresses without following the argument, so it can also be asked about a game
    // object that has already been destroyed.
    static bool Contains(List<Halvo::GameObject>& list, Halvo::GameObject* gameObject)
    {
        const std::vector<Halvo::GameObject*> members = ListMembers(list);
        return std::find(members.begin(), members.end(), gameObject) != members.end();
    }

    // Held by pointer so that its lifetime runs from SetUp to TearDown instead of matching the
    // fixture object's.
    std::unique_ptr<ScopedTestMessageHandlers> m_Handlers;
};
}

TEST_F(GameObjects, ANewGameObjectIsActiveUntaggedAndEmpty)
{
    Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
    EXPECT_TRUE(gameObject->IsActive());
    EXPECT_EQ(gameObject->GetTag(), 0u);
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
    EXPECT_EQ(gameObject->GetName(), "");
    EXPECT_EQ(gameObject->GetSupportedMessages(), 0u);
    // Having tag 0, an active game object belongs to the active list; a nonzero tag would put it
    // in the tagged list instead.
    EXPECT_TRUE(Contains(Halvo::GetGameObjectManager().m_ActiveNodes, gameObject));
    EXPECT_FALSE(gameObject->GetIsStatic());
    DestroyObject(gameObject);
}

TEST_F(GameObjects, ActivationVisitsComponentsInOrderAndOnlyOnChange)
{
    Halvo::GameObject* gameObject = NewGameObject("Switch");
    RecordingComponent* a = new RecordingComponent(kRecordingClassB);
    RecordingComponent* b = new RecordingComponent(kRecordingClassC);
    gameObject->AddComponent(a);
    gameObject->AddComponent(b);
    // Both additions have already logged attach and activation calls, which would otherwise
    // precede the sequence under test.
    RecordedCalls().clear();

    gameObject->Deactivate(Halvo::kDeactivateForLevelLoad);
    // One component is finished before the next begins. SetGameObject still carries the game
    // object's own identifier, so deactivation leaves the components attached; during destruction
    // the same call carries 0.
    const std::vector<ComponentCall> deactivation = {
        {a, "Deactivate", 1}, {a, "SetGameObject", gameObject->GetInstanceID()},
        {b, "Deactivate", 1}, {b, "SetGameObject", gameObject->GetInstanceID()}};
    EXPECT_EQ(RecordedCalls(), deactivation);
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(Contains(Halvo::GetGameObjectManager().m_ActiveNodes, gameObject));

    RecordedCalls().clear();
    // The game object is already inactive, so even a different kind of deactivation reaches no
    // component.
    gameObject->Deactivate(Halvo::kNormalDeactivate);
    EXPECT_TRUE(RecordedCalls().empty());

    // Clearing the mark first shows that the dirty bits checked below come from the activation.
    gameObject->ClearDirty();
    gameObject->Activate();
    // The pair runs the other way round from deactivation: a component is given its game object
    // first, so that it is attached by the time Activate runs.
    const std::vector<ComponentCall> activation = {
        {a, "SetGameObject", gameObject->GetInstanceID()}, {a, "Activate", 0},
        {b, "SetGameObject", gameObject->GetInstanceID()}, {b, "Activate", 0}};
    EXPECT_EQ(RecordedCalls(), activation);
    EXPECT_EQ(gameObject->GetDirtyBits(), 3);
    // Activation appends to the active list, so a reactivated game object does not get its former
    // place back.
    EXPECT_EQ(ListMembers(Halvo::GetGameObjectManager().m_ActiveNodes).back(), gameObject);

    RecordedCalls().clear();
    gameObject->Activate();
    EXPECT_TRUE(RecordedCalls().empty());
    DestroyObject(gameObject);
}

TEST_F(GameObjects, AddingAttachesActivatesOrAwakesAndAnnounces)
{
    Halvo::GameObject* gameObject = NewGameObject("Host");
    // Set before anything is added, because the test checks that a component takes over its game
    // object's hide flags on being added.
    gameObject->SetHideFlags(5);
    RecordingComponent* listener = new RecordingComponent(kRecordingClassA);
    gameObject->AddComponent(listener);
    EXPECT_EQ(listener->GetHideFlags(), 5);
    // The listener's own arrival is logged too; clearing leaves just the calls caused by the
    // second component.
    RecordedCalls().clear();

    RecordingComponent* added = new RecordingComponent(kRecordingClassB, Halvo::kHasOnWillRenderObject);
    gameObject->AddComponent(added);
    // Attached, activated, then every handling component hears of it (the new one included had
    // its class handled it); the changed mask reaches every component.
    const std::vector<ComponentCall> expected = {
        {added, "SetGameObject", gameObject->GetInstanceID()},
        {added, "Activate", 0},
        {listener, "OnDidAddComponent", int(reinterpret_cast<intptr_t>(static_cast<Object*>(added)))},
        {listener, "SupportedMessagesDidChange", Halvo::kHasOnWillRenderObject},
        {added, "SupportedMessagesDidChange", Halvo::kHasOnWillRenderObject},
    };
    EXPECT_EQ(RecordedCalls(), expected);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), kRecordingClassB);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), added);
    EXPECT_EQ(&added->GetGameObject(), gameObject);
    EXPECT_TRUE(added->IsActive());

    // On an inactive game object a component is awoken instead of activated, and the mask
    // waits for the next read.
    gameObject->Deactivate(Halvo::kNormalDeactivate);
    RecordedCalls().clear();
    RecordingComponent* late = new RecordingComponent(kRecordingClassC, Halvo::kHasCollisionStay);
    gameObject->AddComponent(late);
    // The calls are filtered to the new component because the listener also hears of the addition,
    // even while the game object is inactive.
    EXPECT_EQ(CallNames(late), (std::vector<std::string>{"SetGameObject", "AwakeFromLoad"}));
    EXPECT_TRUE(RecordedCallsOf("SupportedMessagesDidChange").empty());
    // The read brings the mask up to date itself. The result is the union of what the components
    // support: one bit from the component added earlier and one from the late one.
    EXPECT_EQ(gameObject->GetSupportedMessages(), UInt32(Halvo::kHasOnWillRenderObject | Halvo::kHasCollisionStay));

    LogCapture log;
    // Three components are attached, so valid indices run from 0 to 2. Indices 3 and -1 fall just
    // outside either end; each returns a fallback value, null or -1, and logs one report.
    EXPECT_EQ(gameObject->GetComponentAtIndex(3), nullptr);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(-1), -1);
    EXPECT_EQ(log.Count(), 2u);
    DestroyObject(gameObject);
}

TEST_F(GameObjects, RemovingAnnouncesDeactivatesAndDetaches)
{
    Halvo::GameObject* gameObject = NewGameObject("Host");
    RecordingComponent* listener = new RecordingComponent(kRecordingClassA);
    RecordingComponent* a = new RecordingComponent(kRecordingClassB);
    RecordingComponent* b = new RecordingComponent(kRecordingClassC);
    gameObject->AddComponent(listener);
    gameObject->AddComponent(a);
    gameObject->AddComponent(b);

    // A component that is not in the list is still announced, and nothing else happens.
    RecordingComponent* stranger = new RecordingComponent(kRecordingClassB);
    // The stranger was never added, so the listener's announcement is the complete log and the
    // count stays at 3.
    RecordedCalls().clear();
    gameObject->RemoveComponent(stranger);
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{listener, "OnDidRemoveComponent", int(reinterpret_cast<intptr_t>(static_cast<Object*>(stranger)))}}));
    EXPECT_EQ(gameObject->GetComponentCount(), 3);

    RecordedCalls().clear();
    gameObject->RemoveComponent(a);
    EXPECT_EQ(CallNames(listener), (std::vector<std::string>{"OnDidRemoveComponent"}));
    // Deactivate comes before SetGameObject, so the component is still attached while it shuts
    // down.
    EXPECT_EQ(CallNames(a), (std::vector<std::string>{"Deactivate", "SetGameObject"}));
    EXPECT_EQ(a->GetGameObjectPtr(), nullptr);
    EXPECT_FALSE(a->IsActive());
    // An assertion rather than an expectation, since the index reads below need two entries. The
    // gap closes: b moves from index 2 to index 1 and order is kept.
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentAtIndex(0), listener);
    EXPECT_EQ(gameObject->GetComponentAtIndex(1), b);
    // Removing does not destroy.
    EXPECT_EQ(Object::IDToPointer(a->GetInstanceID()), a);

    LogCapture log;
    // Index 7 is out of range with two components left. The call logs one report and returns
    // without a removal.
    gameObject->RemoveComponentAtIndex(7);
    EXPECT_EQ(log.Count(), 1u);

    // Neither component is in the game object's list any more, so destroying the game object would
    // not reach them and the test has to destroy both itself.
    DestroyObject(a);
    DestroyObject(stranger);
    DestroyObject(gameObject);
}

TEST_F(GameObjects, DestructionTearsComponentsDownLastFirst)
{
    Halvo::GameObject* gameObject = NewGameObject("Doomed");
    RecordingComponent* a = new RecordingComponent(kRecordingClassB);
    // Shares its class with the first component, so the expected order can be met only by telling
    // the two apart by address, not by class.
    RecordingComponent* b = new RecordingComponent(kRecordingClassB);
    RecordingComponent* c = new RecordingComponent(kRecordingClassC);
    gameObject->AddComponent(a);
    gameObject->AddComponent(b);
    gameObject->AddComponent(c);
    RecordedCalls().clear();

    DestroyObject(gameObject);
    // Built by walking the components in reverse order of addition. Each one is deactivated,
    // detached and destroyed before the next is touched. The 0 in SetGameObject stands for no game
    // object.
    std::vector<ComponentCall> expected;
    for (RecordingComponent* component : {c, b, a})
    {
        expected.push_back({component, "Deactivate", 0});
        expected.push_back({component, "SetGameObject", 0});
        expected.push_back({component, "Destroy", 0});
    }
    EXPECT_EQ(RecordedCalls(), expected);
}

TEST_F(GameObjects, DestructionOfAnInactiveGameObjectDoesNotDeactivate)
{
    Halvo::GameObject* gameObject = NewGameObject("Asleep");
    RecordingComponent* a = new RecordingComponent(kRecordingClassB);
    gameObject->AddComponent(a);
    gameObject->Deactivate(Halvo::kNormalDeactivate);
    RecordedCalls().clear();
    DestroyObject(gameObject);
    // The component was deactivated along with its game object, so teardown starts directly with
    // detaching and no second Deactivate appears.
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{a, "SetGameObject", 0}, {a, "Destroy", 0}}));
}

namespace
{
// One layer value to try and whether SetLayer takes it.
struct LayerCase
{
    int layer;
    bool accepted;
};
// Order matters: 31 is the last accepted value, and the refused ones after it are checked against
// it. A new accepted case placed later would have to change that check.
const LayerCase kLayers[] = {{0, true}, {31, true}, {32, false}, {-1, false}, {1000, false}};
}

TEST_F(GameObjects, LayersOutsideZeroToThirtyOneAreRefused)
{
    Halvo::GameObject* gameObject = NewGameObject("Layered");
    RecordingComponent* listener = new RecordingComponent(kRecordingClassA);
    gameObject->AddComponent(listener);
    // Starts at 4 so that the first case, layer 0, is a real change.
    gameObject->SetLayer(4);
    for (const LayerCase& c : kLayers)
    {
        SCOPED_TRACE(c.layer);
        RecordedCalls().clear();
        LogCapture log;
        gameObject->SetLayer(c.layer);
        if (c.accepted)
        {
            EXPECT_EQ(gameObject->GetLayer(), unsigned(c.layer));
            EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{listener, "OnLayersChanged", 0}}));
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            // A refused value leaves the layer as the last accepted case set it, and the listener
            // is not told.
            EXPECT_EQ(gameObject->GetLayer(), 31u);
            EXPECT_TRUE(RecordedCalls().empty());
            // Stops here if nothing was logged, because the next checks index the first report.
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Reports()[0].message, "A game object can only be in one layer. The layer needs to be in the range [0...32]");
            EXPECT_EQ(log.Reports()[0].context, gameObject);
        }
    }
    DestroyObject(gameObject);
}

TEST_F(GameObjects, TaggingMovesBetweenTheActiveLists)
{
    Halvo::GameObjectManager& manager = Halvo::GetGameObjectManager();
    Halvo::GameObject* first = NewGameObject("First");
    Halvo::GameObject* second = NewGameObject("Second");
    RecordingComponent* listener = new RecordingComponent(kRecordingClassA);
    first->AddComponent(listener);
    RecordedCalls().clear();

    // A nonzero tag takes an active game object out of the active list and puts it in the tagged
    // one.
    first->SetTag(5);
    second->SetTag(6);
    // Two tags were set but only the first game object has a listener, so one entry is expected.
    // Tag changes are announced through the same message as layer changes.
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{listener, "OnLayersChanged", 0}}));
    EXPECT_TRUE(Contains(manager.m_TaggedNodes, first));
    EXPECT_FALSE(Contains(manager.m_ActiveNodes, first));
    // Re-tagging moves to the end.
    first->SetTag(7);
    EXPECT_EQ(ListMembers(manager.m_TaggedNodes).back(), first);
    EXPECT_EQ(first->GetTag(), 7u);
    // Tags keep 16 bits.
    second->SetTag(0x10005);
    EXPECT_EQ(second->GetTag(), 5u);

    // Tag 0 means untagged, so the game object returns to the active list, again at its end.
    first->SetTag(0);
    EXPECT_FALSE(Contains(manager.m_TaggedNodes, first));
    EXPECT_EQ(ListMembers(manager.m_ActiveNodes).back(), first);

    // Inactive game objects are in neither list; re-tagging keeps them out.
    second->Deactivate(Halvo::kNormalDeactivate);
    second->SetTag(3);
    EXPECT_FALSE(Contains(manager.m_TaggedNodes, second));
    EXPECT_FALSE(Contains(manager.m_ActiveNodes, second));
    // Activation picks the list by the current tag. The tag became 3 while the game object was
    // inactive, so it now enters the tagged list.
    second->Activate();
    EXPECT_EQ(ListMembers(manager.m_TaggedNodes).back(), second);

    // Cloning's bit hack leaves the lists without telling anyone.
    RecordedCalls().clear();
    Halvo::ClearActiveBitHack(*first);
    EXPECT_FALSE(first->IsActive());
    EXPECT_FALSE(Contains(manager.m_ActiveNodes, first));
    EXPECT_TRUE(RecordedCalls().empty());

    first->Reset();
    DestroyObject(first);
    DestroyObject(second);
    // The pointer is used for its address alone here; the game object is gone and must have left
    // the list on destruction.
    EXPECT_FALSE(Contains(manager.m_TaggedNodes, second));
}

TEST_F(GameObjects, QueriesUseTheStoredClassIDs)
{
    Halvo::GameObject* gameObject = NewGameObject("Camera");
    Object* transform = Object::Produce(ClassID(Transform));
    Object* camera = Object::Produce(ClassID(Camera));
    gameObject->AddComponent(static_cast<Halvo::Component*>(transform));
    gameObject->AddComponent(static_cast<Halvo::Component*>(camera));

    // A query for a base class matches derived ones. Both components derive from Component, so the
    // first in the list, the transform, is returned; for Behaviour the transform does not match
    // and the camera does.
    EXPECT_EQ(gameObject->QueryComponentImplementation(ClassID(Component)), transform);
    EXPECT_EQ(gameObject->QueryComponentImplementation(ClassID(Behaviour)), camera);
    EXPECT_EQ(gameObject->QueryComponent<Camera>(), camera);
    EXPECT_EQ(gameObject->QueryComponentImplementation(ClassID(Light)), nullptr);
    // A negative identifier matches no component and gives null, just as an absent class does.
    EXPECT_EQ(gameObject->QueryComponentImplementation(-5), nullptr);
    EXPECT_EQ(gameObject->CountDerivedComponents(ClassID(Component)), 2);
    EXPECT_EQ(gameObject->CountDerivedComponents(ClassID(Transform)), 1);
    // Asking a component searches its whole game object, so the camera finds the transform beside
    // it.
    EXPECT_EQ(static_cast<Halvo::Component*>(camera)->QueryComponent<Transform>(), transform);
    DestroyObject(gameObject);
}

TEST_F(GameObjects, ComponentsShareTheirGameObjectsName)
{
    Halvo::GameObject* gameObject = NewGameObject("Ball");
    Halvo::Component* transform = static_cast<Halvo::Component*>(Object::Produce(ClassID(Transform)));
    // Without a game object there is no name to share, so the class name is reported and SetName
    // has no effect.
    EXPECT_EQ(transform->GetName(), "Transform");
    transform->SetName("Ignored");
    EXPECT_EQ(transform->GetName(), "Transform");

    gameObject->AddComponent(transform);
    EXPECT_EQ(transform->GetName(), "Ball");
    gameObject->ClearDirty();
    // Once attached, renaming the component renames the game object and marks that one dirty,
    // which is why its mark was cleared first.
    transform->SetName("Goal");
    EXPECT_EQ(gameObject->GetName(), "Goal");
    EXPECT_EQ(gameObject->GetDirtyBits(), 3);

    transform->SetHideFlags(3);
    // Cuts the link from the component's side; the game object's own list is emptied by the
    // separate call below. With both sides cleared neither object leads to the other, so each
    // needs its own DestroyObject.
    transform->ClearPropertiesForCloning();
    EXPECT_EQ(transform->GetHideFlags(), 0);
    EXPECT_EQ(transform->GetGameObjectPtr(), nullptr);
    gameObject->ClearPropertiesForCloning();
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
    DestroyObject(transform);
    DestroyObject(gameObject);
}

TEST_F(GameObjects, SupportedMessagesChangeOnlyWhenActive)
{
    Halvo::GameObject* gameObject = NewGameObject("Mask");
    RecordingComponent* a = new RecordingComponent(kRecordingClassB, Halvo::kHasCollisionEnterExit);
    gameObject->AddComponent(a);
    EXPECT_EQ(gameObject->GetSupportedMessages(), UInt32(Halvo::kHasCollisionEnterExit));

    // Unchanged mask: nobody is told.
    RecordedCalls().clear();
    gameObject->SetSupportedMessagesDirty();
    EXPECT_TRUE(RecordedCallsOf("SupportedMessagesDidChange").empty());

    // Writing the field directly tells the game object nothing; the call that follows makes it
    // gather the masks again and notice the difference.
    a->m_SupportedMessages = Halvo::kHasCollisionStay;
    gameObject->SetSupportedMessagesDirty();
    EXPECT_EQ(RecordedCallsOf("SupportedMessagesDidChange"), (std::vector<ComponentCall>{{a, "SupportedMessagesDidChange", 1}}));

    // Neither activation nor deactivation recomputes the mask.
    gameObject->Deactivate(Halvo::kNormalDeactivate);
    a->m_SupportedMessages = 0;
    RecordedCalls().clear();
    // While the game object is inactive this notifies no one, and the activation after it does not
    // catch up. The new mask, 0, shows up at the next read.
    gameObject->SetSupportedMessagesDirty();
    gameObject->Activate();
    EXPECT_TRUE(RecordedCallsOf("SupportedMessagesDidChange").empty());
    EXPECT_EQ(gameObject->GetSupportedMessages(), 0u);
    DestroyObject(gameObject);
}

TEST_F(GameObjects, ConsistencyCheckDropsComponentsOfOtherGameObjects)
{
    Halvo::GameObject* owner = NewGameObject("Owner");
    Halvo::GameObject* thief = NewGameObject("Thief");
    RecordingComponent* kept = new RecordingComponent(kRecordingClassB);
    RecordingComponent* foreign = new RecordingComponent(kRecordingClassC);
    thief->AddComponent(kept);
    thief->AddComponent(foreign);
    // Adding points the component at its new game object but leaves the old list alone. Now both
    // lists hold it, and entry 1 of the first game object refers to a component that names another
    // owner.
    owner->AddComponent(foreign);

    LogCapture log;
    thief->CheckConsistency();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message,
        "Failed to load component (" + foreign->GetClassName() + ")! Removing it! The game object 'Thief' goes on without entry 1 of its components.");
    EXPECT_EQ(log.Reports()[0].context, thief);
    // Hidden, without the bit that would keep it past the next level change.
    EXPECT_EQ(foreign->GetHideFlags(), 13 & ~kDontDestroyOnLevelLoad);
    ASSERT_EQ(thief->GetComponentCount(), 1);
    EXPECT_EQ(thief->GetComponentAtIndex(0), kept);

    // The owner's list is consistent.
    log.Clear();
    owner->CheckConsistency();
    EXPECT_EQ(log.Count(), 0u);
    // The first game object now lists just the component it kept, so the foreign one is destroyed
    // once, together with its actual owner.
    DestroyObject(thief);
    DestroyObject(owner);
}

TEST_F(GameObjects, AComponentListedTwiceIsDestroyedOnce)
{
    Halvo::GameObject* gameObject = NewGameObject("Twice");
    RecordingComponent* a = new RecordingComponent(kRecordingClassB);
    gameObject->AddComponent(a);
    gameObject->AddComponent(a);
    RecordedCalls().clear();
    DestroyObject(gameObject);
    // Two additions of one component must not lead to two destructions, so exactly one entry is
    // accepted.
    EXPECT_EQ(RecordedCallsOf("Destroy").size(), 1u);
}

namespace
{
// Global because the observer callback is a plain function with nowhere else to store what it
// receives.
std::vector<std::pair<Object*, void*>> gNotified;

void RecordNotification(Object* sender, void* userData)
{
    gNotified.push_back(std::make_pair(sender, userData));
}
}

TEST_F(GameObjects, DestroyedComponentsNotifyTheirObservers)
{
    NotificationManager* manager = static_cast<NotificationManager*>(Object::Produce(ClassID(NotificationManager)));
    // The manager must be in its slot of the context before the game object is destroyed, because
    // that is where the destruction looks for it.
    GetManagerContext().m_Managers[ManagerContext::kNotificationManager] = manager;
    gNotified.clear();

    Halvo::GameObject* gameObject = NewGameObject("Watched");
    RecordingComponent* a = new RecordingComponent(kRecordingClassB);
    gameObject->AddComponent(a);
    // Only the address matters: it is the user data expected back in the callback.
    int token = 0;
    manager->AddObserver(Halvo::kDestroyedComponentNotification, &RecordNotification, &token, *a);
    DestroyObject(gameObject);
    ASSERT_EQ(gNotified.size(), 1u);
    // The component has been destroyed by now, so the sender is compared by address and not
    // followed.
    EXPECT_EQ(gNotified[0].first, static_cast<Object*>(a));
    EXPECT_EQ(gNotified[0].second, &token);

    DestroyObject(manager);
    // Destroying the manager also empties its slot, so later tests do not find a dangling pointer
    // there.
    EXPECT_EQ(GetNotificationManager(), nullptr);
}
