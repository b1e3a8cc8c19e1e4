/*
 * Checks how messages get their numbers, which classes handle them, and how a send reaches the
 * components of a game object. Identifiers are gathered by name into a sorted list that gives the
 * message numbers, and the handler table is asked with a class ID and such a number. Tests with
 * handlers of their own install them through ScopedTestMessageHandlers and send to recording
 * components, whose calls end up in one shared list in the order they were made. That list and the
 * variables the handlers read are global, so they have to be reset before a test relies on them.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace
{
class Messages : public testing::Test
{
protected:
    void SetUp() override
    {
        // The numbers and the table exist once the handlers are built, so this has to come before
        // any lookup.
        EnsureMessageHandlersBuilt();
        RecordedCalls().clear();
    }

    // Asked for anew at each use and not stored, so a test sees the handlers that are installed at
    // that moment.
    static const MessageHandler& Handler() { return Halvo::GameObject::GetMessageHandler(); }
    // A name without a number gives -1.
    static int ID(const char* name) { return Handler().MessageNameToID(name); }
};

struct NumberedMessage
{
    const char* name;
    int id;
};

// The names are in alphabetical order and numbered from 0 without gaps, so a new message moves all
// later ones up. A name sorted between "OnBecameVisible" and "OnCollisionEnter", for example,
// would turn the 5 of the latter into 6.
const NumberedMessage kNumbering[] = {
    {"ForceRecreateCollider", 0}, {"OnApplicationPause", 1}, {"OnApplicationQuit", 2}, {"OnBecameInvisible", 3},
    {"OnBecameVisible", 4}, {"OnCollisionEnter", 5}, {"OnCollisionExit", 6}, {"OnCollisionStay", 7},
    {"OnControllerColliderHit", 8}, {"OnControllerControllerHit", 9}, {"OnDidAddComponent", 10}, {"OnDidModifyMesh", 11},
    {"OnDidModifyMeshBounds", 12}, {"OnDidModifyMeshDelete", 13}, {"OnDidModifyMeshValidity", 14},
    {"OnDidRemoveComponent", 15}, {"OnJointBreak", 16}, {"OnLayersChanged", 17}, {"OnLevelWasLoaded", 18},
    {"OnParticleCollision", 19}, {"OnPostRender", 20}, {"OnPreCull", 21}, {"OnPreRender", 22},
    {"OnTransformChanged", 23}, {"OnTriggerEnter", 24}, {"OnTriggerExit", 25}, {"OnTriggerStay", 26},
    {"OnWillRenderObject", 27},
};
}

TEST_F(Messages, ComponentMessagesAreNumberedByName)
{
    // The numbers therefore run from 0 to 27, and 28 is the first one outside, which the last
    // check below and the table test use.
    ASSERT_EQ(Handler().GetMessageCount(), 28);
    for (const NumberedMessage& message : kNumbering)
    {
        SCOPED_TRACE(message.name);
        EXPECT_EQ(ID(message.name), message.id);
        EXPECT_STREQ(Handler().MessageIDToName(message.id), message.name);
    }
    // Every static identifier of one name carries that name's number.
    EXPECT_EQ(kOnCollisionEnter.messageID, 5);
    EXPECT_EQ(kEnterContact.messageID, 5);
    EXPECT_EQ(kOnWillRenderObject.messageID, Halvo::kOnWillRenderObject.messageID);
    EXPECT_EQ(kTransformChanged.messageID, 23);
    // The notification is numbered apart.
    EXPECT_EQ(ID("OnDestroyedComponent"), -1);
    // The parameter is kept as the text typeid gives for the type. Message 0 takes no parameter
    // and has null there.
    EXPECT_STREQ(Handler().MessageIDToParameter(23), typeid(int).name());
    EXPECT_EQ(Handler().MessageIDToParameter(0), nullptr);
    // With a std::string on one side the texts are compared; two plain character pointers would be
    // compared by address.
    EXPECT_EQ(Handler().MessageIDToMessageIdentifier(16).parameterClassName, std::string(typeid(float).name()));
    EXPECT_STREQ(Handler().MessageIDToName(28), "");
}

TEST_F(Messages, TheEngineDeclaresThirtyThreeIdentifiersOfTwentyNineMessages)
{
    int count = 0;
    // Entries of the list can be null, so they are left out of the count instead of taking its
    // size.
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
        count += message != nullptr;
    EXPECT_EQ(count, 33);
    // Opened before the lists are asked for, because conflicts between definitions are reported
    // while sorting.
    LogCapture log;
    // The argument chooses the group: false gives the 28 component messages and true the one
    // notification. The 33 identifiers thus share 29 names, so some names are declared more than
    // once.
    EXPECT_EQ(MessageIdentifier::GetSortedMessages(false).size(), 28u);
    const MessageIdentifier::SortedMessages notifications = MessageIdentifier::GetSortedMessages(true);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications.begin()->first, "OnDestroyedComponent");
    // The engine's own declarations agree with each other.
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(Messages, ConflictingDefinitionsAreReportedAndTheFirstStays)
{
    // Made without registering them, so these conflicting definitions stay out of the engine's own
    // list and cannot upset its numbering.
    MessageIdentifier first = MessageIdentifier::MakeUnregistered("OnPing", MessageIdentifier::kSendToScripts, "int");
    MessageIdentifier otherParameter = MessageIdentifier::MakeUnregistered("OnPing", MessageIdentifier::kSendToScripts, "float");
    MessageIdentifier otherScriptParameter = MessageIdentifier::MakeUnregistered("OnPing", MessageIdentifier::kSendToScripts, "int", "Int32");
    MessageIdentifier otherOptions = MessageIdentifier::MakeUnregistered("OnPing", MessageIdentifier::kNoOptions, "int");
    MessageIdentifier same = MessageIdentifier::MakeUnregistered("OnPing", MessageIdentifier::kSendToScripts, "int");
    MessageIdentifier notification = MessageIdentifier::MakeUnregistered("OnGone", MessageIdentifier::kUseNotificationManager);

    LogCapture log;
    // The order decides the outcome, since the first definition of a name is kept and later ones
    // are compared with it. The different parameter and the different script parameter give one
    // report each, the different options give another, and the equal definition gives none: 2 + 1
    // = 3.
    MessageIdentifier::RegisteredMessages list = {&first, &otherParameter, &otherScriptParameter, &otherOptions, &same, &notification};
    const MessageIdentifier::SortedMessages sorted = MessageIdentifier::SortMessages(list, false);
    ASSERT_EQ(sorted.size(), 1u);
    EXPECT_STREQ(sorted.at("OnPing").parameterClassName, "int");
    EXPECT_EQ(sorted.at("OnPing").options, int(MessageIdentifier::kSendToScripts));
    EXPECT_EQ(log.CountContaining("There are conflicting definitions of the message: OnPing. The parameter of one message has to be the same across all definitions of that message."), 2);
    EXPECT_EQ(log.CountContaining("There are conflicting options of the message: OnPing"), 1);
    EXPECT_EQ(log.Count(), 3u);

    // The same list sorted for the other group keeps just the entry with the notification option,
    // which the first sort had left out.
    const MessageIdentifier::SortedMessages notifications = MessageIdentifier::SortMessages(list, true);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications.begin()->first, "OnGone");
}

namespace
{
struct HandledCase
{
    int classID;
    const char* message;
    bool handled;
};

// What the engine's classes handle, their base classes' handlers and the scripts' catch-all
// included.
const HandledCase kHandled[] = {
    {ClassID(Collider), "ForceRecreateCollider", true},
    {ClassID(BoxCollider), "ForceRecreateCollider", true},
    {ClassID(BoxCollider), "OnTransformChanged", true},
    {ClassID(CharacterController), "OnLayersChanged", true},
    {ClassID(ParticleRenderer), "OnTransformChanged", true},
    {ClassID(ParticleRenderer), "OnLayersChanged", true},
    {ClassID(ParticleRenderer), "OnDidModifyMesh", false},
    {ClassID(MeshRenderer), "OnDidModifyMeshBounds", true},
    {ClassID(SkinnedMeshRenderer), "OnBecameVisible", true},
    {ClassID(SkinnedMeshRenderer), "OnDidModifyMeshBounds", false},
    {ClassID(MeshFilter), "OnDidAddComponent", true},
    {ClassID(TextMesh), "OnDidAddComponent", true},
    {ClassID(Camera), "OnTransformChanged", true},
    {ClassID(Camera), "OnPreCull", false},
    {ClassID(Rigidbody), "OnTransformChanged", true},
    {ClassID(Rigidbody), "ForceRecreateCollider", false},
    {ClassID(Transform), "OnTransformChanged", false},
    {ClassID(GameObject), "OnLayersChanged", false},
    {ClassID(MonoBehaviour), "OnCollisionEnter", true},
    {ClassID(MonoBehaviour), "OnApplicationQuit", true},
    {ClassID(MonoBehaviour), "OnWillRenderObject", true},
    {ClassID(MonoBehaviour), "OnTransformChanged", false},
    {ClassID(MonoBehaviour), "OnDidAddComponent", false},
    {ClassID(MonoBehaviour), "OnLayersChanged", false},
};
}

TEST_F(Messages, HandlerTableFollowsRegistrationsBaseClassesAndTheCatchAll)
{
    for (const HandledCase& c : kHandled)
    {
        SCOPED_TRACE(std::string(Object::ClassIDToString(c.classID)) + " " + c.message);
        // The names in the table must match the numbering exactly: an unknown one turns into -1,
        // for which the answer is false.
        EXPECT_EQ(Handler().HasMessageCallback(c.classID, ID(c.message)), c.handled);
    }
    // Nothing in the engine handles "OnDidRemoveComponent".
    for (int classID = 0; classID < Handler().GetClassCount(); ++classID)
        EXPECT_FALSE(Handler().HasMessageCallback(classID, ID("OnDidRemoveComponent"))) << classID;
    // Outside the table nothing is handled.
    EXPECT_FALSE(Handler().HasMessageCallback(-1, 0));
    EXPECT_FALSE(Handler().HasMessageCallback(100000, 0));
    EXPECT_FALSE(Handler().HasMessageCallback(ClassID(BoxCollider), -1));
    // One past the last message number 27, so this checks the very edge of the table.
    EXPECT_FALSE(Handler().HasMessageCallback(ClassID(BoxCollider), 28));
}

namespace
{
void RegisterMismatchedParameter()
{
    // The message carries an int, as the numbering test shows for number 23, so registering the
    // handler with the type name of float is a mismatch.
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, kTransformChanged, &RecordMessage, typeid(float).name());
}
}

TEST_F(Messages, AHandlerWithAnotherParameterTypeIsReportedAndLeftOut)
{
    LogCapture log;
    {
        // The log is already open here, because the mismatch is reported while the handlers are
        // being installed. They are dropped again at the end of the block. The 12 in the expected
        // text is the ID of the recording class A.
        ScopedTestMessageHandlers handlers(&RegisterMismatchedParameter);
        EXPECT_TRUE(log.Contains("The message: OnTransformChanged in the class with classID: 12 uses a parameter type that is different from the messages parameter type."));
        EXPECT_FALSE(Handler().HasMessageCallback(kRecordingClassA, kTransformChanged.messageID));
    }
}

namespace
{
// Read each time the catch-all is asked, so a test can change the answer without installing the
// handlers again.
bool gScriptWants = true;

void RecordScriptMessage(void* receiver, int messageID, MessageData& data)
{
    // The prefix tells these calls from those of RecordMessage.
    // RecordedCallsOf("OnLevelWasLoaded") therefore does not count a call that came through here.
    RecordedCalls().push_back({static_cast<Object*>(receiver), std::string("script:") + Halvo::GameObject::GetMessageHandler().MessageIDToName(messageID), int(data.data)});
}

bool ScriptWants(void*, int, MessageData& data)
{
    // Says yes just for data without a type, so the question has to be asked with empty data and
    // not with a value.
    return gScriptWants && data.type == nullptr;
}

// Class A handles two messages itself; class B only through its base class A would, but B's
// base is Component, so it handles what it registers; 114 uses a recording catch-all.
void RegisterRecorders()
{
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, kLevelWasLoaded, &RecordMessage, typeid(int).name());
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, Halvo::kDidAddComponent, &RecordMessage, typeid(Halvo::Component*).name());
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, kLevelWasLoaded, &RecordMessage, typeid(int).name());
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, Halvo::kLayerChanged, &RecordMessage, nullptr);
    // Two functions are given: the first receives the messages, the second answers whether the
    // receiver wants one and is used by WillHandleMessage.
    Halvo::GameObject::RegisterAllMessagesHandler(ClassID(MonoBehaviour), &RecordScriptMessage, &ScriptWants);
    // Renderer's handler reaches its subclasses; MeshRenderer's own replaces it there.
    Halvo::GameObject::RegisterMessageHandler(ClassID(Renderer), kPreCull, &RecordMessage, nullptr);
    // Uses the other recorder, so the "script:" prefix shows which of the two handlers a
    // MeshRenderer reached.
    Halvo::GameObject::RegisterMessageHandler(ClassID(MeshRenderer), kPreCull, &RecordScriptMessage, nullptr);
}

class MessageDelivery : public Messages
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as it builds the engine's handlers and empties the calls.
        // The recorders are installed on top, and the switch is set back because a test may have
        // turned it off.
        Messages::SetUp();
        m_Handlers.reset(new ScopedTestMessageHandlers(&RegisterRecorders));
        gScriptWants = true;
    }
    void TearDown() override { m_Handlers.reset(); }

    std::unique_ptr<ScopedTestMessageHandlers> m_Handlers;
};

// A catch-all receiver of class 114 that is not a real script behaviour.
class ScriptStandIn : public RecordingComponent
{
public:
    // Handlers are looked up by class ID, so reporting that of MonoBehaviour is enough to get the
    // catch-all without running any script.
    ScriptStandIn() : RecordingComponent(ClassID(MonoBehaviour)) {}
};

struct GameObjectWithRecorders
{
    Halvo::GameObject* gameObject;
    RecordingComponent* a;
    ScriptStandIn* script;
    RecordingComponent* b;

    // The components are added in the order a, script, b, and the delivery tests expect the calls
    // in that order. Class A also handles the message about added components, so the list is
    // cleared at the end to keep the building itself out of the results.
    GameObjectWithRecorders()
    {
        gameObject = NewGameObject("Receivers");
        a = new RecordingComponent(kRecordingClassA);
        script = new ScriptStandIn();
        b = new RecordingComponent(kRecordingClassB);
        gameObject->AddComponent(a);
        gameObject->AddComponent(script);
        gameObject->AddComponent(b);
        RecordedCalls().clear();
    }
    // The components belong to the game object and go with it, so they are not destroyed one by
    // one.
    ~GameObjectWithRecorders() { DestroyObject(gameObject); }
};
}

TEST_F(MessageDelivery, SendMessageAnyCallsHandlingComponentsInListOrder)
{
    GameObjectWithRecorders scene;
    // A single send passes the same value to all three receivers, through their own handlers for a
    // and b and through the catch-all for the script.
    scene.gameObject->SendMessage(kLevelWasLoaded, 3, kLevelWasLoaded.parameterClassName);
    const std::vector<ComponentCall> expected = {
        {scene.a, "OnLevelWasLoaded", 3},
        {scene.script, "script:OnLevelWasLoaded", 3},
        {scene.b, "OnLevelWasLoaded", 3},
    };
    EXPECT_EQ(RecordedCalls(), expected);

    // A message for scripts only reaches the catch-all; one without that option never does.
    RecordedCalls().clear();
    MessageData none;
    scene.gameObject->SendMessageAny(kPlayerQuit, none);
    scene.gameObject->SendMessageAny(kForceRecreateCollider, none);
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{scene.script, "script:OnApplicationQuit", 0}}));

    // The component's own send goes to its whole game object.
    RecordedCalls().clear();
    // Class B alone is registered for this message, so the sender is also the one receiver, and
    // the other two stay silent.
    scene.b->SendMessageAny(Halvo::kLayerChanged, none);
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{scene.b, "OnLayersChanged", 0}}));

    // A game object without handling components calls nobody.
    RecordedCalls().clear();
    Halvo::GameObject* empty = NewGameObject("Empty");
    empty->SendMessageAny(kLevelWasLoaded, none);
    DestroyObject(empty);
    EXPECT_TRUE(RecordedCalls().empty());
}

TEST_F(MessageDelivery, WillHandleMessageAsksTheCatchAll)
{
    GameObjectWithRecorders scene;
    EXPECT_TRUE(scene.gameObject->WillHandleMessage(kLevelWasLoaded));
    // Neither recording class registers this message, and it is not one the catch-all takes.
    EXPECT_FALSE(scene.gameObject->WillHandleMessage(kTransformChanged));
    EXPECT_TRUE(scene.gameObject->WillHandleMessage(kPlayerQuit));
    // Nothing but the script's answer changes here. The message still has an entry for the class,
    // yet the result turns to false because the receiver itself is asked.
    gScriptWants = false;
    EXPECT_FALSE(scene.gameObject->WillHandleMessage(kPlayerQuit));
    // Asks about a single component. This one has a handler of its own, so the switch turned off
    // above has no say in it.
    EXPECT_TRUE(Handler().WillHandleMessage(scene.a, kRecordingClassA, kLevelWasLoaded.messageID));
    EXPECT_FALSE(Handler().WillHandleMessage(scene.script, ClassID(MonoBehaviour), kPlayerQuit.messageID));
}

TEST_F(MessageDelivery, DisabledMessagesSkipTheirClassUntilEnabledAgain)
{
    GameObjectWithRecorders scene;
    // The switch applies to one message of one class, so class B goes on hearing the same message.
    Halvo::GameObject::GetMessageHandler().SetMessageEnabled(kRecordingClassA, kLevelWasLoaded.messageID, false);
    scene.gameObject->SendMessage(kLevelWasLoaded, 1, kLevelWasLoaded.parameterClassName);
    // The script hears it too, but under the prefixed name, so the one call counted here is that
    // of b.
    EXPECT_TRUE(RecordedCallsOf("OnLevelWasLoaded").size() == 1 && RecordedCallsOf("OnLevelWasLoaded")[0].component == scene.b);

    RecordedCalls().clear();
    Halvo::GameObject::GetMessageHandler().SetMessageEnabled(kRecordingClassA, kLevelWasLoaded.messageID, true);
    scene.gameObject->SendMessage(kLevelWasLoaded, 2, kLevelWasLoaded.parameterClassName);
    // Both a and b hear it again, which shows that enabling brings back the handler registered
    // before.
    EXPECT_EQ(RecordedCallsOf("OnLevelWasLoaded").size(), 2u);

    LogCapture log;
    // A class ID outside the table is reported once, even when the call asks to enable.
    Halvo::GameObject::GetMessageHandler().SetMessageEnabled(100000, 0, true);
    EXPECT_EQ(log.Count(), 1u);
}

namespace
{
RecordingComponent* gAddedDuringSend = nullptr;

void AddComponentWhileHandling(void* receiver, int messageID, MessageData& data)
{
    RecordMessage(receiver, messageID, data);
    // The receiver arrives as an untyped pointer to an Object, so it is turned back into an Object
    // first and then into the derived class. Casting straight to the derived class could give a
    // wrong address.
    RecordingComponent* self = static_cast<RecordingComponent*>(static_cast<Object*>(receiver));
    // Adds one component and no more, so the send comes to an end with exactly two receivers.
    if (gAddedDuringSend == nullptr)
    {
        gAddedDuringSend = new RecordingComponent(kRecordingClassB);
        // Lengthens the component list while the send is walking through it, so the send has to
        // look at the list anew at each step and cannot rely on a size or position taken at the
        // start.
        self->GetGameObject().AddComponent(gAddedDuringSend);
    }
}

void RegisterAdder()
{
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, kLevelWasLoaded, &AddComponentWhileHandling, typeid(int).name());
    // The added component is of class B and just records, so it does not add another in turn.
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, kLevelWasLoaded, &RecordMessage, typeid(int).name());
}
}

TEST_F(Messages, AComponentAddedDuringASendHearsTheMessageToo)
{
    ScopedTestMessageHandlers handlers(&RegisterAdder);
    // The handler adds a component just while this is null, so a pointer left from an earlier run
    // would keep it from doing so.
    gAddedDuringSend = nullptr;
    Halvo::GameObject* gameObject = NewGameObject("Growing");
    RecordingComponent* first = new RecordingComponent(kRecordingClassA);
    gameObject->AddComponent(first);
    RecordedCalls().clear();
    gameObject->SendMessage(kLevelWasLoaded, 9, kLevelWasLoaded.parameterClassName);
    ASSERT_NE(gAddedDuringSend, nullptr);
    // The new component is at the end of the list, so it comes after the one that added it and
    // gets the same value 9.
    EXPECT_EQ(RecordedCallsOf("OnLevelWasLoaded"),
        (std::vector<ComponentCall>{{first, "OnLevelWasLoaded", 9}, {gAddedDuringSend, "OnLevelWasLoaded", 9}}));
    DestroyObject(gameObject);
}

TEST_F(MessageDelivery, SendMessageDirectReachesOneObjectThroughItsClassAndBases)
{
    GameObjectWithRecorders scene;
    MessageData data;
    data.SetData(5, kLevelWasLoaded.parameterClassName);
    // The other two components of the game object would handle this message as well, but a direct
    // send passes them by.
    Halvo::SendMessageDirect(*scene.b, kLevelWasLoaded, data);
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{scene.b, "OnLevelWasLoaded", 5}}));

    // ParticleRenderer registers nothing and inherits Renderer's handler; MeshRenderer's own wins.
    RecordedCalls().clear();
    // Neither object is put on a game object, so the handler is found from the class alone, and
    // the test has to destroy both itself.
    Object* particles = Object::Produce(ClassID(ParticleRenderer));
    Object* mesh = Object::Produce(ClassID(MeshRenderer));
    MessageData none;
    Halvo::SendMessageDirect(*particles, kPreCull, none);
    Halvo::SendMessageDirect(*mesh, kPreCull, none);
    // The missing prefix on the first call shows Renderer's handler, and the prefix on the second
    // shows that MeshRenderer's own took its place.
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{particles, "OnPreCull", 0}, {mesh, "script:OnPreCull", 0}}));
    DestroyObject(particles);
    DestroyObject(mesh);
}

TEST(MessageData, CarriesEachKindOfValue)
{
    MessageData data;
    // Value and type name are stored together, and the reader has to ask for the same type that
    // was put in. The one object is filled again and again, so each call must replace what the
    // last one left.
    data.SetData(-7, "int");
    EXPECT_EQ(data.GetData<int>(), -7);
    data.SetData(2.5f, "float");
    // The value 2.5 can be held exactly in a float, so comparing for equality is sound here.
    EXPECT_EQ(data.GetData<float>(), 2.5f);
    data.SetData(true, "bool");
    EXPECT_TRUE(data.GetData<bool>());
    // The pointer itself is carried and not what it points to, so the same address has to come
    // back.
    int target = 0;
    data.SetData(&target, "int*");
    EXPECT_EQ(data.GetData<int*>(), &target);
    EXPECT_STREQ(data.type, "int*");
}
