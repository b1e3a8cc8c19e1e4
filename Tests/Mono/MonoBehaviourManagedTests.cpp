// Script behaviours on the real runtime: the lifecycle of a behaviour loaded from a stored scene
// or added by a script, its instance, the managers it joins, and the engine messages and calls
// that reach its script.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <unistd.h>

// Runs script classes on live behaviours and compares the text that the scripts trace and the
// reports that the engine logs with literal expectations. A case builds its objects through the
// fixture, empties the trace left by the set-up, acts, and reads what the act itself traced, from
// TakeTrace or as the result of Frame. Since reading empties the shared trace, a forgotten read
// shows up in the next comparison. The stored-scene cases first write a file and destroy what they
// wrote, so the objects under test come from loading alone.
class Collision;
class Collider;

namespace
{
// TEST_F uses the fixture's name as the suite name, so this alias makes the tests report as
// ScriptBehaviour while the class itself stays ScriptBehaviourTest.
typedef ScriptBehaviourTest ScriptBehaviour;

// A scene file in a folder of its own, read back by a fresh persistent manager.
class StoredScene
{
public:
    // The folder is checked with EXPECT and not ASSERT, since a fatal gtest assertion returns from
    // its function and cannot be used in a constructor.
    StoredScene()
    {
        m_Folder = MakeTestFolder("behaviour");
        EXPECT_FALSE(m_Folder.empty());
        m_Path = m_Folder + "/level1";
        m_Manager.reset(new PathNamePersistentManager(0, 2));
    }
    // The order matters: the manager goes before the file it may have read, and the file goes
    // before its folder because rmdir removes empty folders only. Loaded objects are destroyed by
    // the tests, which do so while the scene can still map file ID 1 to the script.
    ~StoredScene()
    {
        m_Manager.reset();
        std::remove(m_Path.c_str());
        rmdir(m_Folder.c_str());
    }

    // Writes the objects under file IDs from 1 in order.
    bool Write(const std::vector<Object*>& objects)
    {
        AssetFileWriter writer(m_Path);
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(*objects[i], SInt32(i + 1));
        return writer.WriteFile(m_Path);
    }

    // Loads the file as a new run of the player would.
    bool Load()
    {
        // The separate reset ends the old manager before the next one is built. With the second
        // reset alone, the new manager would be constructed while the old one still existed.
        m_Manager.reset();
        m_Manager.reset(new PathNamePersistentManager(0, 2));
        return m_Manager->LoadFileCompletely(m_Path, nullptr, -1) == 0;
    }

    // Goes from path and file ID to an instance ID and from there to the pointer, so it gives the
    // loaded objects only after Load. The tests pass 4 for the behaviour and 1 for the script.
    Object* Loaded(SInt32 fileID) { return Object::IDToPointer(m_Manager->GetInstanceIDFromPathAndFileID(m_Path, fileID)); }
    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Folder;
    std::string m_Path;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

// Stores a scene of a script asset of the class and a game object carrying a Transform and a
// behaviour of that script, or naming none, as file IDs 1 to 4; what it stored is destroyed, so
// the scene lives in the file alone, and what the scripts traced meanwhile is dropped.
bool StoreBehaviourScene(StoredScene& scene, const char* className, bool namesScript)
{
    MonoScript* script = NewScriptAsset(className);
    Halvo::GameObject* gameObject = NewGameObject("Stored");
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    gameObject->AddComponent(transform);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    behaviour->Reset();
    gameObject->AddComponent(behaviour);
    // The script is attached once the behaviour sits on its game object, so it starts as a
    // component would and may trace at once; the TakeTrace below drops that. Without a name the
    // script asset is still written, which keeps the behaviour at file ID 4 in both variants.
    if (namesScript)
        behaviour->SetScript(script, nullptr);
    ScriptBehaviourTest::TakeTrace();
    // The position in this list fixes the file IDs: index 0, the script, becomes 1 and index 3,
    // the behaviour, becomes 4. Reordering it would break the tests' Loaded calls and the report
    // text that names file ID 4.
    const bool written = scene.Write({script, gameObject, transform, behaviour});
    // The game object goes first, while the script that its behaviour runs still exists. Disabling
    // on the way out can trace an OnDisable, hence the second TakeTrace below.
    DestroyObject(gameObject);
    DestroyObject(script);
    ScriptBehaviourTest::TakeTrace();
    return written;
}

// What ConvertTestCollision hands out. It is null except while the engine message test runs, which
// fills it before sending and clears it at the end.
MonoObject* sConvertedCollision = nullptr;
// Ignores the collision it is given, so the test can send a null one and still see an object
// arrive. That difference proves the converter was used.
MonoObject* ConvertTestCollision(Collision*)
{
    return sConvertedCollision;
}
}

// The load and each frame are compared separately, so a callback that slips from the load into the
// first frame fails even if the overall order is right. The second and third frames show that
// Awake, Main and Start do not come again.
TEST_F(ScriptBehaviour, ABehaviourLoadedFromAStoredSceneRunsItsLifecycleInOrder)
{
    const struct
    {
        const char* className;
        // What the load itself, then each of the first three frames, traced.
        const char* load;
        const char* frames[3];
    } cases[] = {
        // OnEnable pulls Awake forward into the load; the start call comes with the first
        // frame's first delayed-call pass, before the fixed step.
        {"TraceAll", "Awake OnEnable", {"Main Start FixedUpdate Update LateUpdate", "FixedUpdate Update LateUpdate", "FixedUpdate Update LateUpdate"}},
        // Without OnEnable, Awake waits for the same pass and comes before the start call.
        {"TraceWithoutEnable", "", {"Awake Start Update", "Update", "Update"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        StoredScene scene;
        ASSERT_TRUE(StoreBehaviourScene(scene, c.className, true));
        // Capturing begins after the scene is stored, so what is counted comes from the load and
        // the frames.
        LogCapture log;
        ASSERT_TRUE(scene.Load());
        MonoBehaviour* loaded = dynamic_cast<MonoBehaviour*>(scene.Loaded(4));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetInstance(), nullptr);
        // Read straight after the load: for TraceAll it must already hold "Awake OnEnable", for
        // TraceWithoutEnable nothing, though the instance exists in both cases.
        EXPECT_EQ(TakeTrace(), c.load);
        for (const char* frame : c.frames)
            EXPECT_EQ(Frame(), frame);
        EXPECT_EQ(log.Count(), 0u);
        // Both objects outlive the StoredScene unless destroyed here. The last TakeTrace then
        // drops the OnDisable this causes, which would otherwise lead the next class's load text.
        DestroyObject(loaded->GetGameObjectPtr());
        DestroyObject(scene.Loaded(1));
        TakeTrace();
    }
}

// A stored behaviour names its script: one that names none is named as it is read, with its
// object, as one whose script is not there is; one with its script reads without a line.
TEST_F(ScriptBehaviour, AStoredBehaviourNamingNoScriptIsNamedAsItLoads)
{
    for (bool withScript : {true, false})
    {
        SCOPED_TRACE(withScript ? "with its script" : "naming none");
        StoredScene scene;
        ASSERT_TRUE(StoreBehaviourScene(scene, "TraceAll", withScript));
        LogCapture log;
        ASSERT_TRUE(scene.Load());
        MonoBehaviour* loaded = dynamic_cast<MonoBehaviour*>(scene.Loaded(4));
        ASSERT_NE(loaded, nullptr);
        // The behaviour itself loads in both variants; just its instance depends on the script
        // being named.
        EXPECT_EQ(loaded->GetInstance() != nullptr, withScript);
        // Whole lists are compared, so an extra line fails as well as a missing one. The
        // expectation is built inside the loop because it contains the path of this round's
        // folder; 'Stored' and file ID 4 come from StoreBehaviourScene.
        const std::vector<std::string> lines = withScript ? std::vector<std::string>()
            : std::vector<std::string>{"The field 'm_Script' of the MonoBehaviour with file ID 4 in '" + scene.GetPath()
                + "' (on game object 'Stored') names no script; the script cannot be attached and the behaviour runs nothing"};
        EXPECT_EQ(log.Messages(), lines);
        DestroyObject(loaded->GetGameObjectPtr());
        DestroyObject(scene.Loaded(1));
        TakeTrace();
    }
}

TEST_F(ScriptBehaviour, TheLifecycleEdgeCasesTraceAsSpecified)
{
    const struct
    {
        const char* what;
        // The lambdas capture nothing: they get the fixture as a parameter and call TakeTrace as a
        // static member. Each pushes one snapshot per step, and the whole list must match, so an
        // empty string in the expectation means that step was silent.
        std::function<void(ScriptBehaviourTest&, std::vector<std::string>&)> run;
        std::vector<std::string> expected;
        // Reports the case makes on the way, such as a script's signature error.
        size_t reports;
    } cases[] = {
        {"re-enabling calls OnEnable again but neither Awake nor Start",
            [](ScriptBehaviourTest& test, std::vector<std::string>& trace) {
                MonoBehaviour* behaviour = test.AddScript(*test.GameObject("A"), "TraceAll");
                trace.push_back(TakeTrace());
                trace.push_back(test.Frame());
                behaviour->SetEnabled(false);
                trace.push_back(TakeTrace());
                // OnEnable must come out of SetEnabled itself, before the next frame. That frame
                // then lacks Main and Start, so having started survives the disable.
                behaviour->SetEnabled(true);
                trace.push_back(TakeTrace());
                trace.push_back(test.Frame());
            },
            {"Awake OnEnable", "Main Start FixedUpdate Update LateUpdate", "OnDisable", "OnEnable", "FixedUpdate Update LateUpdate"}, 0},
        {"deactivating the game object disables, reactivating enables without Awake or Start",
            [](ScriptBehaviourTest& test, std::vector<std::string>& trace) {
                Halvo::GameObject* gameObject = test.GameObject("A");
                test.AddScript(*gameObject, "TraceAll");
                test.Frame();
                TakeTrace();
                // The behaviour stays enabled here and just its game object goes inactive, yet it
                // gets the same OnDisable and OnEnable as with SetEnabled, and the frame in
                // between runs nothing.
                gameObject->Deactivate(Halvo::kNormalDeactivate);
                trace.push_back(TakeTrace());
                trace.push_back(test.Frame());
                gameObject->Activate();
                trace.push_back(TakeTrace());
                trace.push_back(test.Frame());
            },
            {"OnDisable", "", "OnEnable", "FixedUpdate Update LateUpdate"}, 0},
        {"a script change calls OnDisable on the old instance and OnEnable on the new one only",
            [](ScriptBehaviourTest& test, std::vector<std::string>& trace) {
                MonoBehaviour* behaviour = test.AddScript(*test.GameObject("A"), "TraceAll");
                test.Frame();
                TakeTrace();
                // Kept to check both halves of the change: the behaviour must hold another
                // instance, and the old one's cachedPtr must be null, so script code still holding
                // the old object no longer reaches the behaviour.
                MonoObject* old = behaviour->GetInstance();
                behaviour->SetScript(test.Script("TraceOther"), nullptr);
                trace.push_back(TakeTrace());
                trace.push_back(test.Frame());
                trace.push_back(behaviour->GetInstance() != old && GetScriptObjectLayout(old)->cachedPtr == nullptr ? "old unlinked" : "old linked");
            },
            {"OnDisable OtherEnable", "", "old unlinked"}, 0},
        {"an Awake that disables its behaviour gets no OnEnable and no frame",
            [](ScriptBehaviourTest& test, std::vector<std::string>& trace) {
                // Disabling inside Awake calls OnDisable at once although OnEnable has not run,
                // and the enable that would have followed is skipped: "Awake OnDisable".
                MonoBehaviour* behaviour = test.AddScript(*test.GameObject("A"), "DisablesItselfInAwake");
                trace.push_back(TakeTrace());
                trace.push_back(test.Frame());
                trace.push_back(behaviour->GetEnabled() ? "enabled" : "disabled");
            },
            {"Awake OnDisable", "", "disabled"}, 0},
        {"a per-frame call before the start call runs Main and Start first, once",
            [](ScriptBehaviourTest& test, std::vector<std::string>& trace) {
                MonoBehaviour* behaviour = test.AddScript(*test.GameObject("A"), "TraceAll");
                TakeTrace();
                // Calls the per-frame method directly, ahead of the delayed start call. LateUpdate
                // has to run Main and Start itself first, and the start call still pending must
                // then do nothing in the next frame.
                behaviour->LateUpdate();
                trace.push_back(TakeTrace());
                trace.push_back(test.Frame());
            },
            {"Main Start LateUpdate", "FixedUpdate Update LateUpdate"}, 0},
        {"removing the behaviour before its start call cancels it",
            [](ScriptBehaviourTest& test, std::vector<std::string>& trace) {
                MonoBehaviour* behaviour = test.AddScript(*test.GameObject("A"), "TraceAll");
                TakeTrace();
                // Disabling takes the behaviour out before its first frame. The frame text alone
                // would not show a start without trace, so GetDidStart is checked too.
                behaviour->SetEnabled(false);
                trace.push_back(TakeTrace());
                trace.push_back(test.Frame());
                trace.push_back(behaviour->GetDidStart() ? "started" : "not started");
            },
            {"OnDisable", "", "not started"}, 0},
        {"an int sent to a float parameter arrives converted",
            [](ScriptBehaviourTest& test, std::vector<std::string>& trace) {
                MonoBehaviour* behaviour = test.AddScript(*test.GameObject("A"), "TraceMessages");
                behaviour->InvokeMethodOrCoroutineChecked(behaviour->FindMethod("TakesFloat"), BoxInt(3));
                trace.push_back(TakeTrace());
            },
            {"Float 3"}, 0},
        {"the int message declared with a float parameter is never called",
            [](ScriptBehaviourTest& test, std::vector<std::string>& trace) {
                Halvo::GameObject* gameObject = test.GameObject("A");
                // The script with the wrong parameter comes first on the game object, so the case
                // also shows that it does not keep the message from the receiver behind it. The
                // one expected report is about its signature.
                test.AddScript(*gameObject, "LevelAsFloat");
                test.AddScript(*gameObject, "TraceMessages");
                TakeTrace();
                gameObject->SendMessage(kLevelWasLoaded, 2, kLevelWasLoaded.parameterClassName);
                trace.push_back(TakeTrace());
            },
            {"Level 2"}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::vector<std::string> trace;
        c.run(*this, trace);
        EXPECT_EQ(trace, c.expected);
        EXPECT_EQ(log.Count(), c.reports);
        // Gives each row a fresh fixture within a single test. The SetUp after the last row is
        // paired with the TearDown that gtest calls when the test ends.
        TearDown();
        SetUp();
    }
}

TEST_F(ScriptBehaviour, OnlyUsableScriptsGetAnInstanceLinkedBeforeItsConstructorRuns)
{
    MonoScript* unbuilt = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    unbuilt->Reset();
    // The class name is the usable TraceAll, so this row differs from the first one just in the
    // script never having been rebuilt. The fixture's object list takes the asset over.
    unbuilt->Init("", 0, "TraceAll", kTestScriptsAssembly, false);
    m_Objects.insert(m_Objects.begin(), unbuilt);
    const struct
    {
        const char* what;
        MonoScript* script;
        bool instance;
    } cases[] = {
        {"a script component", Script("TraceAll"), true},
        {"a class that is no script (type 2)", Script("NotAScript"), false},
        {"a class that is missing (type 4)", Script("NoSuchClass"), false},
        {"a script never rebuilt (type -1)", unbuilt, false},
        {"an abstract class in current data", Script("AbstractScript"), false},
        {"no script", nullptr, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Halvo::GameObject* gameObject = GameObject("A");
        // Built by hand so that SetScript is reached with the unusable scripts and with null as
        // well.
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        behaviour->Reset();
        gameObject->AddComponent(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(c.script), nullptr);
        EXPECT_EQ(behaviour->GetInstance() != nullptr, c.instance);
        if (!c.instance)
        {
            // Every script-facing operation quietly does nothing.
            MessageData data;
            EXPECT_FALSE(MonoBehaviour::CanHandleNotifications(behaviour, kPlayerQuit.messageID, data));
            EXPECT_EQ(behaviour->CalculateSupportedMessages(), 0);
            // Without an instance the answer is true, unlike a script with nothing but collision
            // methods, for which the join test below expects false.
            EXPECT_TRUE(behaviour->ShouldDisplayEnabled());
            EXPECT_EQ(behaviour->StartCoroutine("Update", nullptr), nullptr);
            behaviour->Update();
        }
    }
    TakeTrace();

    // The constructor sees its component already; its exception is reported and the instance kept.
    LogCapture log;
    MonoBehaviour* throwing = AddScript(*GameObject("B"), "ThrowsInConstructor");
    ASSERT_NE(throwing->GetInstance(), nullptr);
    EXPECT_EQ(TakeTrace(), "Constructed");
    // The field holds the instance ID that the constructor saw. It matches the component's ID only
    // if the link was made before the constructor ran; linking afterwards would leave another
    // value.
    MonoClassField* field = mono_class_get_field_from_name(GetTestScriptClass("ThrowsInConstructor"), "idInConstructor");
    int idInConstructor = 0;
    mono_field_get_value(throwing->GetInstance(), field, &idInConstructor);
    EXPECT_EQ(idInConstructor, throwing->GetInstanceID());
    EXPECT_EQ(log.CountContaining("constructor fails"), 1);
    EXPECT_EQ(throwing->GetCachedMonoObject(), throwing->GetInstance());
    TakeTrace();
    // Called directly to show that the instance whose constructor threw is still fully usable, not
    // just present.
    throwing->Update();
    EXPECT_EQ(TakeTrace(), "Update");
}

TEST_F(ScriptBehaviour, ScriptableObjectsAwakeAtOnceAndOnValidateSkipsFileLoads)
{
    // With no game object there is no pass to wait for: Awake has run by the time the object is
    // returned, and OnValidate follows it.
    MonoBehaviour* scriptable = NewScriptable("TraceScriptable");
    EXPECT_EQ(TakeTrace(), "Awake OnValidate");
    EXPECT_TRUE(scriptable->GetDidAwake());
    scriptable->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(TakeTrace(), "");
    // A later default awake validates again but does not repeat Awake, since GetDidAwake is
    // already true.
    scriptable->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(TakeTrace(), "OnValidate");

    // A script component without a game object is not validated; with one it is.
    NewScriptable("TraceValidate");
    EXPECT_EQ(TakeTrace(), "");
    MonoBehaviour* component = AddScript(*GameObject("A"), "TraceValidate");
    EXPECT_EQ(TakeTrace(), "OnValidate");
    component->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(TakeTrace(), "");
}

TEST_F(ScriptBehaviour, ABehaviourJoinsOnlyWhatItsScriptHasMethodsFor)
{
    const struct
    {
        const char* className;
        // Enter and Exit share one flag, so either method alone sets kHasCollisionEnterExit. The
        // per-frame methods are no messages, hence 0 for TraceAll although it joins all three
        // managers.
        UInt32 supportedMessages;
        bool update, fixed, late;
        bool displayEnabled;
    } cases[] = {
        {"TraceAll", 0, true, true, true, true},
        {"OnlyLateUpdate", 0, false, false, true, true},
        {"CollisionEnterScript", Halvo::kHasCollisionEnterExit, false, false, false, false},
        {"CollisionExitScript", Halvo::kHasCollisionEnterExit, false, false, false, false},
        {"CollisionStayScript", Halvo::kHasCollisionStay, false, false, false, false},
        {"WillRenderScript", Halvo::kHasOnWillRenderObject, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        Halvo::GameObject* gameObject = GameObject(c.className);
        MonoBehaviour* behaviour = AddScript(*gameObject, c.className);
        // A frame passes first, so membership is checked on a running behaviour and not between
        // its creation and its first pass.
        Frame();
        EXPECT_EQ(gameObject->GetSupportedMessages(), c.supportedMessages);
        EXPECT_EQ(GetBehaviourManager()->GetBehaviours().contains(behaviour), c.update);
        EXPECT_EQ(GetFixedBehaviourManager()->GetBehaviours().contains(behaviour), c.fixed);
        EXPECT_EQ(GetLateBehaviourManager()->GetBehaviours().contains(behaviour), c.late);
        EXPECT_EQ(behaviour->ShouldDisplayEnabled(), c.displayEnabled);
    }
    TakeTrace();
}

TEST_F(ScriptBehaviour, EngineMessagesReachTheirMethodsWithTheirArguments)
{
    Halvo::GameObject* gameObject = GameObject("Receiver");
    MonoBehaviour* behaviour = AddScript(*gameObject, "TraceMessages");
    Frame();
    TakeTrace();
    sConvertedCollision = mono_object_new(mono_domain_get(), m_Manager->GetCommonClasses().collision);
    // The physics bindings' converter comes back after the test.
    const ContactMessageHooks& installed = GetContactMessageHooks();
    // Static, so the address given to SetContactMessageHooks stays valid for as long as the hooks
    // are installed.
    static const ContactMessageHooks kTestCollisions = {&ConvertTestCollision};

    const struct
    {
        const char* what;
        std::function<void()> send;
        const char* trace;
        const char* error;
    } cases[] = {
        {"an int", [&] { gameObject->SendMessage(kLevelWasLoaded, 4, kLevelWasLoaded.parameterClassName); }, "Level 4", ""},
        {"a bool", [&] { gameObject->SendMessage(kPlayerPause, true, kPlayerPause.parameterClassName); }, "Pause True", ""},
        {"a float", [&] { gameObject->SendMessage(kJointBreak, 1.5f, kJointBreak.parameterClassName); }, "Break 1.5", ""},
        {"a null engine object", [&] { gameObject->SendMessage(kEnterTrigger, static_cast<Collider*>(nullptr), kEnterTrigger.parameterClassName); },
            "Trigger null", ""},
        {"a collision without converter", [&] {
             // With no hooks there is nothing to convert a collision, and the method must still be
             // called, with null. The next row sends the same null collision, so the object
             // arriving there can come from the converter alone.
             SetContactMessageHooks(nullptr);
             gameObject->SendMessage(kEnterContact, static_cast<Collision*>(nullptr), kEnterContact.parameterClassName);
         },
            "Collision null", ""},
        {"a collision through the converter", [&] {
             SetContactMessageHooks(&kTestCollisions);
             gameObject->SendMessage(kEnterContact, static_cast<Collision*>(nullptr), kEnterContact.parameterClassName);
             SetContactMessageHooks(nullptr);
         },
            "Collision object", ""},
        {"a null script object", [&] { gameObject->SendMessage(kControllerColliderHit, static_cast<MonoObject*>(nullptr), "MonoObjectPtr"); },
            "Hit null", ""},
        {"a script object of the wrong class", [&] {
             // A managed string is an object too, so the cast is valid, but its class does not fit
             // the Collider parameter: the method is not called and the report names both classes.
             gameObject->SendMessage(kControllerColliderHit, reinterpret_cast<MonoObject*>(MonoStringNew("x")), "MonoObjectPtr");
         },
            "", "OnControllerColliderHit couldn't be called because the expected parameter String doesn't match Collider."},
        {"a script object to a number parameter", [&] {
             gameObject->SendMessage(kControllerControllerHit, reinterpret_cast<MonoObject*>(MonoStringNew("x")), "MonoObjectPtr");
         },
            "", "OnControllerControllerHit couldn't be called because the message carries an object"},
        {"the same again, not reported twice", [&] {
             // Depends on the row before it: the first refusal is reported and this identical one
             // stays silent, so the two rows must keep their order.
             gameObject->SendMessage(kControllerControllerHit, reinterpret_cast<MonoObject*>(MonoStringNew("x")), "MonoObjectPtr");
         },
            "", ""},
        {"a message method that is a coroutine", [&] { gameObject->SendMessage(kPlayerQuit, 0, nullptr); }, "Quit", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.send();
        EXPECT_EQ(TakeTrace(), c.trace);
        if (*c.error == '\0')
            EXPECT_EQ(log.Count(), 0u);
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            // The table holds parts of messages, so this searches; the context must be the
            // behaviour that was to receive the message.
            EXPECT_NE(log.Reports()[0].message.find(c.error), std::string::npos) << log.Reports()[0].message;
            EXPECT_EQ(log.Reports()[0].context, behaviour);
        }
    }
    // The quit coroutine goes on after the next update pass.
    EXPECT_EQ(Frame(), "QuitResumed");
    sConvertedCollision = nullptr;
    SetContactMessageHooks(&installed);
}

TEST_F(ScriptBehaviour, CallsConvertTheirArgumentOrReportTheWrongCount)
{
    MonoBehaviour* behaviour = AddScript(*GameObject("Receiver"), "TraceMessages");
    TakeTrace();
    const struct
    {
        const char* method;
        MonoObject* argument;
        const char* trace;
        const char* error;
    } cases[] = {
        {"TakesFloat", BoxInt(3), "Float 3", ""},
        {"TakesInt", BoxFloat(2.7f), "Int 2", ""},
        {"TakesInt", BoxDouble(-2.7), "Int -2", ""},
        // Outside int the conversion saturates; not a number gives 0.
        {"TakesInt", BoxDouble(1e20), "Int 2147483647", ""},
        {"TakesInt", BoxFloat(-1e20f), "Int -2147483648", ""},
        {"TakesInt", BoxDouble(std::nan("")), "Int 0", ""},
        {"TakesDouble", BoxInt(4), "Double 4", ""},
        {"TakesDouble", BoxFloat(0.5f), "Double 0.5", ""},
        // No direct conversion: the managed converter calls it through reflection.
        {"TakesLong", BoxInt(5), "Long 5", ""},
        {"TakesString", reinterpret_cast<MonoObject*>(MonoStringNew("hi")), "String hi", ""},
        {"TakesObject", BoxInt(1), "Object 1", ""},
        {"TakesNothing", BoxInt(1), "Nothing", ""},
        {"ReturnsNumber", nullptr, "Number", ""},
        {"TakesTwo", BoxInt(1), "",
            "Failed to call function TakesTwo of class TraceMessages\nCalling function TakesTwo with 1 parameter but the function requires 2."},
        {"TakesInt", nullptr, "",
            "Failed to call function TakesInt of class TraceMessages\nCalling function TakesInt with no parameters but the function requires 1."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogCapture log;
        // Null in each row, ReturnsNumber included: a plain return value is not handed back to the
        // caller.
        EXPECT_EQ(behaviour->InvokeMethodOrCoroutineChecked(behaviour->FindMethod(c.method), c.argument), nullptr);
        EXPECT_EQ(TakeTrace(), c.trace);
        if (*c.error == '\0')
            EXPECT_EQ(log.Count(), 0u);
        else
        {
            ASSERT_EQ(log.Count(), 1u);
            // Compared whole, both lines of it: first the function and its class, then the number
            // of parameters given and needed.
            EXPECT_EQ(log.Reports()[0].message, c.error);
            EXPECT_EQ(log.Reports()[0].context, behaviour);
        }
    }
}
