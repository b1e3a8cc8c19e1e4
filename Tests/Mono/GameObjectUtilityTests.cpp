/*
 * Exercises the rules for attaching and detaching components and the game-object helpers around
 * them, using real engine classes and checking both the component list and the message text.
 * Adding goes by class ID or by class name and brings required components in first; removing is
 * refused while another component still needs the only one of its kind. Refusals come back through
 * an optional error string, while creation from a list of names reports them to the log. The tests
 * share one fixture, which notes instance IDs and destroys whatever is still alive at the end. The
 * broadcast test also depends on a global victim ID and a global record of calls, so both are
 * reset around its use.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Export/Primitives.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Names;

// Gives each test registered engine classes and an empty call record, and cleans up afterwards.
// Objects are made through Make and MakeScript, or handed to Keep when a test creates them by
// other means.
class GameObjectUtility : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        EnsureMessageHandlersBuilt();
        // The call record outlives a single test, so calls left by an earlier one would otherwise
        // be counted here.
        RecordedCalls().clear();
    }
    void TearDown() override
    {
        // IDs are kept rather than pointers because a test may destroy an object itself, or
        // destroying one object may take another along. A stale ID then looks up as null and is
        // skipped, where a stale pointer would be destroyed twice.
        for (int id : m_Kept)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroyObject(object);
        }
    }

    Halvo::GameObject* Make(const std::string& name)
    {
        Halvo::GameObject* gameObject = NewGameObject(name);
        m_Kept.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // Accepts null so that a failed creation can be passed straight in; the caller's own assertion
    // reports the failure.
    void Keep(Object* object)
    {
        if (object != nullptr)
            m_Kept.push_back(object->GetInstanceID());
    }

    // Lists class names in component order, so comparing against it checks the order of adding as
    // well as the content.
    static Names ComponentNames(const Halvo::GameObject& gameObject)
    {
        Names names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
        return names;
    }

    // Builds a script asset with an empty source text and no compiled class behind it. With
    // editorScript false, adding it is refused as not yet compiled; with true, it is refused as an
    // editor script.
    MonoScript* MakeScript(const std::string& name, bool editorScript)
    {
        MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
        script->Reset();
        script->Init("", 0, name, "GameScripts.dll", editorScript);
        script->SetName(name);
        Keep(script);
        return script;
    }

    // Instance IDs to destroy in TearDown, in the order they were noted. An ID whose object is
    // already gone does no harm.
    std::vector<int> m_Kept;
};

// The handlers of the message sent to everyone: one records, the other also destroys a victim.
int gVictimID = 0;
// Records first, so the destroyer's own call is counted whatever the destruction does. The victim
// is looked up by ID on each call; once it is gone the lookup gives null and a further call
// destroys nothing.
void RecordAndDestroyVictim(void* receiver, int messageID, MessageData& data)
{
    RecordMessage(receiver, messageID, data);
    if (Object* victim = Object::IDToPointer(gVictimID))
        DestroyObject(victim);
}

// Binds the same message to two classes with different handlers, so that one receiver can destroy
// another game object in the middle of a broadcast. It is handed to ScopedTestMessageHandlers,
// which limits these handlers to the test that needs them.
void RegisterEveryoneHandlers()
{
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, Halvo::kLayerChanged, &RecordMessage, nullptr);
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, Halvo::kLayerChanged, &RecordAndDestroyVictim, nullptr);
}
}

// Requirements are followed through: adding FixedJoint to an empty game object needs a Rigidbody,
// which needs a Transform, so the list becomes Transform, Rigidbody, FixedJoint. Transform needs
// nothing and stands alone.
TEST_F(GameObjectUtility, RequiredComponentsComeFirst)
{
    struct Case
    {
        const char* add;
        Names components;
    };
    const Case cases[] = {
        {"MeshRenderer", {"Transform", "MeshRenderer"}},
        {"FixedJoint", {"Transform", "Rigidbody", "FixedJoint"}},
        {"Skybox", {"Transform", "Camera", "Skybox"}},
        {"Transform", {"Transform"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.add);
        Halvo::GameObject* gameObject = Make(c.add);
        // Filled in beforehand to show that a successful add leaves the caller's text as it was;
        // it is not cleared.
        std::string error = "untouched";
        Halvo::Component* component = AddComponent(*gameObject, Object::StringToClassID(c.add), nullptr, &error);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(component->GetGameObjectPtr(), gameObject);
        EXPECT_EQ(ComponentNames(*gameObject), c.components);
        // The returned component is the one asked for, not a requirement, and it is last because
        // its requirements went in before it.
        EXPECT_EQ(gameObject->GetComponentAtIndex(gameObject->GetComponentCount() - 1), component);
    }
}

// Most refusals happen before anything is attached, so the component list stays as it was.
// Collider is the exception: its Transform is added first, then producing the abstract class
// fails, and the Transform stays behind.
TEST_F(GameObjectUtility, AddingRefusals)
{
    struct Case
    {
        const char* name;
        int classID;
        const char* existing;
        std::string message;
        Names components;
    };
    const Case cases[] = {
        {"second transform", ClassID(Transform), "Transform",
            "Can't add component 'Transform' to Thing because such a component is already added to the game object!", {"Transform"}},
        {"second rigid body", ClassID(Rigidbody), "Rigidbody",
            "Can't add component 'Rigidbody' to Thing because such a component is already added to the game object!",
            {"Transform", "Rigidbody"}},
        {"not a component", ClassID(Material), nullptr, "Can't add component because 'Material' is not derived from Component.", {}},
        {"a game object", ClassID(GameObject), nullptr, "Can't add component because 'GameObject' is not derived from Component.", {}},
        {"no such class", 5000, nullptr, "Can't add component because '' is not derived from Component.", {}},
        {"abstract, after its requirements", ClassID(Collider), nullptr,
            "Can't add component because the component 'Collider' can't be produced.", {"Transform"}},
        {"script without a script", ClassID(MonoBehaviour), nullptr,
            "Can't add script behaviour because the script couldn't be found.", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Halvo::GameObject* gameObject = Make("Thing");
        // Puts the first copy in place for the duplicate cases. Rigidbody brings its Transform,
        // which is why that case expects two components after the refusal.
        if (c.existing != nullptr)
        {
            ASSERT_NE(AddComponent(*gameObject, c.existing, nullptr), nullptr);
        }
        LogCapture log;
        std::string error;
        EXPECT_EQ(AddComponent(*gameObject, c.classID, nullptr, &error), nullptr);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(ComponentNames(*gameObject), c.components);
        // When the caller takes the error text, the refusal goes there and nothing is logged.
        EXPECT_EQ(log.Count(), 0u);
        // Without an error text the refusal is silent.
        EXPECT_EQ(AddComponent(*gameObject, c.classID, nullptr, nullptr), nullptr);
        EXPECT_EQ(log.Count(), 0u);
    }
}

// Duplicates are refused per class, not in general. The second joint finds the Rigidbody and
// Transform already present and reuses them, so two adds give four components rather than six.
TEST_F(GameObjectUtility, SeveralOfAKindWhereTheClassAllowsIt)
{
    Halvo::GameObject* gameObject = Make("Hinge");
    ASSERT_NE(AddComponent(*gameObject, ClassID(FixedJoint), nullptr, nullptr), nullptr);
    ASSERT_NE(AddComponent(*gameObject, ClassID(FixedJoint), nullptr, nullptr), nullptr);
    EXPECT_EQ(ComponentNames(*gameObject), (Names{"Transform", "Rigidbody", "FixedJoint", "FixedJoint"}));
}

// Both scripts are turned down before any requirement is added, so the game object ends with no
// components at all, not even a Transform.
TEST_F(GameObjectUtility, ScriptRefusals)
{
    struct Case
    {
        const char* name;
        bool editor;
        std::string message;
    };
    const Case cases[] = {
        {"Mover", false, "Script Mover has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {"Tool", true, "Can't add script behaviour Tool because it is an editor script. To attach a script it needs to be outside the 'Editor' folder."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Halvo::GameObject* gameObject = Make("Scripted");
        std::string error;
        EXPECT_EQ(AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript(c.name, c.editor), &error), nullptr);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(gameObject->GetComponentCount(), 0);
    }
}

// Names are matched with upper and lower case kept apart, and the engine namespace is cut off
// before the lookup, so "HalvoEngine.NoSuch" is reported as 'NoSuch'. A class that exists but is
// not a component, such as Object, gets a different message from an unknown one. MonoBehaviour is
// a known component class, but by that name alone there is no script to attach.
TEST_F(GameObjectUtility, AddingByName)
{
    struct Case
    {
        const char* name;
        const char* added;
        std::string message;
    };
    const Case cases[] = {
        {"HalvoEngine.Rigidbody", "Rigidbody", ""},
        {"BoxCollider", "BoxCollider", ""},
        {"Object", nullptr, "Can't add component because 'Object' is not derived from Component."},
        {"HalvoEngine.Material", nullptr, "Can't add component because 'Material' is not derived from Component."},
        {"NoSuchThing", nullptr, "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"HalvoEngine.NoSuch", nullptr, "Can't add component because class 'NoSuch' doesn't exist!"},
        {"rigidbody", nullptr, "Can't add component because class 'rigidbody' doesn't exist!"},
        {"MonoBehaviour", nullptr, "Can't add script behaviour because the script couldn't be found."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Halvo::GameObject* gameObject = Make("Named");
        std::string error;
        Halvo::Component* component = AddComponent(*gameObject, c.name, &error);
        if (c.added != nullptr)
        {
            ASSERT_NE(component, nullptr);
            EXPECT_EQ(component->GetClassName(), c.added);
            // Both classes that succeed here require a Transform, so it holds index 0 ahead of the
            // named component.
            EXPECT_EQ(gameObject->GetComponentAtIndex(0)->GetClassName(), "Transform");
        }
        else
        {
            EXPECT_EQ(component, nullptr);
            EXPECT_EQ(error, c.message);
        }
    }
    std::string error;
    // A null name is handled as an empty one: it is refused with the unknown-class message and
    // quoted as ''. The cast selects the overload that takes a name.
    EXPECT_EQ(AddComponent(*Make("Null"), static_cast<const char*>(nullptr), &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class '' doesn't exist!");
}

TEST_F(GameObjectUtility, AnAddedBehaviourIsActivatedAndDirty)
{
    // The camera registers itself with the behaviour manager when it is activated, so a manager
    // has to be in place for the length of this test.
    ScopedManager<BehaviourManager> behaviours(ManagerContext::kBehaviourManager);
    Halvo::GameObject* gameObject = Make("Eye");
    // Clears the marks left by creation, so the dirty bits checked at the end can only come from
    // adding the camera.
    gameObject->ClearDirty();
    Camera* camera = static_cast<Camera*>(AddComponent(*gameObject, "Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsAddedToManager());
    EXPECT_NE(camera->GetDirtyBits(), 0);
    EXPECT_NE(gameObject->GetDirtyBits(), 0);
}

// A component may leave only if no remaining component requires its class, or if another of the
// same class stays. The index to remove counts the requirements that were brought in: two joints
// give Transform, Rigidbody, FixedJoint, FixedJoint, so index 1 is the body. Each dependant is
// named once per instance, in list order, which is why FixedJoint appears twice in that message.
TEST_F(GameObjectUtility, RemovingRefusedWhileOthersDependOnTheOnlyOneOfItsKind)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> add;
        int remove;
        std::string message;
    };
    const Case cases[] = {
        {"renderer needs the transform", {"MeshRenderer"}, 0, "Can't remove Transform because MeshRenderer depend on it!"},
        {"two dependants in list order", {"MeshRenderer", "BoxCollider"}, 0,
            "Can't remove Transform because MeshRenderer, BoxCollider depend on it!"},
        {"two joints on one body", {"FixedJoint", "FixedJoint"}, 1, "Can't remove Rigidbody because FixedJoint, FixedJoint depend on it!"},
        {"nothing depends on a collider", {"BoxCollider"}, 1, ""},
        {"nothing depends on a joint", {"FixedJoint"}, 2, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Halvo::GameObject* gameObject = Make("Body");
        for (const char* name : c.add)
            ASSERT_NE(AddComponent(*gameObject, name, nullptr), nullptr);
        Halvo::Component* departing = gameObject->GetComponentAtIndex(c.remove);
        const int count = gameObject->GetComponentCount();
        // Unlike adding, a successful removal empties the text, so "stale" must be gone in the
        // cases that expect an empty message.
        std::string error = "stale";
        const bool removed = RemoveComponent(*departing, &error);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(removed, c.message.empty());
        if (removed)
        {
            // Removal only detaches. The component is still alive and no longer belongs to a game
            // object, so the test has to destroy it.
            EXPECT_EQ(departing->GetGameObjectPtr(), nullptr);
            EXPECT_EQ(gameObject->GetComponentCount(), count - 1);
            DestroyObject(departing);
        }
        else
        {
            // A refusal changes nothing: the component keeps its owner and its place in the list.
            EXPECT_EQ(departing->GetGameObjectPtr(), gameObject);
            EXPECT_EQ(gameObject->GetComponentAtIndex(c.remove), departing);
        }
    }
}

TEST_F(GameObjectUtility, ASecondOfTheSameKindMayGo)
{
    // Two transforms can only come from the unchecked game-object level.
    Halvo::GameObject* gameObject = Make("Twin");
    Transform* first = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    Transform* second = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    gameObject->AddComponent(first);
    gameObject->AddComponent(second);
    ASSERT_NE(AddComponent(*gameObject, "MeshRenderer", nullptr), nullptr);

    std::string error;
    // The renderer still has the first transform to rely on. Once the second has gone, the first
    // is the only one left and the same call on it is refused.
    EXPECT_TRUE(RemoveComponent(*second, &error));
    EXPECT_EQ(error, "");
    DestroyObject(second);
    EXPECT_FALSE(RemoveComponent(*first, &error));
    EXPECT_EQ(error, "Can't remove Transform because MeshRenderer depend on it!");

    // A detached component needs nothing.
    Transform* loose = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    // Also shows that null is accepted for the error text when the caller does not want it.
    EXPECT_TRUE(RemoveComponent(*loose, nullptr));
    DestroyObject(loose);
}

namespace
{
// The suite name ends in DeathTest because googletest runs such suites ahead of the others, before
// other tests have had a chance to start threads.
class GameObjectUtilityDeathTest : public GameObjectUtility
{
};
}

// Runs in a fresh process: the extra rule stays in the requirement table for the rest of the run.
TEST_F(GameObjectUtilityDeathTest, ARequirementOfABaseClassDoesNotHoldBackADerivedComponent)
{
    // Expectations that fail in the child process would not reach the parent, so the findings are
    // folded into the exit code: 0 only if the box collider could go and the transform could not.
    // The count of three shows that the box collider met the light's demand for a Collider:
    // Transform, BoxCollider and Light, with nothing extra. The empty pattern accepts whatever the
    // child prints.
    EXPECT_EXIT(
        {
            // A light that asks for a collider of any kind.
            AddRequiredClassIMPL("Light", "Collider");
            Halvo::GameObject* gameObject = NewGameObject("Lamp");
            Halvo::Component* box = AddComponent(*gameObject, "BoxCollider", nullptr);
            Halvo::Component* light = AddComponent(*gameObject, "Light", nullptr);
            const bool set = box != nullptr && light != nullptr && gameObject->GetComponentCount() == 3;
            // The rule names class 56 itself, never the box collider's own class.
            std::string boxError = "stale";
            const bool boxRemoved = set && RemoveComponent(*box, &boxError) && boxError.empty();
            // The transform is named exactly by the light's rules: it stays.
            std::string transformError;
            const bool transformKept = set && !RemoveComponent(*gameObject->GetComponentAtIndex(0), &transformError)
                && transformError == "Can't remove Transform because Light depend on it!";
            std::exit(boxRemoved && transformKept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A script behaviour is named after its script with " (Script)" added, and falls back to its class
// name while no script is set. Other components use their class name.
TEST_F(GameObjectUtility, ComponentNamesForMessages)
{
    Halvo::GameObject* gameObject = Make("Named");
    Halvo::Component* rigidbody = AddComponent(*gameObject, "Rigidbody", nullptr);
    EXPECT_EQ(GetComponentOrScriptName(*rigidbody), "Rigidbody");
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    // This behaviour is never attached to a game object, so nothing else would destroy it.
    Keep(behaviour);
    EXPECT_EQ(GetComponentOrScriptName(*behaviour), "MonoBehaviour");
    behaviour->SetScript(PPtr<MonoScript>(MakeScript("Mover", false)), nullptr);
    EXPECT_EQ(GetComponentOrScriptName(*behaviour), "Mover (Script)");
}

// The list of class names ends at the null pointer. An unknown name is logged and skipped, and the
// rest are still added: Rigidbody brings Transform, 'NoSuch' yields the one report, and
// BoxCollider follows.
TEST_F(GameObjectUtility, CreatingAGameObjectReportsWhatCannotBeAdded)
{
    LogCapture log;
    Halvo::GameObject& gameObject = CreateGameObject("Crate", "Rigidbody", "NoSuch", "BoxCollider", nullptr);
    Keep(&gameObject);
    EXPECT_EQ(gameObject.GetName(), "Crate");
    EXPECT_TRUE(gameObject.IsActive());
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "Rigidbody", "BoxCollider"}));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Can't add component because class 'NoSuch' doesn't exist!");
    EXPECT_EQ(log.Reports()[0].mode, 1);

    // With no names given the game object is left bare; a Transform comes only through a component
    // that asks for it.
    Halvo::GameObject& empty = CreateGameObject("Empty", nullptr);
    Keep(&empty);
    EXPECT_EQ(empty.GetComponentCount(), 0);
}

// Each primitive gets four components in a fixed order, with the collider ahead of the renderer.
// Cylinder has no collider class of its own here and shares CapsuleCollider with Capsule.
TEST_F(GameObjectUtility, Primitives)
{
    struct Case
    {
        int type;
        const char* name;
        const char* collider;
    };
    const Case cases[] = {
        {kPrimitiveSphere, "Sphere", "SphereCollider"},
        {kPrimitiveCapsule, "Capsule", "CapsuleCollider"},
        {kPrimitiveCylinder, "Cylinder", "CapsuleCollider"},
        {kPrimitiveCube, "Cube", "BoxCollider"},
        {kPrimitivePlane, "Plane", "MeshCollider"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Halvo::GameObject* primitive = CreatePrimitive(c.type);
        ASSERT_NE(primitive, nullptr);
        Keep(primitive);
        EXPECT_EQ(primitive->GetName(), c.name);
        EXPECT_TRUE(primitive->IsActive());
        EXPECT_EQ(ComponentNames(*primitive), (Names{"Transform", "MeshFilter", c.collider, "MeshRenderer"}));
        EXPECT_EQ(log.Count(), 0u);
        // No built-in resources file is open here: the mesh and material references stay null.
        EXPECT_EQ(primitive->QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID(), 0);
        Renderer* renderer = primitive->QueryComponent<Renderer>();
        // The renderer has its single material slot even though the reference in it is null, so
        // the count and the content are checked apart.
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 0);
    }
    // Types outside the five known ones, whether just past the end, negative or far off, give null
    // instead of a game object.
    for (int type : {5, -1, 1000})
        EXPECT_EQ(CreatePrimitive(type), nullptr);
}

// Only active game objects are found, in the order they were tagged. The hidden one has the right
// tag but is inactive, and the other one has tag 14 instead of 13, so the result is first, then
// second.
TEST_F(GameObjectUtility, FindingByTag)
{
    const unsigned kTag = 13;
    Halvo::GameObject* first = Make("first");
    Halvo::GameObject* other = Make("other");
    Halvo::GameObject* hidden = Make("hidden");
    Halvo::GameObject* second = Make("second");
    Make("untagged");
    first->SetTag(kTag);
    other->SetTag(kTag + 1);
    hidden->SetTag(kTag);
    hidden->Deactivate(Halvo::kNormalDeactivate);
    second->SetTag(kTag);

    EXPECT_EQ(FindGameObjectWithTag(kTag), first);
    // Starts with a wrong entry to show that the search replaces the contents of the vector and
    // does not append to them.
    std::vector<Halvo::GameObject*> found = {other};
    FindGameObjectsWithTag(kTag, found);
    EXPECT_EQ(found, (std::vector<Halvo::GameObject*>{first, second}));

    // Re-tagging moves a game object to the end of the list.
    first->SetTag(kTag);
    EXPECT_EQ(FindGameObjectWithTag(kTag), second);

    // Tag 0 matches nothing, although the game object named "untagged" was never given a tag. The
    // list version still empties the vector it is given.
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);
    FindGameObjectsWithTag(0, found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(FindGameObjectWithTag(kTag + 7), nullptr);
}

// Sends one message to four game objects while a handler destroys one of them. Active objects must
// hear it exactly once, the inactive one not at all, and the broadcast must survive an entry
// vanishing from under it.
TEST_F(GameObjectUtility, EveryActiveGameObjectHearsTheMessage)
{
    ScopedTestMessageHandlers handlers(&RegisterEveryoneHandlers);
    RecordingComponent* awake = new RecordingComponent(kRecordingClassA);
    RecordingComponent* asleep = new RecordingComponent(kRecordingClassA);
    RecordingComponent* destroyer = new RecordingComponent(kRecordingClassB);
    RecordingComponent* victim = new RecordingComponent(kRecordingClassA);
    Make("awake")->AddComponent(awake);
    Halvo::GameObject* sleeper = Make("asleep");
    sleeper->AddComponent(asleep);
    sleeper->Deactivate(Halvo::kNormalDeactivate);
    Make("destroyer")->AddComponent(destroyer);
    Halvo::GameObject* victimObject = Make("victim");
    victimObject->AddComponent(victim);
    // Taken before the broadcast because the pointer may not be followed afterwards, while the ID
    // can still be looked up.
    const int victimID = victimObject->GetInstanceID();
    gVictimID = victimID;
    // Attaching and deactivating come before this point, so only calls caused by the broadcast are
    // counted.
    RecordedCalls().clear();

    MessageData data;
    data.SetData(7, nullptr);
    SendMessageToEveryone(Halvo::kLayerChanged, data);
    // Disarms the destroying handler, so a later message cannot act on an old ID.
    gVictimID = 0;

    std::vector<ComponentCall> heard = RecordedCallsOf("OnLayersChanged");
    // Counts the calls one component received and checks that each carried the value 7 set above.
    // It compares addresses only, so it can also be asked about a component that has been
    // destroyed.
    auto heardBy = [&heard](Object* component) {
        int count = 0;
        for (const ComponentCall& call : heard)
        {
            if (call.component == component)
            {
                EXPECT_EQ(call.value, 7);
                ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(heardBy(awake), 1);
    EXPECT_EQ(heardBy(destroyer), 1);
    EXPECT_EQ(heardBy(asleep), 0);
    // The victim hears the message only if its turn came before the destroyer's; either way
    // the destroyed game object is never visited afterwards.
    EXPECT_EQ(Object::IDToPointer(victimID), nullptr);
    EXPECT_LE(heardBy(victim), 1);
}
