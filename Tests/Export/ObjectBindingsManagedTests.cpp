// The object, game object, component, behaviour and layer calls as scripts make them, and the
// managed identity of engine objects: null tests of destroyed objects, tags and their errors,
// the component getters, finding, cloning, primitives and walking a transform's children.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Time.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Fixture for tests that call static methods of the script class ObjectApi and check the answer
// against engine objects. Make creates and records game objects, Twin turns an engine object into
// its script object, and EngineObjectOf goes the other way through the instance ID. Script methods
// mostly answer with short texts, one letter or field per fact, so that one call can check several
// facts at once.
class ObjectBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        // Tag and layer names are shared by all tests, so the defaults are registered both before
        // a test and after it; some tests add names of their own.
        RegisterDefaultTagsAndLayerMasks();
        m_Api = GetTestScriptClass("ObjectApi");
        ASSERT_NE(m_Api, nullptr);
    }

    void TearDown() override
    {
        // Several tests destroy recorded objects themselves, so an ID may no longer lead to an
        // object. The null check lets those pass.
        for (int id : m_Made)
            if (Object* object = Object::IDToPointer(id))
                DestroyObject(object);
        RegisterDefaultTagsAndLayerMasks();
    }

    Halvo::GameObject& Make(const char* name, const char* component = nullptr)
    {
        // With the default null component the name list ends right after Transform.
        Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", component, nullptr);
        m_Made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Dereferenced without a check: the game objects passed in were created with a Transform, or
    // copied from one that was.
    Transform& TransformOf(Halvo::GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }

    // A static method of the test scripts' ObjectApi, which must not throw.
    MonoObject* Api(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallStaticScriptMethod(m_Api, method, arguments);
    }

    // For methods that return a managed string; the cast is unchecked, so a method returning a
    // boxed value has to go through ApiValue instead.
    std::string ApiText(const char* method, std::initializer_list<void*> arguments = {})
    {
        return MonoStringToCpp(reinterpret_cast<MonoString*>(Api(method, arguments)));
    }

    template <class T>
    T ApiValue(const char* method, std::initializer_list<void*> arguments = {})
    {
        // Value results come back boxed. T must match the boxed type exactly, as nothing checks
        // it, and a null result reads as a default T.
        MonoObject* boxed = Api(method, arguments);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }

    static MonoObject* Twin(Object* object) { return ObjectToMonoObjectImpl(object); }
    // An empty text makes an empty managed string, which is not the same as null; tests that want
    // a null string pass nullptr themselves.
    static MonoString* Text(const std::string& text) { return mono_string_new(mono_domain_get(), text.c_str()); }

    // The engine object a script got back.
    static Object* EngineObjectOf(MonoObject* twin)
    {
        // Going through the instance ID gives null for a script object whose engine object has
        // been destroyed, where a cached pointer would still look valid.
        return twin != nullptr ? Object::IDToPointer(GetScriptObjectLayout(twin)->instanceID) : nullptr;
    }

    MonoClass* m_Api = nullptr;
    std::vector<int> m_Made;
};

const char kObjectUndefinedTag[] = "HalvoEngine.HalvoException: GameObject has undefined tag!";
const char kObjectNotAttached[] = "HalvoEngine.HalvoException: The component is not attached to any game object!";
// Nothing follows the colon: this exception carries an empty message. The one for a null game
// object in AddByType further down has the usual text instead, so the two are told apart by this
// ending.
const char kObjectNullReference[] = "System.NullReferenceException: ";
} // namespace

TEST_F(ObjectBindings, DestroyedObjectsTestAsNullButKeepTheirIdentifier)
{
    Halvo::GameObject& first = Make("First");
    Halvo::GameObject& second = Make("Second");
    MonoObject* a = Twin(&first);
    MonoObject* b = Twin(&second);
    // Read now because the object is gone by the time the hash code is compared with it.
    const int firstID = first.GetInstanceID();

    // Flags: set, == null, != null, == other, != other, Equals(other), Equals(null), Equals("...").
    const struct
    {
        MonoObject* left;
        MonoObject* right;
        const char* expected;
    } live[] = {
        {a, a, "TFTTFTFF"},
        {a, b, "TFTFTFFF"},
        {a, nullptr, "TFTFTFFF"},
        // A second twin lookup is the same script object, and equal.
        {a, Twin(&first), "TFTTFTFF"},
    };
    // Read against the flag list, TFTTFTFF for an object and itself means set, not null, equal by
    // operator and by Equals, and equal neither to null nor to a string. Against another object or
    // null, only the three comparisons with the other operand change.
    for (const auto& c : live)
        EXPECT_EQ(ApiText("Identity", {c.left, c.right}), c.expected);

    DestroyObject(&first);
    DestroyObject(&second);
    // Two destroyed objects and a destroyed one and null all compare as null.
    EXPECT_EQ(ApiText("Identity", {a, nullptr}), "FTFTFTTT");
    // FTFTFTTT says that the object tests as not set and as null, equals the other destroyed
    // object, and that Equals returns true for null and even for a string.
    EXPECT_EQ(ApiText("Identity", {a, b}), "FTFTFTTT");
    // The hash code is the instance ID and outlasts the object, so a destroyed object used as a
    // key in a script's hash table can still be found there.
    EXPECT_EQ(ApiValue<int>("HashCode", {a}), firstID);

    // Every required use of a destroyed object raises the null-reference exception.
    EXPECT_EQ(ApiText("NameOutcome", {a}), kObjectNullReference);
    EXPECT_EQ(ApiText("CloneOutcome", {a}), kObjectNullReference);
    EXPECT_EQ(ApiText("CloneOutcome", {nullptr}), kObjectNullReference);
}

TEST_F(ObjectBindings, NamesHideFlagsAndLoadSurvival)
{
    Halvo::GameObject& gameObject = Make("Named");
    MonoObject* twin = Twin(&gameObject);
    EXPECT_EQ(ApiText("Name", {twin}), "Named");
    Api("Rename", {twin, Text("Renamed")});
    EXPECT_EQ(gameObject.GetName(), "Renamed");
    // A component answers with its game object's name.
    EXPECT_EQ(ApiText("Name", {Twin(&TransformOf(gameObject))}), "Renamed");

    int flags = 5;
    // The value crosses as a plain number in both directions; 5 has two bits set, so keeping a
    // single flag would be noticed.
    Api("SetHideFlags", {twin, &flags});
    EXPECT_EQ(gameObject.GetHideFlags(), 5);
    EXPECT_EQ(ApiValue<int>("HideFlagsOf", {twin}), 5);

    // Null is accepted and ignored; a live object is kept across level loads.
    Api("KeepAcrossLoads", {nullptr});
    Api("KeepAcrossLoads", {twin});
    EXPECT_EQ(gLoadLevel.m_DontDestroyOnLoad.count(PPtr<Object>(&gameObject)), 1u);
    // The set belongs to a global that outlives the test, while the game object is destroyed in
    // TearDown; the entry must not stay behind.
    gLoadLevel.m_DontDestroyOnLoad.clear();
}

TEST_F(ObjectBindings, TheFifteenComponentGettersOfGameObjectsAndComponents)
{
    // Declared before the carrier, since the rigidbody, collider and joint are created with the
    // physics in place.
    ScopedPhysics physics(&CreateBulletSDK);
    // One component per getter, some of them derived types: the renderer, collider and particle
    // emitter getters ask for a base class and have to find MeshRenderer, BoxCollider and
    // EllipsoidParticleEmitter.
    Halvo::GameObject& carrier = CreateGameObject("Carrier", "Transform", "Rigidbody", "Camera", "Light", "Animation",
        "ConstantForce", "MeshRenderer", "AudioSource", "GUIText", "GUITexture", "BoxCollider", "HingeJoint",
        "EllipsoidParticleEmitter", nullptr);
    m_Made.push_back(carrier.GetInstanceID());
    Halvo::GameObject& bare = Make("Bare");

    const struct
    {
        const char* property;
        // The class the getter should look for, or -1 where the getter is expected to give null
        // even on the carrier.
        int classID;
    } getters[] = {
        {"transform", kClassID_Transform}, {"rigidbody", kClassID_Rigidbody}, {"camera", kClassID_Camera},
        {"light", kClassID_Light}, {"animation", kClassID_Animation}, {"constantForce", kClassID_ConstantForce},
        {"renderer", kClassID_Renderer}, {"audio", kClassID_AudioSource}, {"guiText", kClassID_GUIText},
        {"networkView", -1}, {"guiElement", kClassID_GUIElement}, {"guiTexture", kClassID_GUITexture},
        {"collider", kClassID_Collider}, {"hingeJoint", kClassID_HingeJoint}, {"particleEmitter", kClassID_ParticleEmitter},
    };
    for (const auto& getter : getters)
    {
        // The expected object comes from the engine's own lookup by class. That also settles
        // guiElement, for which the carrier has two candidates, the text and the texture: the
        // getter must pick the one the engine picks.
        Object* expected = getter.classID != -1 ? carrier.QueryComponentImplementation(getter.classID) : nullptr;
        if (getter.classID != -1)
        {
            // Without this a component missing from the carrier would make both sides null and the
            // comparison would pass.
            ASSERT_NE(expected, nullptr) << getter.property;
        }
        const std::string onGameObject = std::string("HalvoEngine.GameObject:get_") + getter.property + "()";
        const std::string onComponent = std::string("HalvoEngine.Component:get_") + getter.property + "()";
        ManagedResult fromGameObject = CallManaged(onGameObject.c_str(), Twin(&carrier), {});
        // The component form is called on the Transform, so the getter has to go through the game
        // object to reach the other components.
        ManagedResult fromComponent = CallManaged(onComponent.c_str(), Twin(&TransformOf(carrier)), {});
        EXPECT_EQ(fromGameObject.exception, "") << getter.property;
        EXPECT_EQ(fromGameObject.value, Twin(expected)) << getter.property;
        EXPECT_EQ(fromComponent.value, Twin(expected)) << getter.property;

        // Only the transform is found on a bare game object.
        Object* onBare = getter.classID == kClassID_Transform ? &TransformOf(bare) : nullptr;
        // A missing component comes back as a null reference and not as an exception; with onBare
        // null, both sides of the comparison are null.
        EXPECT_EQ(CallManaged(onGameObject.c_str(), Twin(&bare), {}).value, Twin(onBare)) << getter.property;
        EXPECT_EQ(CallManaged(onComponent.c_str(), Twin(&TransformOf(bare)), {}).value, Twin(onBare)) << getter.property;
    }
    EXPECT_EQ(CallManaged("HalvoEngine.Component:get_gameObject()", Twin(&TransformOf(carrier)), {}).value, Twin(&carrier));
}

TEST_F(ObjectBindings, AComponentWithoutGameObjectRaisesWhereItNeedsOne)
{
    // An object made directly by class ID belongs to no game object. It is not recorded, so the
    // test destroys it itself at the end.
    Object* detached = Object::Produce(kClassID_Light);
    // Five outcomes raise the same exception, and the closing TF comes from two flags that are
    // answered without a game object.
    EXPECT_EQ(ApiText("Detached", {Twin(detached)}), std::string(kObjectNotAttached) + "|" + kObjectNotAttached + "|" + kObjectNotAttached
        + "|" + kObjectNotAttached + "|" + kObjectNotAttached + "|TF");
    DestroyObject(detached);
}

TEST_F(ObjectBindings, TagsAreCheckedByNameBeforeAnythingChanges)
{
    Halvo::GameObject& player = Make("Tagged");
    Halvo::GameObject& other = Make("Other");
    MonoObject* twin = Twin(&player);
    MonoObject* component = Twin(&TransformOf(player));

    EXPECT_EQ(ApiText("Tag", {twin}), "Untagged");
    // An empty outcome means that nothing was thrown. The engine side is then checked by number,
    // since tags are stored as numbers and turned into names when read.
    EXPECT_EQ(ApiText("SetTag", {twin, Text("Player")}), "");
    EXPECT_EQ(player.GetTag(), unsigned(StringToTag("Player")));
    EXPECT_EQ(ApiText("ComponentTag", {component}), "Player");

    const struct
    {
        const char* method;
        // A game object for the plain methods and its Transform for the ones named Component; both
        // reach the same tag.
        MonoObject* target;
        MonoString* tag;
        const char* expected;
    } cases[] = {
        {"CompareTag", twin, Text("Player"), "T"},
        {"CompareTag", twin, Text("Finish"), "F"},
        {"CompareTag", twin, Text("Nope"), "HalvoEngine.HalvoException: Tag: Nope is not defined!"},
        {"CompareTag", twin, nullptr, "HalvoEngine.HalvoException: Tag:  is not defined!"},
        {"ComponentCompareTag", component, Text("Player"), "T"},
        {"ComponentCompareTag", component, Text("Untagged"), "F"},
        {"SetTag", twin, Text("Nope"), "HalvoEngine.HalvoException: Tag: Nope is not defined!"},
        {"SetComponentTag", component, Text(""), "HalvoEngine.HalvoException: Tag:  is not defined!"},
        {"CompareTag", nullptr, Text("Player"), kObjectNullReference},
    };
    // A null name and an empty one are reported alike, with nothing between the two spaces of the
    // message, and neither counts as Untagged.
    for (const auto& c : cases)
        EXPECT_EQ(ApiText(c.method, {c.target, c.tag}), c.expected) << c.method;
    // The refused names left the tag as it was.
    EXPECT_EQ(player.GetTag(), unsigned(StringToTag("Player")));

    // The text gives the single result, a colon, the names of all results each with a comma, and
    // the array's element type. The type is still GameObject when nothing is found, so an empty
    // result is a typed, empty array and not null.
    EXPECT_EQ(ApiText("FindWithTag", {Text("Player")}), "Tagged:Tagged,GameObject");
    other.SetTag(StringToTag("Player"));
    EXPECT_EQ(ApiText("FindWithTag", {Text("Player")}), "Tagged:Tagged,Other,GameObject");
    EXPECT_EQ(ApiText("FindWithTag", {Text("Finish")}), "null:GameObject");
    EXPECT_EQ(ApiText("FindWithTag", {Text("Nope")}), "HalvoEngine.HalvoException: Tag: Nope is not defined!");

    // A tag number without a name cannot be read back.
    player.SetTag(12345);
    // The number 12345 was set directly in the engine, past the check by name that scripts go
    // through, so the failure appears on reading.
    EXPECT_EQ(ApiText("Tag", {twin}), kObjectUndefinedTag);
    EXPECT_EQ(ApiText("ComponentTag", {component}), kObjectUndefinedTag);

    // The component's tag name is read before the component: a bad name raises its own exception
    // even for a destroyed component, a good one the null reference.
    DestroyObject(&player);
    EXPECT_EQ(ApiText("ComponentCompareTag", {component, Text("Nope")}), "HalvoEngine.HalvoException: Tag: Nope is not defined!");
    EXPECT_EQ(ApiText("ComponentCompareTag", {component, Text("Player")}), kObjectNullReference);
    // The game object's call works in the opposite order from the component's: the destroyed
    // object is noticed first, so even an undefined name gives the null reference.
    EXPECT_EQ(ApiText("CompareTag", {twin, Text("Nope")}), kObjectNullReference);
}

TEST_F(ObjectBindings, LayersByNumberAndName)
{
    RegisterLayer(9, "Pieces");
    // Slots without a name are no layer and no tag of the empty name.
    RegisterLayer(10, "");
    RegisterTag(20000, "");
    const struct
    {
        int layer;
        const char* name;
    } names[] = {{0, "Default"}, {4, "Water"}, {9, "Pieces"}, {31, ""}, {-1, ""}, {32, ""}, {1 << 30, ""}};
    // Numbers outside 0 to 31 and slots without a name both read as an empty name and raise
    // nothing. The const_cast is there because arguments are void pointers; the int is passed by
    // value and the case is not changed.
    for (const auto& c : names)
        EXPECT_EQ(ApiText("LayerToName", {const_cast<int*>(&c.layer)}), c.name) << c.layer;
    const struct
    {
        const char* name;
        int layer;
    } numbers[] = {{"Default", 0}, {"Pieces", 9}, {"Nope", -1}, {"", -1}};
    for (const auto& c : numbers)
        EXPECT_EQ(ApiValue<int>("NameToLayer", {Text(c.name)}), c.layer) << c.name;
    // Slot 10 was registered with an empty name, so a lookup that compared names alone would
    // answer 10 for a null or empty name instead of -1.
    EXPECT_EQ(ApiValue<int>("NameToLayer", {nullptr}), -1);
    // The same for tags: with number 20000 registered under the empty name, a null tag must still
    // be refused and not be taken for 20000.
    EXPECT_EQ(ApiText("SetTag", {Twin(&Make("Blank")), nullptr}), "HalvoEngine.HalvoException: Tag:  is not defined!");

    Halvo::GameObject& gameObject = Make("Layered");
    MonoObject* twin = Twin(&gameObject);
    LogCapture log;
    // Layer 9 is stored, then 32 and -1 are refused with one message each, so the layer stays 9.
    // The upper end is exclusive: 31 is the highest layer.
    for (int layer : {9, 32, -1})
        Api("SetLayer", {twin, &layer});
    EXPECT_EQ(ApiValue<int>("Layer", {twin}), 9);
    EXPECT_EQ(log.CountContaining("A game object can only be in one layer. The layer needs to be in the range [0...32]"), 2);
}

TEST_F(ObjectBindings, ActivityEnabledStaticAndTheRetiredAnimationCalls)
{
    Halvo::GameObject& gameObject = Make("Active", "Light");
    MonoObject* twin = Twin(&gameObject);
    // Asking for Behaviour finds the Light, since the lookup accepts derived classes.
    Behaviour* light = gameObject.QueryComponent<Behaviour>();
    MonoObject* lightTwin = Twin(light);
    const struct
    {
        bool active;
        // Chooses whether the script sets the state on the game object or through the light's own
        // view of it. Either way both flags in the expected text change together, because there is
        // one state behind them.
        bool throughComponent;
        const char* expected;
    } cases[] = {{false, false, "FF"}, {true, false, "TT"}, {false, true, "FF"}, {true, true, "TT"}};
    for (const auto& c : cases)
    {
        bool active = c.active, through = c.throughComponent;
        EXPECT_EQ(ApiText("Activity", {twin, lightTwin, &active, &through}), c.expected);
        EXPECT_EQ(gameObject.IsActive(), c.active);
    }
    // Disabling comes first, so the second pass shows a real change back to enabled instead of the
    // state the light started with.
    for (bool enabled : {false, true})
    {
        EXPECT_EQ(ApiText("Enabled", {lightTwin, &enabled}), enabled ? "T" : "F");
        EXPECT_EQ(light->GetEnabled(), enabled);
    }
    EXPECT_EQ(ApiText("Static", {twin}), "F");

    LogCapture log;
    // Two empty outcomes joined by a bar: neither call throws, each leaves a log message.
    EXPECT_EQ(ApiText("AnimationCalls", {twin}), "|");
    EXPECT_TRUE(log.Contains("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();"));
    EXPECT_TRUE(log.Contains("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();"));
}

TEST_F(ObjectBindings, FindingByPathCloningAndInstantiating)
{
    Halvo::GameObject& root = Make("Root");
    Halvo::GameObject& child = Make("Child");
    TransformOf(child).SetParent(&TransformOf(root));
    // Paths match with and without a leading slash, and a path that fails at its last name gives
    // null, not the deepest match.
    EXPECT_EQ(EngineObjectOf(Api("Find", {Text("Root/Child")})), &child);
    EXPECT_EQ(EngineObjectOf(Api("Find", {Text("/Root")})), &root);
    EXPECT_EQ(Api("Find", {Text("Root/Nobody")}), nullptr);
    EXPECT_EQ(Api("Find", {nullptr}), nullptr);

    // The suffix goes on the root of the copy alone; the copied child keeps the plain name Child.
    Object* clone = EngineObjectOf(Api("Clone", {Twin(&root)}));
    ASSERT_NE(clone, nullptr);
    m_Made.push_back(clone->GetInstanceID());
    EXPECT_EQ(clone->GetName(), "Root(Clone)");
    Transform& cloneTransform = TransformOf(*static_cast<Halvo::GameObject*>(clone));
    ASSERT_EQ(cloneTransform.GetChildrenCount(), 1);
    EXPECT_EQ(cloneTransform.GetChild(0)->GetName(), "Child");

    // Instantiating a component copies its game object and places that.
    float x = 1, y = 2, z = 3;
    // The script gets back the same kind of object it passed in, here a Transform. The copy's game
    // object is therefore taken from it and recorded, since destroying the Transform by itself
    // would leave the rest behind.
    Object* placed = EngineObjectOf(Api("InstantiateAt", {Twin(&TransformOf(root)), &x, &y, &z}));
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->GetClassID(), kClassID_Transform);
    Transform* placedTransform = static_cast<Transform*>(placed);
    m_Made.push_back(placedTransform->GetGameObject().GetInstanceID());
    EXPECT_EQ(placedTransform->GetName(), "Root(Clone)");
    EXPECT_EQ(placedTransform->GetPosition(), Vector3f(1, 2, 3));
}

TEST_F(ObjectBindings, PrimitivesOfKindsZeroToFour)
{
    const struct
    {
        int kind;
        const char* name;
        // The collider expected on each kind. The cylinder shares the capsule collider, as there
        // is no cylinder class in this table.
        int collider;
    } kinds[] = {{0, "Sphere", kClassID_SphereCollider}, {1, "Capsule", kClassID_CapsuleCollider},
        {2, "Cylinder", kClassID_CapsuleCollider}, {3, "Cube", kClassID_BoxCollider}, {4, "Plane", kClassID_MeshCollider}};
    // The colliders are created along with the primitives, so the physics has to be in place
    // before the loop.
    ScopedPhysics physics(&CreateBulletSDK);
    for (const auto& c : kinds)
    {
        int kind = c.kind;
        Object* made = EngineObjectOf(Api("Primitive", {&kind}));
        ASSERT_NE(made, nullptr) << c.name;
        m_Made.push_back(made->GetInstanceID());
        // The cast holds because the script call returns the new game object itself, not one of
        // its components.
        Halvo::GameObject& gameObject = *static_cast<Halvo::GameObject*>(made);
        EXPECT_EQ(gameObject.GetName(), c.name);
        EXPECT_NE(gameObject.QueryComponentImplementation(kClassID_Transform), nullptr) << c.name;
        EXPECT_NE(gameObject.QueryComponentImplementation(kClassID_MeshFilter), nullptr) << c.name;
        EXPECT_NE(gameObject.QueryComponentImplementation(kClassID_MeshRenderer), nullptr) << c.name;
        EXPECT_NE(gameObject.QueryComponentImplementation(c.collider), nullptr) << c.name;
    }
    // The numbers just outside 0 to 4 give null and raise nothing.
    for (int kind : {5, -1})
        EXPECT_EQ(Api("Primitive", {&kind}), nullptr) << kind;
}

TEST_F(ObjectBindings, TheTransformEnumeratorReadsTheCountAtEachStep)
{
    Halvo::GameObject& parent = Make("Parent");
    for (const char* name : {"A", "B", "C"})
        TransformOf(Make(name)).SetParent(&TransformOf(parent));
    // The walk gives A, B and C in the order they were attached; the closing A is the first child,
    // read once more after the walk.
    EXPECT_EQ(ApiText("Children", {Twin(&TransformOf(parent))}), "A,B,C,A");

    // A child leaving during the walk shortens it: the one after it moves into its place and
    // is skipped.
    Halvo::GameObject& leaver = Make("Leaver");
    TransformOf(leaver).SetParent(&TransformOf(parent));
    Halvo::GameObject& last = Make("Last");
    TransformOf(last).SetParent(&TransformOf(parent));
    // The walk starts with five children. Leaver stands at index 3; once it goes, the count is 4
    // and Last moves down to index 3, so the next step, index 4, ends the walk without having
    // visited Last.
    EXPECT_EQ(ApiText("Children", {Twin(&TransformOf(parent))}), "A,B,C,Leaver,A");
    EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 4);
}

TEST_F(ObjectBindings, CollisionMembers)
{
    ScopedPhysics physics(&CreateBulletSDK);
    Rigidbody* body = physics.NewBody("Body", Vector3f(0, 0, 0));
    Halvo::GameObject& wall = Make("Wall", "BoxCollider");
    MonoObject* bodyTwin = Twin(body);
    MonoObject* colliderTwin = Twin(wall.QueryComponentImplementation(kClassID_Collider));
    float vx = 2.5f;
    bool withBody = true, withoutBody = false;
    // The two calls differ only in the rigidbody. With one, the other object is the body's, named
    // Body; without one it falls back to the collider's, named Wall.
    EXPECT_EQ(ApiText("CollisionMembers", {bodyTwin, colliderTwin, &vx, &withBody}), "2.5|2|2|Body");
    EXPECT_EQ(ApiText("CollisionMembers", {bodyTwin, colliderTwin, &vx, &withoutBody}), "2.5|2|2|Wall");
}

namespace
{
// A stand-alone record whose destructor adds to a counter owned by the test, so deletion can be
// observed without touching freed memory. The counter has to outlive the record.
struct ObjectBindingsRecord : RefCounted
{
    explicit ObjectBindingsRecord(int* deleted) : m_Deleted(deleted) {}
    ~ObjectBindingsRecord() override { ++*m_Deleted; }
    void Cleanup() override {}
    int* m_Deleted;
};

// The collector scans native stacks conservatively: handles are made on a thread of their own,
// whose stack is gone when the test lets go of them, and kept only by the script.
void KeepRefCountedHandles(MonoClass* api, MonoClass* klass, RefCounted* a, RefCounted* b)
{
    // Fetched on the calling thread and captured, because mono_domain_get answers for the current
    // thread and the new one has no domain until it is attached.
    MonoDomain* domain = mono_domain_get();
    std::thread maker([=] {
        MonoThread* thread = mono_thread_attach(domain);
        // Record a is handed over twice, which makes two separate script objects for one record;
        // comparing them shows that equality goes by record and not by handle.
        for (RefCounted* record : {a, a, b})
            CallStaticScriptMethod(api, "Keep", {RefCountedToMonoObjectImpl(record, klass)});
        // Managed code may run only on an attached thread, and the thread has to be detached again
        // before it ends.
        mono_thread_detach(thread);
    });
    maker.join();
}
} // namespace

TEST_F(ObjectBindings, RefCountedHandlesCompareByRecordAndReleaseWhenCollected)
{
    // The animation state's script class is borrowed for the handles; the record behind them is
    // the test's own type.
    MonoClass* klass = GetMonoManager()->GetCommonClasses().animationState;
    ASSERT_NE(klass, nullptr);
    int deleted = 0;
    ObjectBindingsRecord* kept = new ObjectBindingsRecord(&deleted);
    // This is the engine's reference, counted apart from the script references that the handles
    // add.
    kept->Retain();
    ObjectBindingsRecord* other = new ObjectBindingsRecord(&deleted);
    other->Retain();
    KeepRefCountedHandles(m_Api, klass, kept, other);
    // Two, one for each handle made of this record; the engine's own reference is not part of this
    // count.
    EXPECT_EQ(kept->GetScriptRefCount(), 2);

    // Kept handles 0 and 1 hold one record, 2 the other; -1 stands for null.
    const struct
    {
        int left;
        int right;
        bool equal;
    } cases[] = {{0, 1, true}, {0, 2, false}, {0, -1, false}};
    // Handles 0 and 1 are different script objects on one record and must be equal. A handle
    // against null is unequal, and does not raise.
    for (const auto& c : cases)
        EXPECT_EQ(ApiValue<bool>("KeptEqual", {const_cast<int*>(&c.left), const_cast<int*>(&c.right)}), c.equal);
    int first = 0;
    // The hash is the record's address cut down to an int, so two handles that compare equal also
    // hash alike.
    EXPECT_EQ(ApiValue<int>("KeptHash", {&first}), int(reinterpret_cast<intptr_t>(kept)));

    // Collected handles give back their script counts on the main thread; the record the engine
    // let go of goes with its last handle, the other stays for its engine reference.
    kept->Release();
    // The engine reference was dropped just before, so from here the script handles alone keep
    // that record alive. The test does not use the pointer again, as the record may go during the
    // loop.
    Api("DropKept");
    for (int round = 0; round < 2; ++round)
    {
        // Finalizing merely queues the release; the count changes when the queue is processed on
        // this thread. That is why the two calls alternate in this order.
        Api("CollectAndFinalize");
        RefCounted::ProcessQueuedScriptReleases();
    }
    EXPECT_EQ(deleted, 1);
    // Safe to read because the engine's reference still holds this record; releasing that
    // reference next deletes it and brings the counter to 2.
    EXPECT_EQ(other->GetScriptRefCount(), 0);
    other->Release();
    EXPECT_EQ(deleted, 2);
}

TEST_F(ObjectBindings, TheGUILayoutSwitchAndTheChangeMarkOfScriptableObjects)
{
    MonoScript* behaviourScript = NewScriptAsset("ObjectProbe");
    MonoScript* assetScript = NewScriptAsset("ObjectProbeAsset");
    Halvo::GameObject& gameObject = Make("Scripted");
    std::string error;
    // The reason for a refusal comes back through the error string, which the assertion prints.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(gameObject, kClassID_MonoBehaviour, behaviourScript, &error));
    ASSERT_NE(behaviour, nullptr) << error;
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    for (bool use : {false, true})
    {
        EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(CallManaged("ObjectProbe:GuiLayout(bool)", behaviour->GetInstance(), {&use}).value)), use ? "T" : "F");
        EXPECT_EQ(behaviour->GetUseGUILayout(), use);
    }

    // A scriptable object is a MonoBehaviour without a game object. It is produced, reset and then
    // given its script, after which it must have a script instance.
    MonoBehaviour* asset = static_cast<MonoBehaviour*>(Object::Produce(kClassID_MonoBehaviour));
    asset->Reset();
    asset->SetScript(PPtr<MonoScript>(assetScript), nullptr);
    ASSERT_NE(asset->GetInstance(), nullptr);
    // The setup above may itself have marked the object as changed. Clearing first means that the
    // bits found afterwards come from MarkChanged.
    asset->ClearDirty();
    EXPECT_EQ(CallManaged("ObjectProbeAsset:MarkChanged()", asset->GetInstance(), {}).exception, "");
    EXPECT_NE(asset->GetDirtyBits(), 0);
    // The objects using the scripts are destroyed before the script assets. The game object is
    // recorded as well, but TearDown skips an ID that no longer leads to an object.
    DestroyObject(asset);
    DestroyObject(&gameObject);
    DestroyObject(behaviourScript);
    DestroyObject(assetScript);
}

namespace
{
// The object services reached through the bindings, with the managers they need: scripts found
// by name, delayed calls run by hand and the world playing.
class ObjectServiceBindings : public ObjectBindings
{
protected:
    // The base class comes first because it brings up the managed runtime, which the script class
    // lookup needs. The delayed call manager then goes into the global manager slot where the
    // bindings look for it.
    void SetUp() override
    {
        ObjectBindings::SetUp();
        m_Service = GetTestScriptClass("ObjectServiceApi");
        ASSERT_NE(m_Service, nullptr);
        m_DelayedCalls = static_cast<DelayedCallManager*>(Object::Produce(kClassID_DelayedCallManager));
        GetManagerContext().m_Managers[ManagerContext::kDelayedCallManager] = m_DelayedCalls;
        // Saved to be put back in TearDown, since the flag is global and other tests may depend on
        // it.
        m_WasPlaying = gIsWorldPlaying;
        gIsWorldPlaying = true;
    }

    void TearDown() override
    {
        // The order matters: game objects go first, while their scripts and the delayed call
        // manager still exist, then the scripts, then the manager, whose slot is emptied before it
        // is destroyed so that nothing can reach it afterwards.
        ObjectBindings::TearDown();
        for (MonoScript* script : m_Scripts)
        {
            // Erased before the script is destroyed, as the key is built from the live pointer; a
            // set entry left behind would refer to a script that is gone.
            GetMonoManager()->GetScripts().erase(PPtr<MonoScript>(script));
            DestroyObject(script);
        }
        GetManagerContext().m_Managers[ManagerContext::kDelayedCallManager] = nullptr;
        DestroyObject(m_DelayedCalls);
        gIsWorldPlaying = m_WasPlaying;
        // Take returns the trace and empties it, so that calls traced here do not show up in the
        // next test.
        CallStaticScriptMethod(GetTestScriptClass("Trace"), "Take");
    }

    // A script the manager finds by name, as loaded data registers its scripts.
    MonoScript* Register(const char* className)
    {
        // Each call makes a new asset, even for a class name registered before, and all of them
        // are recorded for TearDown.
        MonoScript* script = NewScriptAsset(className);
        GetMonoManager()->GetScripts().insert(PPtr<MonoScript>(script));
        m_Scripts.push_back(script);
        return script;
    }

    MonoBehaviour* AddScript(Halvo::GameObject& gameObject, const char* className)
    {
        MonoScript* script = Register(className);
        std::string error;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(gameObject, kClassID_MonoBehaviour, script, &error));
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a pointer.
        EXPECT_NE(behaviour, nullptr) << error;
        return behaviour;
    }

    std::string ServiceText(const char* method, std::initializer_list<void*> arguments)
    {
        return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticScriptMethod(m_Service, method, arguments)));
    }

    static MonoObject* TypeOf(MonoClass* klass)
    {
        // Script methods that take a System.Type need the managed type object, not the class
        // pointer; this makes one from the class.
        return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    }
    static MonoObject* EngineType(const char* name) { return TypeOf(GetMonoManager()->GetMonoClass(name, "HalvoEngine")); }
    static MonoObject* ScriptType(const char* name) { return TypeOf(GetTestScriptClass(name)); }

    // All bits of the mask are set, so calls are run whatever their mode.
    void RunDelayedCalls() { m_DelayedCalls->Update(~0); }

    MonoClass* m_Service = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
    std::vector<MonoScript*> m_Scripts;
    bool m_WasPlaying = false;
};
} // namespace

TEST_F(ObjectServiceBindings, MessagesFromGameObjectsAndFromTheirComponents)
{
    Halvo::GameObject& parent = Make("P");
    Halvo::GameObject& child = Make("C");
    TransformOf(child).SetParent(&TransformOf(parent));
    AddScript(parent, "ObjectReceiver");
    AddScript(child, "ObjectReceiver");
    // A component without a game object, used for the case where the component form has no one to
    // send to. It isn't recorded, so the end of the test destroys it.
    MonoObject* detached = Twin(Object::Produce(kClassID_Light));
    int five = 5;
    // The script parameter is an object, so the number has to be boxed; the other int arguments
    // are passed by address.
    MonoObject* boxedFive = mono_value_box(mono_domain_get(), mono_get_int32_class(), &five);

    const struct
    {
        Halvo::GameObject* target;
        // 0 to 2 go through the game object and 3 to 5 through a component: the object itself,
        // then upwards to its parents, then down to its children. The traces show the order, C
        // before P going up and P before C going down.
        int how;
        const char* method;
        MonoObject* value;
        // First whether a receiver was found, then the calls in the order they ran. A failing call
        // gives the exception text instead.
        const char* expected;
    } cases[] = {
        {&child, 0, "Ping", nullptr, "T|C.Ping"},
        {&child, 1, "Ping", nullptr, "T|C.Ping P.Ping"},
        {&parent, 2, "Ping", nullptr, "T|P.Ping C.Ping"},
        {&child, 3, "Take", boxedFive, "T|C.Take5"},
        {&child, 4, "Ping", nullptr, "T|C.Ping P.Ping"},
        {&parent, 5, "Ping", nullptr, "T|P.Ping C.Ping"},
        // An argument to a method without parameters is dropped.
        {&child, 0, "Ping", boxedFive, "T|C.Ping"},
        {&child, 0, "Missing", nullptr, "F|"},
        {nullptr, 0, "Ping", nullptr, kObjectNullReference},
        {nullptr, 3, "Ping", nullptr, kObjectNotAttached},
    };
    for (const auto& c : cases)
    {
        MonoObject* gameObject = c.target != nullptr ? Twin(c.target) : nullptr;
        // With no target the game object argument is null and the component is the detached one,
        // so the two forms fail differently: a null reference against a component that is not
        // attached.
        MonoObject* component = c.target != nullptr ? Twin(&TransformOf(*c.target)) : detached;
        int how = c.how;
        EXPECT_EQ(ServiceText("Send", {gameObject, component, &how, Text(c.method), c.value}), c.expected) << c.how << " " << c.method;
    }
    // An inactive game object hears nothing, but a broadcast still reaches its children.
    parent.Deactivate(Halvo::kNormalDeactivate);
    // The child is activated explicitly, so that the parent alone is inactive and the broadcast
    // below has someone to reach.
    TransformOf(child).GetGameObject().Activate();
    int send = 0, broadcast = 2;
    EXPECT_EQ(ServiceText("Send", {Twin(&parent), nullptr, &send, Text("Ping"), nullptr}), "F|");
    EXPECT_EQ(ServiceText("Send", {Twin(&parent), nullptr, &broadcast, Text("Ping"), nullptr}), "T|C.Ping");
    DestroyObject(EngineObjectOf(detached));
}

TEST_F(ObjectServiceBindings, ComponentsByTypeAndNameAndAddedByType)
{
    Halvo::GameObject& gameObject = Make("Holder", "Light");
    AddScript(gameObject, "ObjectProbe");
    MonoObject* go = Twin(&gameObject);
    MonoObject* component = Twin(&TransformOf(gameObject));

    const struct
    {
        // The expected text has four parts: the single lookup through the game object and through
        // a component, then the full list through each. For Behaviour both the light and the
        // script match, and the single lookup gives Light, the one added first.
        MonoObject* type;
        const char* expected;
    } types[] = {
        {EngineType("Light"), "Light|Light|Component:Light,|Component:Light,"},
        {EngineType("Behaviour"), "Light|Light|Component:Light,ObjectProbe,|Component:Light,ObjectProbe,"},
        {ScriptType("ObjectProbe"), "ObjectProbe|ObjectProbe|Component:ObjectProbe,|Component:ObjectProbe,"},
        {EngineType("Camera"), "null|null|Component:|Component:"},
        {nullptr, "null|null|null|null"},
    };
    // A null type gives null for the lists as well, unlike Camera, which is a valid type without a
    // match and gives an empty list of type Component.
    for (const auto& c : types)
        EXPECT_EQ(ServiceText("Components", {go, component, c.type}), c.expected);
    // The name lookup covers engine classes and script classes alike, and an unknown name gives
    // null quietly.
    EXPECT_EQ(ServiceText("ComponentByName", {go, Text("Light")}), "Light");
    EXPECT_EQ(ServiceText("ComponentByName", {go, Text("ObjectProbe")}), "ObjectProbe");
    EXPECT_EQ(ServiceText("ComponentByName", {go, Text("Nope")}), "null");

    // AddComponent(Type) passes the type's full name; a type that is no component is refused.
    Register("ObjectReceiver");
    LogCapture log;
    EXPECT_EQ(ServiceText("AddByType", {go, EngineType("AudioSource")}), "AudioSource");
    EXPECT_EQ(ServiceText("AddByType", {go, ScriptType("ObjectReceiver")}), "ObjectReceiver");
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
    EXPECT_EQ(ServiceText("AddByType", {go, EngineType("GameObject")}), "null");
    // Counted exactly: the two successful additions logged nothing, so this one message belongs to
    // GameObject, and the next lines can take it from index 0.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Can't add component because 'GameObject' is not derived from Component.");
    EXPECT_EQ(log.Reports()[0].mode, kLogLog);
    // Here the exception has the full message, unlike the empty one that the other calls raise for
    // a null or destroyed object.
    EXPECT_EQ(ServiceText("AddByType", {nullptr, EngineType("AudioSource")}), "System.NullReferenceException: Object reference not set to an instance of an object");
}

TEST_F(ObjectServiceBindings, NewGameObjectsAndFindingByType)
{
    Object* unnamed = EngineObjectOf(CallStaticScriptMethod(m_Service, "NewGameObject", {nullptr}));
    ASSERT_NE(unnamed, nullptr);
    m_Made.push_back(unnamed->GetInstanceID());
    // A null name is replaced by this default; a Transform is added without being asked for.
    EXPECT_EQ(unnamed->GetName(), "New Game Object");
    EXPECT_NE(static_cast<Halvo::GameObject*>(unnamed)->QueryComponentImplementation(kClassID_Transform), nullptr);
    MonoObject* namedTwin = CallStaticScriptMethod(m_Service, "NewGameObject", {Text("Named")});
    Object* named = EngineObjectOf(namedTwin);
    ASSERT_NE(named, nullptr);
    m_Made.push_back(named->GetInstanceID());
    EXPECT_EQ(named->GetName(), "Named");
    // The object built by the script constructor must be the one the engine later hands out. A
    // second script object for the same game object would break comparisons by reference.
    EXPECT_EQ(Twin(named), namedTwin);

    MonoObject* lights = EngineType("Light");
    EXPECT_EQ(ServiceText("FindFirst", {lights}), "null");
    EXPECT_EQ(ServiceText("FindCounts", {lights}), "0,0,0,0,");
    Halvo::GameObject& lit = Make("Lit", "Light");
    Halvo::GameObject& dark = Make("Dark", "Light");
    dark.Deactivate(Halvo::kNormalDeactivate);
    Halvo::GameObject& hidden = Make("Hidden", "Light");
    // Hide flags of 4 keep this light out of the scene searches and out of the third count below.
    hidden.QueryComponentImplementation(kClassID_Light)->SetHideFlags(4);
    EXPECT_EQ(ServiceText("FindFirst", {lights}), "Lit");
    // Scene objects (twice), everything but the never saved, everything.
    EXPECT_EQ(ServiceText("FindCounts", {lights}), "1,1,2,3,");

    LogCapture log;
    // A type that is no engine object gives null instead of an empty array, shown as -1, in
    // contrast to the zeros above for a valid type without objects.
    EXPECT_EQ(ServiceText("FindCounts", {TypeOf(mono_get_string_class())}), "-1,-1,-1,-1,");
    EXPECT_EQ(ServiceText("FindFirst", {TypeOf(mono_get_string_class())}), "null");
    // Four searches in FindCounts and one in FindFirst, each with its own message.
    EXPECT_EQ(log.CountContaining("FindAllObjectsOfType: The type has to be derived from Object. Type is String."), 5);
    (void)lit;
}

TEST_F(ObjectServiceBindings, DestroyingAtTheRunPointOrAtOnce)
{
    std::vector<int> targets;
    for (int how = 0; how < 4; ++how)
    {
        // Every way of destroying gets a fresh target, and the ID is kept because the pointer
        // cannot be used once the target is gone.
        Halvo::GameObject& target = Make("Target");
        targets.push_back(target.GetInstanceID());
        EXPECT_EQ(ServiceText("DestroyOutcome", {Twin(&target), &how}), "");
    }
    // The immediate form is gone at once; the three delayed forms, all with delay 0, at the
    // next run point.
    EXPECT_EQ(Object::IDToPointer(targets[3]), nullptr);
    // The delayed forms must leave the object usable for the rest of the frame, even with a delay
    // of 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(Object::IDToPointer(targets[i]), nullptr) << i;
    RunDelayedCalls();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Object::IDToPointer(targets[i]), nullptr) << i;

    // Null and destroyed objects do nothing.
    for (int how = 0; how < 4; ++how)
    {
        EXPECT_EQ(ServiceText("DestroyOutcome", {nullptr, &how}), "");
        EXPECT_EQ(ServiceText("DestroyOutcome", {Twin(Object::IDToPointer(targets[0])), &how}), "");
    }
    // Calls that had nothing to destroy must not leave an entry waiting in the queue.
    EXPECT_EQ(m_DelayedCalls->GetQueuedCallCount(), 0u);
}

TEST_F(ObjectServiceBindings, InvocationsByNameOnTheirOwnComponent)
{
    Halvo::GameObject& gameObject = Make("Invoker");
    // Two components of the same script on one game object, so that the tests below show whether
    // invocations belong to the component or to the whole object.
    MonoObject* first = AddScript(gameObject, "ObjectReceiver")->GetInstance();
    MonoObject* second = AddScript(gameObject, "ObjectReceiver")->GetInstance();

    const struct
    {
        float rate;
        bool repeating;
        const char* outcome;
    } rates[] = {
        {0.0f, false, ""},
        {0.0f, true, ""},
        {0.5f, true, ""},
        {-1.0f, true, "HalvoEngine.HalvoException: Invoke repeat rate has to be larger than 0.00001F)"},
        {0.000001f, true, "HalvoEngine.HalvoException: Invoke repeat rate has to be larger than 0.00001F)"},
        {std::numeric_limits<float>::quiet_NaN(), true, "HalvoEngine.HalvoException: Invoke repeat rate has to be larger than 0.00001F)"},
    };
    // Zero is accepted for a repeating call although it lies below the limit in the message, while
    // -1 and 0.000001 are refused. NaN is refused too: a check written as rate below limit is
    // false for NaN and would let it through.
    for (const auto& c : rates)
    {
        float delay = 0, rate = c.rate;
        bool repeating = c.repeating;
        EXPECT_EQ(ServiceText("InvokeOutcome", {first, Text("Ping"), &delay, &rate, &repeating}), c.outcome) << c.rate;
        const bool queued = *c.outcome == '\0';
        // The flags stand for any invocation, one of A, and one of B. With Ping queued the result
        // is TFF; a refused call must leave nothing queued, giving FFF.
        EXPECT_EQ(ServiceText("Pending", {first}), queued ? "TFF" : "FFF") << c.rate;
        // A null name cancels all of the component's invocations, so the next rate starts from an
        // empty queue.
        CallStaticScriptMethod(m_Service, "Cancel", {first, nullptr});
    }

    // Cancelling by name leaves other names and the other component's invocations queued.
    float delay = 10, rate = 0;
    bool once = false;
    for (MonoObject* target : {first, second})
        for (const char* name : {"A", "B"})
            ServiceText("InvokeOutcome", {target, Text(name), &delay, &rate, &once});
    CallStaticScriptMethod(m_Service, "Cancel", {first, Text("A")});
    // A is gone and B remains on the first component, while the second, which has the same names
    // queued, still shows all three flags.
    EXPECT_EQ(ServiceText("Pending", {first}), "TFT");
    EXPECT_EQ(ServiceText("Pending", {second}), "TTT");
    CallStaticScriptMethod(m_Service, "Cancel", {first, nullptr});
    EXPECT_EQ(ServiceText("Pending", {first}), "FFF");
    CallStaticScriptMethod(m_Service, "Cancel", {second, nullptr});

    // When due, the method runs; a method the script lacks does nothing.
    float now = 0;
    ServiceText("InvokeOutcome", {first, Text("Ping"), &now, &rate, &once});
    ServiceText("InvokeOutcome", {second, Text("Missing"), &now, &rate, &once});
    LogCapture log;
    RunDelayedCalls();
    // One entry in the trace: Ping ran once on the first component, and Missing on the second left
    // neither a trace nor a log message, though it was taken from the queue.
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticScriptMethod(GetTestScriptClass("Trace"), "Take"))), "Invoker.Ping");
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(m_DelayedCalls->GetQueuedCallCount(), 0u);
}

TEST_F(ObjectServiceBindings, ScriptableObjectsByNameAndByConstructorAndBuiltinResources)
{
    // Creating by name goes through the manager's registered scripts; without this line the lookup
    // would fail as it does for Nope below.
    Register("ObjectProbeAsset");
    LogCapture log;
    MonoObject* byName = CallStaticScriptMethod(m_Service, "CreateByName", {Text("ObjectProbeAsset")});
    ASSERT_NE(EngineObjectOf(byName), nullptr);
    m_Made.push_back(EngineObjectOf(byName)->GetInstanceID());
    MonoObject* byConstructor = CallStaticScriptMethod(m_Service, "CreateByConstructor", {});
    ASSERT_NE(EngineObjectOf(byConstructor), nullptr);
    m_Made.push_back(EngineObjectOf(byConstructor)->GetInstanceID());
    // When the script constructor runs first, the engine object has to adopt that very script
    // object as its instance instead of making another.
    EXPECT_EQ(static_cast<MonoBehaviour*>(EngineObjectOf(byConstructor))->GetInstance(), byConstructor);
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());

    EXPECT_EQ(CallStaticScriptMethod(m_Service, "CreateByName", {Text("Nope")}), nullptr);
    EXPECT_TRUE(log.Contains("Instance of Nope couldn't be created because there is no script with that name."));

    // Built-in resources by name, only when of the requested class.
    LogCapture quiet;
    EXPECT_EQ(CallStaticScriptMethod(m_Service, "Builtin", {EngineType("Material"), Text("No-Such-Resource.mat")}), nullptr);
    // The type is no engine class, so nothing can match it; the call gives null and does not
    // raise.
    EXPECT_EQ(CallStaticScriptMethod(m_Service, "Builtin", {TypeOf(mono_get_string_class()), Text("Default-Diffuse.mat")}), nullptr);
}

// The built-in resources file, written by the asset writer with a mesh at the cube's file ID, is
// where a script's lookup by name finds the resource: of its class or a base class, never of another.
TEST_F(ObjectServiceBindings, BuiltinResourcesAreFoundInTheBuiltinResourcesFileByNameAndClass)
{
    TemporaryFolder folder("builtin");
    ASSERT_FALSE(folder.GetPath().empty());
    const std::string file = folder.Join("halvo default resources");
    const SInt32 cubeFileID = 10202;
    {
        // The source mesh lives in this block alone. It is destroyed once the file is written, so
        // the mesh found later must have been loaded from the file.
        Mesh* written = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        written->Reset();
        written->SetName("Cube.mb");
        AssetFileWriter writer(kResourcePath);
        writer.AddObject(*written, cubeFileID);
        ASSERT_TRUE(writer.WriteFile(file));
        DestroyObject(written);
    }
    PathNamePersistentManager persistent(0, 2);
    // The built-in resource path is redirected to the temporary file, so the lookup uses its
    // normal path and needs no installed resources.
    persistent.SetPathRemap(kResourcePath, file);
    // Registered only when absent, because the resource manager is shared and may know the name
    // already.
    if (GetBuiltinResourceManager().GetResources().count("Cube.mb") == 0)
        GetBuiltinResourceManager().RegisterResource(cubeFileID, "Cube.mb", "Mesh");

    LogCapture log;
    Object* found = EngineObjectOf(CallStaticScriptMethod(m_Service, "Builtin", {EngineType("Mesh"), Text("Cube.mb")}));
    ASSERT_NE(found, nullptr);
    // The ID is derived from the path and file ID, so this shows that the mesh is the one stored
    // in the file and not some other mesh of the same name.
    EXPECT_EQ(found->GetInstanceID(), persistent.GetInstanceIDFromPathAndFileID(kResourcePath, cubeFileID));
    EXPECT_EQ(found->GetClassID(), ClassID(Mesh));
    EXPECT_EQ(static_cast<Mesh*>(found)->GetName(), std::string("Cube.mb"));
    // Asked for as any engine object, the same mesh; as a material, nothing, and quietly.
    EXPECT_EQ(EngineObjectOf(CallStaticScriptMethod(m_Service, "Builtin", {EngineType("Object"), Text("Cube.mb")})), found);
    EXPECT_EQ(CallStaticScriptMethod(m_Service, "Builtin", {EngineType("Material"), Text("Cube.mb")}), nullptr);
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());

    // Destroyed here, while the folder and the persistent manager it was loaded through still
    // exist; it is not in the recorded list.
    DestroyObject(found);
}

namespace
{
// Kept at file level because the time manager takes a plain function as its clock, which cannot
// capture a local. Tests move time by changing this value.
double sObjectBindingsClock = 0.0;
double ReadObjectBindingsClock()
{
    return sObjectBindingsClock;
}
} // namespace

TEST_F(ObjectServiceBindings, CoroutinesByNameAndAHandleDroppedWhileItWaits)
{
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(kClassID_TimeManager));
    // The clock is replaced before ResetTime, so that time starts from the test's clock and not
    // from the real one.
    TestSeams::SetRealtimeClock(*time, &ReadObjectBindingsClock);
    time->ResetTime();
    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = time;
    // One frame by hand. The clock moves first, then the time manager reads it, and then the
    // delayed calls, which resume coroutines, run against the new time. The trace is taken last
    // and holds what was written since the previous frame.
    auto frame = [&] {
        sObjectBindingsClock += 1.0 / 60.0;
        time->Update();
        RunDelayedCalls();
        return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticScriptMethod(GetTestScriptClass("Trace"), "Take")));
    };

    Halvo::GameObject& gameObject = Make("Counting");
    MonoBehaviour* behaviour = AddScript(gameObject, "ObjectCoroutines");
    MonoObject* instance = behaviour->GetInstance();
    const std::string start = "ObjectCoroutines:StartByName(string,string)";
    EXPECT_EQ(CallManaged(start.c_str(), instance, {Text("Count"), Text("A")}).Text(), "started");
    // Two steps show up here and one in each later frame, because the trace also covers what ran
    // when the coroutine was started, before this frame.
    EXPECT_EQ(frame(), "A0 A1");
    EXPECT_EQ(frame(), "A2");
    {
        LogCapture log;
        // An unknown method gives null to the script, shown as none, together with the log
        // message, and no exception.
        EXPECT_EQ(CallManaged(start.c_str(), instance, {Text("Nope"), Text("B")}).Text(), "none");
        EXPECT_TRUE(log.Contains("Coroutine 'Nope' couldn't be started!"));
    }
    // Stopping by another name leaves it; by its own name ends it.
    CallManaged("ObjectCoroutines:StopByName(string)", instance, {Text("Other")});
    EXPECT_EQ(frame(), "A3");
    CallManaged("ObjectCoroutines:StopByName(string)", instance, {Text("Count")});
    // An empty trace shows that the coroutine ended; its next step would have been A4.
    EXPECT_EQ(frame(), "");

    // The handle is dropped on a thread of its own, so no stale copy on this stack keeps it; once
    // it is collected the coroutine still runs to its next steps.
    MonoDomain* domain = mono_domain_get();
    // The thread captures the domain and the instance by value and is joined before the
    // collection, so its stack, which the collector would scan for references, no longer exists by
    // then.
    std::thread starter([=] {
        MonoThread* thread = mono_thread_attach(domain);
        CallManaged("ObjectCoroutines:StartAndDrop()", instance, {});
        mono_thread_detach(thread);
    });
    starter.join();
    for (int round = 0; round < 2; ++round)
    {
        Api("CollectAndFinalize");
        // Collecting a handle queues its cleanup, which is carried out here on the main thread.
        // The coroutine itself must survive this, since it is still waiting for its next step.
        Coroutine::ProcessQueuedCleanups();
    }
    MonoObject* alive = CallStaticScriptMethod(GetTestScriptClass("ObjectCoroutines"), "DroppedHandleAlive");
    ASSERT_NE(alive, nullptr);
    // Checked first, as otherwise the steps below would prove nothing: a handle still alive could
    // be what keeps the coroutine going.
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(alive)));
    EXPECT_EQ(frame(), "D0 D1");
    EXPECT_EQ(frame(), "D2");

    // The game object goes first, with its coroutines, while the time manager is still in place.
    // The slot is then emptied before the manager is destroyed, so that the global does not point
    // to freed memory.
    DestroyObject(&gameObject);
    GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
    DestroyObject(time);
}
