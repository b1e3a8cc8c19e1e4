// The script services as scripts use them: messages by name, delayed invocations, destruction,
// components by type and name, new game objects, object searches and scriptable objects. The
// test scripts (Tests/Mono/Scripts/ScriptServices.cs) reach the services through probes bound
// here.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/ScriptComponents.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Time.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Game objects the scripts make, destroyed after each test.
std::vector<int> sScriptMadeObjects;

// Resolves the reference a script passes. The result can be null, so the probes built on it test
// it and give the script null back without calling the service, which takes the game object by
// reference.
Halvo::GameObject* ProbeTarget(Reference<Halvo::GameObject> target)
{
    return GetReference(target);
}

// A reference that leads to no behaviour is ignored. Delay and repeat rate go through unchecked,
// so refusing a bad rate is left to InvokeDelayed.
void ProbeInvoke(Reference<MonoBehaviour> self, MonoString* method, float delay, float repeatRate)
{
    if (MonoBehaviour* behaviour = GetReference(self))
        InvokeDelayed(*behaviour, method, delay, repeatRate);
}

bool ProbeIsInvoking(Reference<MonoBehaviour> self, MonoString* method)
{
    MonoBehaviour* behaviour = GetReference(self);
    if (behaviour == nullptr)
        return false;
    // A null name picks the other overload, which asks whether anything at all is pending on the
    // component.
    return method != nullptr ? IsInvoking(*behaviour, method) : IsInvoking(*behaviour);
}

void ProbeCancelInvoke(Reference<MonoBehaviour> self, MonoString* method)
{
    MonoBehaviour* behaviour = GetReference(self);
    if (behaviour == nullptr)
        return;
    // As in ProbeIsInvoking, null stands for the form without a name and drops all pending calls
    // of the component.
    if (method != nullptr)
        CancelInvoke(*behaviour, method);
    else
        CancelInvoke(*behaviour);
}

void ProbeDestroy(Reference<Object> target, float delay)
{
    // Passes on the instance ID without resolving it, so a reference whose object is already gone
    // still reaches the service, which has to cope with it.
    DestroyObjectMono(GetInstanceIDOnly(target), delay);
}

void ProbeDestroyImmediate(Reference<Object> target)
{
    DestroyObjectMonoImmediate(GetInstanceIDOnly(target), false);
}

MonoObject* ProbeAddComponent(Reference<Halvo::GameObject> target, MonoString* className)
{
    Halvo::GameObject* gameObject = ProbeTarget(target);
    // The converted name is a temporary that lives until the end of this full expression, so its
    // pointer is good for the length of the call and no longer.
    return gameObject != nullptr ? MonoAddComponent(*gameObject, MonoStringToCpp(className).c_str()) : nullptr;
}

MonoObject* ProbeGetComponent(Reference<Halvo::GameObject> target, MonoReflectionType* type)
{
    Halvo::GameObject* gameObject = ProbeTarget(target);
    return gameObject != nullptr ? MonoGetComponentImplementation(*gameObject, type, false) : nullptr;
}

MonoObject* ProbeGetComponentByName(Reference<Halvo::GameObject> target, MonoString* name)
{
    Halvo::GameObject* gameObject = ProbeTarget(target);
    return gameObject != nullptr ? MonoGetComponentImplementation(*gameObject, MonoStringToCpp(name).c_str()) : nullptr;
}

MonoArray* ProbeGetComponents(Reference<Halvo::GameObject> target, MonoReflectionType* type)
{
    Halvo::GameObject* gameObject = ProbeTarget(target);
    return gameObject != nullptr ? MonoGetComponentsImplementation(*gameObject, type) : nullptr;
}

MonoObject* ProbeNewGameObject(MonoString* name)
{
    Halvo::GameObject& gameObject = MonoCreateGameObject(name);
    // Keeps the ID and not the pointer: if the object is destroyed before TearDown, the ID looks
    // up as null where a pointer would dangle.
    sScriptMadeObjects.push_back(gameObject.GetInstanceID());
    return ObjectToMonoObjectImpl(&gameObject);
}

MonoArray* ProbeFindObjectsOfType(MonoReflectionType* type, int mode)
{
    // The script passes the mode as a plain int and it is cast without a check, so the numbers
    // used in the scripts have to match FindMode.
    return FindObjectsOfType(type, FindMode(mode));
}

MonoObject* ProbeCreateScriptableObject(MonoString* className)
{
    // Null means the service refused, and then there is nothing to destroy later. Otherwise the ID
    // is read from the managed object that was made.
    MonoObject* made = CreateScriptableObject(className);
    if (made != nullptr)
        sScriptMadeObjects.push_back(GetScriptObjectLayout(made)->instanceID);
    return made;
}

void ProbeCreateEngineScriptableObject(MonoObject* self)
{
    // Null goes through as well, because reporting it is the service's task. An instance ID still
    // 0 afterwards means the object was not linked, so there is no engine object to record.
    CreateEngineScriptableObject(self);
    if (self != nullptr && GetScriptObjectLayout(self)->instanceID != 0)
        sScriptMadeObjects.push_back(GetScriptObjectLayout(self)->instanceID);
}

MonoObject* ProbeGetBuiltinResource(MonoReflectionType* type, MonoString* name)
{
    return GetMonoBuiltinResource(type, name, 0);
}

MonoString* ProbeNameOf(Reference<Object> target)
{
    Object* object = GetReference(target);
    // A null or destroyed object gives a null string, which a script can tell from an empty name.
    return object != nullptr ? MonoStringNew(object->GetName()) : nullptr;
}

void RegisterServiceProbes()
{
    // Mono binds these by the text "Class::Method", so each name must match an extern method of
    // ServiceProbes. The functions are cast to plain pointers and nothing compares their
    // parameters with the managed declaration; changing one side means changing the other.
    const struct
    {
        const char* name;
        const void* function;
    } probes[] = {
        {"ServiceProbes::Invoke", reinterpret_cast<const void*>(&ProbeInvoke)},
        {"ServiceProbes::IsInvoking", reinterpret_cast<const void*>(&ProbeIsInvoking)},
        {"ServiceProbes::CancelInvoke", reinterpret_cast<const void*>(&ProbeCancelInvoke)},
        {"ServiceProbes::Destroy", reinterpret_cast<const void*>(&ProbeDestroy)},
        {"ServiceProbes::DestroyImmediate", reinterpret_cast<const void*>(&ProbeDestroyImmediate)},
        {"ServiceProbes::AddComponent", reinterpret_cast<const void*>(&ProbeAddComponent)},
        {"ServiceProbes::GetComponent", reinterpret_cast<const void*>(&ProbeGetComponent)},
        {"ServiceProbes::GetComponentByName", reinterpret_cast<const void*>(&ProbeGetComponentByName)},
        {"ServiceProbes::GetComponents", reinterpret_cast<const void*>(&ProbeGetComponents)},
        {"ServiceProbes::NewGameObject", reinterpret_cast<const void*>(&ProbeNewGameObject)},
        {"ServiceProbes::FindObjectsOfType", reinterpret_cast<const void*>(&ProbeFindObjectsOfType)},
        {"ServiceProbes::CreateScriptableObject", reinterpret_cast<const void*>(&ProbeCreateScriptableObject)},
        {"ServiceProbes::CreateEngineScriptableObject", reinterpret_cast<const void*>(&ProbeCreateEngineScriptableObject)},
        {"ServiceProbes::GetBuiltinResource", reinterpret_cast<const void*>(&ProbeGetBuiltinResource)},
        {"ServiceProbes::NameOf", reinterpret_cast<const void*>(&ProbeNameOf)},
    };
    for (const auto& probe : probes)
        mono_add_internal_call(probe.name, probe.function);
}

class ScriptServices : public ScriptBehaviourTest
{
public:
    void SetUp() override
    {
        // The base comes first because the probes are bound in the runtime it works with. The
        // binding is repeated for each test and gives the same functions again.
        ScriptBehaviourTest::SetUp();
        RegisterServiceProbes();
    }

    void TearDown() override
    {
        // What the scripts made goes before the base tears down its own objects. The list is
        // cleared so that the next test does not look up IDs from this one.
        for (int instanceID : sScriptMadeObjects)
            DestroyObject(Object::IDToPointer(instanceID));
        sScriptMadeObjects.clear();
        ScriptBehaviourTest::TearDown();
    }

    // A game object with a transform, destroyed after the test.
    Halvo::GameObject* Made(const std::string& name)
    {
        Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(&gameObject);
        return &gameObject;
    }

    Halvo::Component* Add(Halvo::GameObject& gameObject, const char* className)
    {
        std::string error;
        Halvo::Component* component = AddComponent(gameObject, className, &error);
        // Names the class on failure and still returns what it got, so a caller that cannot go on
        // with null must check for itself.
        EXPECT_EQ(error, "") << className;
        return component;
    }

    // A script the manager finds by name and class, as loaded data registers its scripts.
    MonoScript* Registered(const std::string& className)
    {
        MonoScript* script = Script(className);
        m_Manager->GetScripts().insert(PPtr<MonoScript>(script));
        return script;
    }

    MonoBehaviour* Receiver(Halvo::GameObject& gameObject, const char* className, const char* label)
    {
        MonoBehaviour* behaviour = AddScript(gameObject, className);
        // The field is looked up on MessageReceiver even for a MarkedReceiver, which inherits it.
        // It is set after AddScript, so an Awake would not see the label yet; the label later
        // leads the trace, as in "A.Ping".
        MonoClassField* field = mono_class_get_field_from_name(GetTestScriptClass("MessageReceiver"), "label");
        mono_field_set_value(behaviour->GetInstance(), field, MonoStringNew(label));
        return behaviour;
    }

    static MonoReflectionType* TypeOf(MonoClass* klass)
    {
        return mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
    }

    MonoReflectionType* EngineType(const char* name)
    {
        return TypeOf(m_Manager->GetMonoClass(name, "HalvoEngine"));
    }

    static MonoReflectionType* ScriptType(const char* name) { return TypeOf(GetTestScriptClass(name)); }

    // Follows Mono's rule for field values: a reference field takes the object pointer itself, a
    // value field the address of the value. That is why the callers pass an instance for "target"
    // but &delay and &immediate for the others.
    static void SetField(MonoBehaviour& behaviour, const char* name, void* value)
    {
        mono_field_set_value(behaviour.GetInstance(), mono_class_get_field_from_name(behaviour.GetClass(), name), value);
    }

    static std::vector<MonoObject*> Elements(MonoArray* array)
    {
        std::vector<MonoObject*> elements;
        // A null array counts as length 0 and so looks like an empty one; tests that must tell
        // them apart check for null first.
        for (int i = 0; i < MonoArrayLengthOrZero(array); ++i)
            elements.push_back(mono_array_get(array, MonoObject*, i));
        return elements;
    }

    // The result is cast to a string unchecked, so the script method has to return one. Arguments
    // follow Mono's calling rule, objects as they are and values by address, as in {instance,
    // &rate}.
    static std::string CallText(const char* klass, const char* method, std::initializer_list<void*> arguments = {})
    {
        return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticScriptMethod(GetTestScriptClass(klass), method, arguments)));
    }
};

// Works from the ID because a pointer to a destroyed object may not be touched; tests read the ID
// before they start the destruction.
bool IsAlive(int instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}
}

TEST_F(ScriptServices, MessagesReachScriptComponentsInComponentOrderUpwardsAndDownTheTree)
{
    // Root > Parent > Child (inactive) > Grandchild; the parent holds two receivers around a
    // script without the methods.
    Halvo::GameObject* root = Made("Root");
    Halvo::GameObject* parent = Made("Parent");
    Halvo::GameObject* child = Made("Child");
    Halvo::GameObject* grandchild = Made("Grandchild");
    parent->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    grandchild->QueryComponent<Transform>()->SetParent(child->QueryComponent<Transform>());
    // The labels R, A, B, C and G give the order of arrival in the trace. OtherScript between A
    // and B has no label and must neither take part nor stop the message.
    Receiver(*root, "MessageReceiver", "R");
    Receiver(*parent, "MessageReceiver", "A");
    AddScript(*parent, "OtherScript");
    Receiver(*parent, "MarkedReceiver", "B");
    Receiver(*child, "MessageReceiver", "C");
    Receiver(*grandchild, "MessageReceiver", "G");
    child->Deactivate(Halvo::kNormalDeactivate);
    Frame();

    enum Kind
    {
        kSend,
        kUpwards,
        kBroadcast
    };
    const struct
    {
        const char* what;
        Kind kind;
        Halvo::GameObject* target;
        const char* method;
        MonoObject* argument;
        // Tells that a method was found, not that it ran. Take sent to the root without an
        // argument is found on R but cannot be called, so that row expects true with an empty
        // trace.
        bool received;
        const char* trace;
    } cases[] = {
        {"send", kSend, parent, "Ping", nullptr, true, "A.Ping B.Ping"},
        {"upwards", kUpwards, parent, "Ping", nullptr, true, "A.Ping B.Ping R.Ping"},
        {"broadcast passes the inactive child", kBroadcast, parent, "Ping", nullptr, true, "A.Ping B.Ping G.Ping"},
        {"send to an inactive game object", kSend, child, "Ping", nullptr, false, ""},
        {"broadcast from an inactive game object", kBroadcast, child, "Ping", nullptr, true, "G.Ping"},
        {"upwards from below an inactive game object", kUpwards, grandchild, "Ping", nullptr, true, "G.Ping A.Ping B.Ping R.Ping"},
        {"an argument", kSend, parent, "Take", BoxInt(7), true, "A.Take7 B.Take7"},
        {"an argument dropped", kSend, parent, "Ping", BoxInt(7), true, "A.Ping B.Ping"},
        {"a coroutine", kSend, parent, "Later", nullptr, true, "A.Later B.Later"},
        {"no receiver", kSend, root, "Take", nullptr, true, ""},
        {"no method", kBroadcast, root, "Missing", nullptr, false, ""},
    };
    // The rows show that each game object's own activity counts, not that of its parents. A
    // broadcast from the parent skips C but still goes down to G, and an upward message from the
    // grandchild gives G, passes C silently and goes on to A, B and R.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MonoString* name = MonoStringNew(c.method);
        bool received = false;
        LogCapture log;
        switch (c.kind)
        {
        case kSend: received = SendMonoMessage(*c.target, name, c.argument, 0); break;
        case kUpwards: received = SendMonoMessageUpwards(*c.target, name, c.argument, 1); break;
        case kBroadcast: received = BroadcastMonoMessage(*c.target, name, c.argument, 0); break;
        }
        EXPECT_EQ(received, c.received);
        // An argument is dropped for a method that takes none, so Ping with 7 traces the same as
        // Ping without it.
        EXPECT_EQ(TakeTrace(), c.trace);
    }
    // The coroutine goes on in the next frame.
    EXPECT_EQ(Frame(), "A.LaterAgain B.LaterAgain");
    // A null name finds no method.
    EXPECT_FALSE(SendMonoMessage(*parent, static_cast<MonoString*>(nullptr), nullptr, 0));
    EXPECT_FALSE(SendMonoMessageUpwards(*parent, static_cast<MonoString*>(nullptr), nullptr, 0));
    EXPECT_FALSE(BroadcastMonoMessage(*root, static_cast<MonoString*>(nullptr), nullptr, 0));
    EXPECT_EQ(TakeTrace(), "");

    // A two-parameter method is found but not called.
    LogCapture log;
    // The refusal is one report for the call, and the result is still true because Two exists on
    // the receiver.
    EXPECT_TRUE(SendMonoMessage(*root, "Two", BoxInt(1)));
    EXPECT_EQ(TakeTrace(), "");
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message,
        "Failed to call function Two of class MessageReceiver\nCalling function Two with 1 parameter but the function requires 2.");
}

TEST_F(ScriptServices, MessagesSurviveReceiversThatDestroyTheirNeighbours)
{
    Halvo::GameObject* target = Made("Target");
    // Has to be added before the receiver: messages go in component order, and its Ping must
    // destroy the neighbour before that one's turn comes.
    MonoBehaviour* destroyer = AddScript(*target, "NeighbourDestroyer");
    MonoBehaviour* second = Receiver(*target, "MessageReceiver", "Second");
    // Read while the receiver still exists; the pointer is of no use once the message has been
    // sent.
    const int secondID = second->GetInstanceID();
    SetField(*destroyer, "target", second->GetInstance());
    Frame();
    EXPECT_TRUE(SendMonoMessage(*target, "Ping", nullptr));
    // The delivery has to go on past a component destroyed under it. "Second.Ping" must be absent,
    // as the receiver is already gone.
    EXPECT_EQ(TakeTrace(), "Destroyer.Ping");
    EXPECT_FALSE(IsAlive(secondID));
}

TEST_F(ScriptServices, InvocationsRunWhenDueAndCancelByNameOnTheirOwnComponent)
{
    Halvo::GameObject* gameObject = Made("Invoker");
    MonoBehaviour* invoker = AddScript(*gameObject, "Invoked");
    MonoBehaviour* other = AddScript(*Made("Other"), "Invoked");
    Frame();

    // With frames of 0.02 s, a delay of 0.05 s is not reached after one or two frames (0.02, 0.04)
    // and is due in the third (0.06).
    InvokeDelayed(*invoker, MonoStringNew("A"), 0.05f, 0.0f);
    InvokeDelayed(*invoker, MonoStringNew("B"), 0.05f, 0.0f);
    InvokeDelayed(*other, MonoStringNew("A"), 0.05f, 0.0f);
    EXPECT_TRUE(IsInvoking(*invoker, MonoStringNew("A")));
    EXPECT_FALSE(IsInvoking(*invoker, MonoStringNew("C")));
    // Cancels by name on this component alone: its B stays pending, and so does the A of the other
    // one, as the checks below confirm.
    CancelInvoke(*invoker, MonoStringNew("A"));
    EXPECT_FALSE(IsInvoking(*invoker, MonoStringNew("A")));
    EXPECT_TRUE(IsInvoking(*invoker, MonoStringNew("B")));
    EXPECT_TRUE(IsInvoking(*other, MonoStringNew("A")));
    EXPECT_TRUE(IsInvoking(*invoker));
    EXPECT_EQ(Frame(), "");
    // The second frame is silent and the third traces both calls, in the order they were queued;
    // the space between B and A shows that they ran in the same frame. As one of the two strings
    // is empty, it does not matter which Frame call is evaluated first.
    EXPECT_EQ(Frame() + Frame(), "B A");
    EXPECT_FALSE(IsInvoking(*invoker));
    EXPECT_FALSE(IsInvoking(*other));

    // Once after no delay: at the next run point and never again.
    InvokeDelayed(*invoker, MonoStringNew("A"), 0.0f, 0.0f);
    EXPECT_EQ(Frame(), "A");
    EXPECT_EQ(Frame(), "");

    // Methods the script lacks, or that take parameters, do nothing when due.
    LogCapture log;
    InvokeDelayed(*invoker, MonoStringNew("Missing"), 0.0f, 0.0f);
    InvokeDelayed(*invoker, MonoStringNew("WithParameter"), 0.0f, 0.0f);
    InvokeDelayed(*invoker, nullptr, 0.0f, 0.0f);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(log.Count(), 0u);
    // Calls that could not be made are dropped when due and do not stay pending.
    EXPECT_FALSE(IsInvoking(*invoker));

    // Repeating until cancelled, then every pending call of the component goes at once.
    InvokeDelayed(*invoker, MonoStringNew("A"), 0.0f, 0.02f);
    // Due in one second, so it is still waiting when everything is cancelled and shows that the
    // cancel reaches calls that have not yet run.
    InvokeDelayed(*invoker, MonoStringNew("B"), 1.0f, 0.0f);
    // The period is as long as a frame, so rounding can decide how often A runs within one; the
    // check asks just that it ran.
    EXPECT_NE(Frame(), "");
    EXPECT_NE(Frame(), "");
    CancelInvoke(*invoker);
    EXPECT_FALSE(IsInvoking(*invoker));
    EXPECT_EQ(Frame(), "");

    // A destroyed component takes its invocations with it.
    InvokeDelayed(*other, MonoStringNew("A"), 0.0f, 0.02f);
    // Destroys the component and leaves its game object, so the silence of the next frame comes
    // from the component being gone.
    DestroyObjectMonoImmediate(PPtr<Object>(other), false);
    EXPECT_EQ(Frame(), "");
}

TEST_F(ScriptServices, RepeatRatesAtOrBelowTheLimitRaiseAndQueueNothing)
{
    MonoBehaviour* invoker = AddScript(*Made("Invoker"), "Invoked");
    Frame();
    // The text is compared exactly as the script sees it, closing parenthesis included.
    const char* const kRefused = "HalvoEngine.HalvoException: Invoke repeat rate has to be larger than 0.00001F)";
    const struct
    {
        // Zero is allowed and means one call without repeating; the limit itself is refused
        // because the rate must be larger. Not a number compares false with everything, so it ends
        // up refused only if the check asks for a good rate, not for a bad one.
        float rate;
        const char* outcome;
    } cases[] = {
        {0.000001f, kRefused},
        {0.00001f, kRefused},
        {-1.0f, kRefused},
        {std::numeric_limits<float>::quiet_NaN(), kRefused},
        {-std::numeric_limits<float>::infinity(), kRefused},
        {0.0f, ""},
        {0.5f, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        // A copy that is not const, because the argument list takes plain void pointers and the
        // rate is passed by address.
        float rate = c.rate;
        EXPECT_EQ(CallText("Invoked", "RepeatOutcome", {invoker->GetInstance(), &rate}), c.outcome);
        // A refused call must leave nothing in the queue, and an accepted one must be pending.
        EXPECT_EQ(IsInvoking(*invoker), *c.outcome == '\0');
        CancelInvoke(*invoker);
    }
}

TEST_F(ScriptServices, ScriptsDestroyAtTheRunPointsOrAtOnceAndNeverWhatOthersNeed)
{
    struct Row
    {
        const char* what;
        // The target on a game object of its own; the destroyer sits beside it.
        const char* targetClass;
        // Makes the holder itself the target, so the destroyer script goes down together with what
        // it destroys.
        bool wholeGameObject;
        float delay;
        bool immediate;
        // Frames of 0.02 s, the first one running the destroyer, after which the target is still
        // there.
        int framesAlive;
    };
    const Row rows[] = {
        {"a component at the end of the frame", "OtherScript", false, 0.0f, false, 0},
        {"a component after its delay", "OtherScript", false, 0.05f, false, 3},
        {"a game object", nullptr, true, 0.0f, false, 0},
        {"a game object after its delay", nullptr, true, 0.05f, false, 3},
        {"an engine component at once", "Rigidbody", false, 0.0f, true, 0},
        {"a game object at once", nullptr, true, 0.0f, true, 0},
    };
    // Add looks the script up by its class name, which needs it registered; Rigidbody is an engine
    // class and needs no script.
    Registered("OtherScript");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Halvo::GameObject* gameObject = Made("Holder");
        MonoBehaviour* destroyer = AddScript(*gameObject, "Destroyer");
        Object* target = row.wholeGameObject ? static_cast<Object*>(gameObject) : Add(*gameObject, row.targetClass);
        ASSERT_NE(target, nullptr);
        // The script is going to destroy this game object, so it leaves the fixture's list;
        // otherwise TearDown would work on a dead pointer.
        if (row.wholeGameObject)
            m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), gameObject));
        // Both IDs are taken before the first frame, since either object may be gone after it.
        const int targetID = target->GetInstanceID();
        const int destroyerID = destroyer->GetInstanceID();
        float delay = row.delay;
        bool immediate = row.immediate;
        // The fields are set before the first frame, in which the destroyer acts on them.
        SetField(*destroyer, "target", ObjectToMonoObjectImpl(target));
        SetField(*destroyer, "delay", &delay);
        SetField(*destroyer, "immediate", &immediate);
        int frames = 0;
        do
        {
            Frame();
            ++frames;
            // Ends the loop with a failure if the target is never destroyed.
            ASSERT_LT(frames, 10);
        } while (IsAlive(targetID));
        // The counter includes the frame in which the target goes. With 0.05 s the request is made
        // in frame 1, the target is there after frames 2 and 3 (0.02 and 0.04 s later) and goes in
        // frame 4 (0.06 s): 3 + 1.
        EXPECT_EQ(frames, row.framesAlive + 1);
        // Destroying a component leaves its neighbour alive; destroying the game object takes the
        // destroyer too.
        EXPECT_EQ(IsAlive(destroyerID), !row.wholeGameObject);
    }
}

TEST_F(ScriptServices, DestructionRefusalsAndNothingForMissingObjects)
{
    Halvo::GameObject* gameObject = Made("Needy");
    MonoBehaviour* needy = AddScript(*gameObject, "RequiresOne");
    // The test did not add this body: it came along with RequiresOne, which needs it, and that is
    // what makes its removal refusable.
    Rigidbody* body = gameObject->QueryComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);

    {
        SCOPED_TRACE("a component another needs, delayed and at once");
        LogCapture log;
        DestroyObjectMono(PPtr<Object>(body), 0.0f);
        // The delayed request gets its run point before the immediate one is tried, so each of the
        // two paths gives one report.
        Frame();
        DestroyObjectMonoImmediate(PPtr<Object>(body), true);
        EXPECT_EQ(gameObject->QueryComponent<Rigidbody>(), body);
        ASSERT_EQ(log.Count(), 2u);
        for (const LoggedReport& report : log.Reports())
        {
            EXPECT_EQ(report.message, "Can't remove component.\nCan't remove Rigidbody because RequiresOne (Script) depend on it!");
            // The refusal is a plain log line and not an error, with the component that stays as
            // its context.
            EXPECT_EQ(report.mode, kLogLog);
            EXPECT_EQ(report.context, body);
        }
    }
    {
        SCOPED_TRACE("at once while physics delivers contacts");
        LogCapture log;
        // A global switch, set for this one call and put back before any check, so that later
        // destruction works again.
        SetDisableImmediateDestruction(true);
        DestroyObjectMonoImmediate(PPtr<Object>(needy), false);
        SetDisableImmediateDestruction(false);
        EXPECT_EQ(gameObject->QueryComponentImplementation(ClassID(MonoBehaviour)), needy);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message,
            "Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use Destroy instead.");
        EXPECT_EQ(log.Reports()[0].mode, kLogError);
        EXPECT_EQ(log.Reports()[0].context, needy);
    }
    {
        SCOPED_TRACE("outside play mode");
        LogCapture log;
        // Play mode is a global flag and is restored before the frame runs. The game object
        // surviving that frame shows that the refused request was not queued for later.
        gIsWorldPlaying = false;
        DestroyObjectMono(PPtr<Object>(gameObject), 0.0f);
        gIsWorldPlaying = true;
        Frame();
        EXPECT_TRUE(IsAlive(gameObject->GetInstanceID()));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message,
            "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to destroy something in edit mode. Since this will destroy objects permanently.");
        EXPECT_EQ(log.Reports()[0].mode, kLogError);
    }
    {
        SCOPED_TRACE("null and destroyed references");
        Halvo::GameObject* gone = Made("Gone");
        const int goneID = gone->GetInstanceID();
        // Made put the new game object last in the fixture's list; it is taken out because it is
        // destroyed here by hand.
        m_Objects.pop_back();
        DestroyObject(gone);
        LogCapture log;
        const size_t live = Object::GetLiveObjectCount();
        DestroyObjectMono(PPtr<Object>(), 0.0f);
        // Names an object that existed and is gone, as a script still holding a reference would.
        // It must be treated like null, without a report.
        DestroyObjectMono(PPtr<Object>::FromInstanceID(goneID), 0.0f);
        DestroyObjectMonoImmediate(PPtr<Object>(), false);
        DestroyObjectMonoImmediate(PPtr<Object>::FromInstanceID(goneID), false);
        // The callback can find its object gone by the time it is due, so it has to accept null.
        DelayedDestroyComponentCallback(nullptr, nullptr);
        Frame();
        // The count of live objects must be the same, so none of the calls destroyed something
        // else or made something.
        EXPECT_EQ(Object::GetLiveObjectCount(), live);
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(ScriptServices, ComponentsAreFoundByEngineTypeScriptTypeInterfaceAndName)
{
    // The lookups by name need these scripts registered. MarkedReceiver is left out on purpose of
    // the name table below: it is found as a MessageReceiver.
    Registered("MessageReceiver");
    Registered("OtherScript");
    Halvo::GameObject* gameObject = Made("Holder");
    Halvo::Component* transform = gameObject->QueryComponent<Transform>();
    Halvo::Component* body = Add(*gameObject, "Rigidbody");
    // The order of adding is the expected order of the results: transform, body, marked, other,
    // plain. MarkedReceiver derives from MessageReceiver and comes first, so a search for the base
    // class finds it before the plain one.
    MonoObject* marked = AddScript(*gameObject, "MarkedReceiver")->GetInstance();
    MonoObject* other = AddScript(*gameObject, "OtherScript")->GetInstance();
    MonoObject* plain = AddScript(*gameObject, "MessageReceiver")->GetInstance();

    const struct
    {
        const char* what;
        MonoReflectionType* type;
        MonoObject* first;
        std::vector<MonoObject*> all;
        // A type that can be no component, such as int or no type at all, gives a null array,
        // while a component type that is not present gives an empty one.
        bool nullArray;
    } byType[] = {
        {"an engine class", EngineType("Rigidbody"), ObjectToMonoObjectImpl(body), {ObjectToMonoObjectImpl(body)}, false},
        {"the component base", EngineType("Component"), ObjectToMonoObjectImpl(transform),
            {ObjectToMonoObjectImpl(transform), ObjectToMonoObjectImpl(body), marked, other, plain}, false},
        {"an engine class without component", EngineType("Collider"), nullptr, {}, false},
        {"a script class and its subclass", ScriptType("MessageReceiver"), marked, {marked, plain}, false},
        {"an interface", ScriptType("IMarked"), marked, {marked}, false},
        {"the script base", EngineType("MonoBehaviour"), marked, {marked, other, plain}, false},
        {"an interface class naming no engine class", EngineType("Coroutine"), nullptr, {}, false},
        {"a value type", TypeOf(mono_get_int32_class()), nullptr, {}, true},
        {"no type", nullptr, nullptr, {}, true},
    };
    for (const auto& c : byType)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MonoGetComponentImplementation(*gameObject, c.type, true), c.first);
        MonoArray* all = MonoGetComponentsImplementation(*gameObject, c.type);
        if (c.nullArray)
        {
            EXPECT_EQ(all, nullptr);
            // Elements would read null as empty, so these rows end here.
            continue;
        }
        ASSERT_NE(all, nullptr);
        // The array is typed as the component base whatever type was asked for, so the caller
        // cannot count on an array of the requested class.
        EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(all))),
            m_Manager->GetCommonClasses().component);
        EXPECT_EQ(Elements(all), c.all);
    }

    // The name search gives null alike for a component class not present, for GameObject, which is
    // an engine class but no component, and for unknown and empty names.
    const struct
    {
        const char* name;
        MonoObject* found;
    } byName[] = {
        {"Rigidbody", ObjectToMonoObjectImpl(body)},
        {"Transform", ObjectToMonoObjectImpl(transform)},
        {"MessageReceiver", marked},
        {"OtherScript", other},
        {"Collider", nullptr},
        {"GameObject", nullptr},
        {"NoSuchThing", nullptr},
        {"", nullptr},
    };
    for (const auto& c : byName)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonoGetComponentImplementation(*gameObject, c.name), c.found);
    }
    // The cast picks the overload that takes a name, since a bare null does not say which one is
    // meant.
    EXPECT_EQ(MonoGetComponentImplementation(*gameObject, static_cast<const char*>(nullptr)), nullptr);

    // The game-object utility's own script search, by script asset.
    EXPECT_EQ(GetComponentWithScript(*gameObject, ClassID(MonoBehaviour), Script("MessageReceiver"))->GetCachedMonoObject(), marked);
    // The script asset exists but no component uses it, so the result is null. The search for an
    // engine class below needs no script and gets null for it.
    EXPECT_EQ(GetComponentWithScript(*gameObject, ClassID(MonoBehaviour), Script("Invoked")), nullptr);
    EXPECT_EQ(GetComponentWithScript(*gameObject, ClassID(Rigidbody), nullptr), body);
}

TEST_F(ScriptServices, AddingComponentsBringsTheirRequirementsFirstOrLogsTheRefusal)
{
    Registered("RequiresSeveral");
    Registered("RequiresOne");
    Registered("ServiceScriptable");
    Registered("AbstractScript");
    auto classesOf = [](Halvo::GameObject& gameObject) {
        std::string classes;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Halvo::Component* component = gameObject.GetComponentAtIndex(i);
            // Joins the names with single spaces in component order, so one string checks both
            // which components are there and their order.
            classes += (classes.empty() ? "" : " ") + GetComponentOrScriptName(*component);
        }
        return classes;
    };

    const struct
    {
        const char* what;
        const char* className;
        const char* components;
        const char* refusal;
    } cases[] = {
        {"an engine class", "Rigidbody", "Transform Rigidbody", ""},
        {"an engine class by its full name", "HalvoEngine.Rigidbody", "Transform Rigidbody", ""},
        {"a script with requirements in its attributes", "RequiresSeveral",
            "Transform Rigidbody BoxCollider Light Camera RequiresSeveral (Script)", ""},
        {"a script requiring one", "RequiresOne", "Transform Rigidbody RequiresOne (Script)", ""},
        {"an unknown class", "NoSuchThing", "Transform", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"no component class", "GameObject", "Transform", "Can't add component because 'GameObject' is not derived from Component."},
        {"a second transform", "Transform", "Transform",
            "Can't add component 'Transform' to Holder because such a component is already added to the game object!"},
        {"a scriptable object script", "ServiceScriptable", "Transform",
            "Can't add script behaviour ServiceScriptable. The script needs to derive from MonoBehaviour!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Halvo::GameObject* gameObject = Made("Holder");
        LogCapture log;
        MonoObject* added = MonoAddComponent(*gameObject, c.className);
        // Also checked for refusals: the list must still be just "Transform", so a refused add
        // leaves nothing behind. For RequiresSeveral the required components stand before the
        // script.
        EXPECT_EQ(classesOf(*gameObject), c.components);
        if (*c.refusal == '\0')
        {
            ASSERT_NE(added, nullptr);
            // The component handed back is the last one, which is the one asked for and not a
            // requirement added on its behalf.
            EXPECT_EQ(added, gameObject->GetComponentAtIndex(gameObject->GetComponentCount() - 1)->GetCachedMonoObject());
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        }
        else
        {
            EXPECT_EQ(added, nullptr);
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Reports()[0].message, c.refusal);
            EXPECT_EQ(log.Reports()[0].mode, kLogLog);
            EXPECT_EQ(log.Reports()[0].context, gameObject);
        }
    }

    // Scripts reach it too, and get null back for a refusal.
    Halvo::GameObject* holder = Made("Scripted");
    LogCapture log;
    // The managed object that stands for the game object; wrapped in a Reference, it is what a
    // script's own call passes.
    MonoObject* holderTwin = ObjectToMonoObjectImpl(holder);
    MonoObject* added = ProbeAddComponent(Reference<Halvo::GameObject>{holderTwin}, MonoStringNew("Rigidbody"));
    EXPECT_EQ(added, ObjectToMonoObjectImpl(holder->QueryComponent<Rigidbody>()));
    // The game object already has a Rigidbody from the call above, so this one is refused, which
    // accounts for the single report.
    EXPECT_EQ(ProbeAddComponent(Reference<Halvo::GameObject>{holderTwin}, MonoStringNew("Rigidbody")), nullptr);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ScriptServices, AbstractScriptsAreRefusedForContentThatRefusesThem)
{
    Registered("AbstractScript");
    // Content made with the version that started refusing them.
    BuildSettings* settings = static_cast<BuildSettings*>(Object::Produce(ClassID(BuildSettings)));
    // The version is put in by reading stored bytes, the way the settings of real content get it,
    // and AwakeFromLoad then completes the load.
    StreamBuilder stored;
    stored.Int(0).String("2.1a1");
    ReadObjectFromBytes(*settings, stored.bytes);
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    // A reference to the slot, so assigning to it replaces the settings that the engine itself
    // looks at.
    Object*& slot = GetManagerContext().m_Managers[ManagerContext::kBuildSettings];
    Object* previous = slot;
    slot = settings;

    Halvo::GameObject* gameObject = Made("Holder");
    LogCapture log;
    EXPECT_EQ(MonoAddComponent(*gameObject, "AbstractScript"), nullptr);
    // One component, the Transform that Made gave it, so the refused script was not left attached.
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Can't add script behaviour 'AbstractScript'. The script class can't be abstract!");
    // The former settings go back before the test's own are destroyed; in the other order the slot
    // would point to a dead object.
    slot = previous;
    DestroyObject(settings);
}

TEST_F(ScriptServices, NewGameObjectsAndScriptableObjectsFromScripts)
{
    EXPECT_EQ(CallText("ServiceScenarios", "NewGameObjectWithoutName"), "New Game Object with a Transform");
    MonoObject* named = ProbeNewGameObject(MonoStringNew("Named"));
    // Goes from the managed object back to the engine object behind it, which shows that the two
    // are linked and that the name arrived.
    EXPECT_EQ(static_cast<Object*>(GetScriptObjectLayout(named)->cachedPtr)->GetName(), "Named");

    Registered("ServiceScriptable");
    Registered("MessageReceiver");
    // Empties the trace so that the Awake checks below see just what creating the object traced.
    TakeTrace();
    {
        SCOPED_TRACE("by name");
        MonoObject* made = CreateScriptableObject(MonoStringNew("ServiceScriptable"));
        ASSERT_NE(made, nullptr);
        const int madeID = GetScriptObjectLayout(made)->instanceID;
        // The service is called here without the probe, so the test records the object for
        // TearDown itself.
        sScriptMadeObjects.push_back(madeID);
        MonoBehaviour* behaviour = dynamic_instanceID_cast<MonoBehaviour*>(madeID);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->GetGameObjectPtr(), nullptr);
        // The object handed to the caller has to be the behaviour's own instance and not a second
        // one of the same class.
        EXPECT_EQ(behaviour->GetInstance(), made);
        EXPECT_EQ(TakeTrace(), "ServiceScriptable.Awake");
    }
    {
        SCOPED_TRACE("by constructor");
        // Here the managed object exists first and its constructor asks for the engine side;
        // "linked" is the script's own verdict, and Awake must have run just as when created by
        // name.
        EXPECT_EQ(CallText("ServiceScenarios", "ScriptableByConstructor"), "linked");
        EXPECT_EQ(TakeTrace(), "ServiceScriptable.Awake");
    }
    const struct
    {
        const char* className;
        const char* error;
    } refusals[] = {
        {"NoSuchScript", "Instance of NoSuchScript couldn't be created because there is no script with that name."},
        {"MessageReceiver", "Instance of MessageReceiver couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    for (const auto& c : refusals)
    {
        SCOPED_TRACE(c.className);
        LogCapture log;
        const size_t live = Object::GetLiveObjectCount();
        EXPECT_EQ(CreateScriptableObject(MonoStringNew(c.className)), nullptr);
        // A refusal must not leave a half-made engine object behind, so the count of live objects
        // has to be unchanged.
        EXPECT_EQ(Object::GetLiveObjectCount(), live);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, c.error);
        EXPECT_EQ(log.Reports()[0].mode, kLogError);
    }
    LogCapture log;
    CreateEngineScriptableObject(nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Instance couldn't be created because type was null.");
    // A script object made without its constructor and of no script stays unlinked.
    log.Clear();
    MonoObject* stray = NewTestScriptObject("MessageReceiver");
    CreateEngineScriptableObject(stray);
    // This 0 is what ProbeCreateEngineScriptableObject goes by when it decides whether there is
    // something to destroy.
    EXPECT_EQ(GetScriptObjectLayout(stray)->instanceID, 0);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Instance of MessageReceiver couldn't be created. The the script class needs to derive from ScriptableObject.");
}

TEST_F(ScriptServices, FindObjectsOfTypeHonoursItsModeTheDontSaveFlagAndActivity)
{
    Halvo::GameObject* active = Made("Active");
    Halvo::GameObject* inactive = Made("Inactive");
    Halvo::GameObject* hidden = Made("Hidden");
    Halvo::GameObject* stored = Made("Stored");
    Halvo::Component* activeBody = Add(*active, "Rigidbody");
    Halvo::Component* inactiveBody = Add(*inactive, "Rigidbody");
    Halvo::Component* hiddenBody = Add(*hidden, "Rigidbody");
    Halvo::Component* storedBody = Add(*stored, "Rigidbody");
    inactive->Deactivate(Halvo::kNormalDeactivate);
    // Takes the body out of the asset search and out of the active scene objects, though its game
    // object is active; searching for anything still finds it.
    hiddenBody->SetHideFlags(4);
    // A persistent object counts as an asset and not as part of the scene, so the asset search
    // lists this body and the active search leaves it out.
    storedBody->SetIsPersistent(true);
    AddScript(*active, "MessageReceiver");
    AddScript(*inactive, "MarkedReceiver");
    AddScript(*active, "OtherScript");

    // Ours, in the order of the identifier table.
    auto ours = [](std::vector<Object*> objects) {
        std::vector<int> listed;
        // Lists the instance IDs in the order the engine walks them. The expected objects are put
        // in that order, so the comparison covers the order without the test having to know it.
        Object::FindAllDerivedObjects(ClassID(Object), &listed);
        std::vector<MonoObject*> ordered;
        for (int instanceID : listed)
        {
            for (Object* object : objects)
            {
                if (object->GetInstanceID() == instanceID)
                    ordered.push_back(ObjectToMonoObjectImpl(object));
            }
        }
        return ordered;
    };
    // Other objects of the type may be alive, so the result is cut down to the test's own ones, in
    // the order they were found.
    auto found = [&](MonoArray* array, const std::vector<Object*>& among) {
        std::vector<MonoObject*> kept;
        for (MonoObject* element : Elements(array))
        {
            for (Object* object : among)
            {
                if (ObjectToMonoObjectImpl(object) == element)
                    kept.push_back(element);
            }
        }
        return kept;
    };
    const std::vector<Object*> bodies = {activeBody, inactiveBody, hiddenBody, storedBody};
    // Index 0 is the Transform and index 1 the Rigidbody, so the scripts start at 2; OtherScript
    // is the second script of the active game object, at 3.
    const std::vector<Object*> scripts = {active->GetComponentAtIndex(2), inactive->GetComponentAtIndex(2), active->GetComponentAtIndex(3)};
    const struct
    {
        const char* what;
        MonoReflectionType* type;
        FindMode mode;
        // A reference to one of the two lists above, which therefore have to outlive the table.
        const std::vector<Object*>& among;
        std::vector<Object*> expected;
    } cases[] = {
        {"assets", EngineType("Rigidbody"), kFindAssets, bodies, {activeBody, inactiveBody, storedBody}},
        {"active scene objects", EngineType("Rigidbody"), kFindActiveSceneObjects, bodies, {activeBody}},
        {"anything", EngineType("Rigidbody"), kFindAnything, bodies, {activeBody, inactiveBody, hiddenBody, storedBody}},
        {"a script class and its subclass", ScriptType("MessageReceiver"), kFindAnything, scripts,
            {active->GetComponentAtIndex(2), inactive->GetComponentAtIndex(2)}},
        {"a script class, active only", ScriptType("MessageReceiver"), kFindActiveSceneObjects, scripts, {active->GetComponentAtIndex(2)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MonoArray* array = FindObjectsOfType(c.type, c.mode);
        ASSERT_NE(array, nullptr);
        // The array is typed as the class asked for, unlike that of
        // MonoGetComponentsImplementation, which is typed as the component base.
        EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array))),
            mono_class_from_mono_type(mono_reflection_type_get_type(c.type)));
        EXPECT_EQ(found(array, c.among), ours(c.expected));
    }
    // Set back before TearDown, so the body is destroyed as the scene object it was made as.
    storedBody->SetIsPersistent(false);

    // From a script, and an empty answer.
    MonoArray* lights = ProbeFindObjectsOfType(EngineType("Light"), kFindAnything);
    ASSERT_NE(lights, nullptr);
    // A valid type with no object gives an empty array, not null, so a script can loop over it
    // without a check.
    EXPECT_EQ(MonoArrayLengthOrZero(lights), 0);

    LogCapture log;
    // A class that is no engine object is an error of the caller: it is reported and the result is
    // null, not an empty array.
    EXPECT_EQ(FindObjectsOfType(ScriptType("CallOutcome"), kFindAnything), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "FindAllObjectsOfType: The type has to be derived from Object. Type is CallOutcome.");
    EXPECT_EQ(log.Reports()[0].mode, kLogError);
    EXPECT_EQ(FindObjectsOfType(nullptr, kFindAnything), nullptr);
}

TEST_F(ScriptServices, FindObjectsOfTypeBeyondItsStackScratch)
{
    std::vector<Halvo::GameObject*> many;
    // 600 objects of one type push the result past the search's fixed scratch space, so what lies
    // beyond it must neither be lost nor counted twice.
    for (int i = 0; i < 600; ++i)
        many.push_back(Made("Many"));
    MonoArray* array = FindObjectsOfType(EngineType("GameObject"), kFindActiveSceneObjects);
    int ours = 0;
    for (MonoObject* element : Elements(array))
    {
        Object* object = static_cast<Object*>(GetScriptObjectLayout(element)->cachedPtr);
        // Adds 0 or 1 per element. The matches are counted by name, since the array may also hold
        // game objects that this test did not make.
        ours += object != nullptr && object->GetName() == "Many";
    }
    EXPECT_EQ(ours, 600);
}
