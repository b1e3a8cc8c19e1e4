// Script assets on the real runtime: finding and classifying their classes, and the method slots
// through which the engine calls them, each method checked against how it will be called.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <typeinfo>

// Declarations are enough here: typeid is applied to pointers to these classes, which needs no
// complete type.
class Collider;
class Collision;

namespace
{
// Reports about refused methods carry this mode, and reports about a missing class the one below,
// so the tests can tell the two apart.
const int kScriptErrorMode = 2052;
const int kClassNotFoundMode = 4100;

// Objects listed in m_Objects are destroyed after each test, also when an assertion ended it
// early. A test that destroys one of them itself has to take it off the list first.
class ScriptClasses : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = EnsureManagedRuntime();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    // The asset comes back already classified, so any report about its class or methods has been
    // logged by the time this returns. A LogCapture has to exist before the call to see it.
    MonoScript* Script(const std::string& className, bool editorScript = false, const std::string& assembly = kTestScriptsAssembly)
    {
        MonoScript* script = NewScriptAsset(className, assembly, editorScript);
        m_Objects.push_back(script);
        return script;
    }

    static int MessageID(const char* name) { return Halvo::GameObject::GetMessageHandler().MessageNameToID(name); }

    // The -1 accepts any number of parameters. The lookup goes by name alone, so a test method
    // asked for here should not be overloaded.
    static MonoMethod* MethodOf(const char* className, const char* methodName)
    {
        MonoClass* klass = GetTestScriptClass(className);
        return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    }

    MonoManager* m_Manager = nullptr;
    std::vector<Object*> m_Objects;
};
}

TEST_F(ScriptClasses, RebuildingFindsWhatKindOfClassTheScriptNames)
{
    // A filled table has one slot for each built-in method name and one for each registered
    // message, whether or not the script declares them. That is why its size is the same for every
    // valid script.
    const int slots = MonoScript::kMethodNameCount + Halvo::GameObject::GetMessageHandler().GetMessageCount();
    const struct
    {
        const char* className;
        const char* assembly;
        // The same class can end differently by this flag: AllSlots is a behaviour without it and
        // invalid with it, while ScriptableThing is valid both ways but gets another type.
        bool editorScript;
        int type;
        // Expected both as the result of Rebuild and as the presence of the slot table.
        bool filled;
    } cases[] = {
        {"AllSlots", kTestScriptsAssembly, false, kScriptTypeMonoBehaviour, true},
        {"DerivedScript", kTestScriptsAssembly, false, kScriptTypeMonoBehaviour, true},
        {"ScriptableThing", kTestScriptsAssembly, false, kScriptTypeScriptableObject, true},
        {"NotAScript", kTestScriptsAssembly, false, kScriptTypeInvalid, false},
        {"AllSlots", kTestScriptsAssembly, true, kScriptTypeInvalid, false},
        {"ScriptableThing", kTestScriptsAssembly, true, kScriptTypeEditorScriptableObject, true},
        // The built-in scripts live in the engine's namespace.
        {"Terrain", "Halvo Engine Special", false, kScriptTypeMonoBehaviour, true},
        {"GUISkin", "Halvo Engine Special", false, kScriptTypeScriptableObject, true},
        {"Mover", "GameScripts.dll", false, kScriptTypeMonoBehaviour, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + (c.editorScript ? " as an editor script" : ""));
        LogCapture log;
        MonoScript* script = Script(c.className, c.editorScript, c.assembly);
        EXPECT_EQ(script->GetScriptType(), c.type);
        // The class is found even where the type is invalid. NotAScript exists; it is just not of
        // a kind that can be used.
        EXPECT_NE(script->GetClass(), nullptr);
        EXPECT_EQ(script->GetMethodSlotCount(), c.filled ? slots : 0);
        // Rebuilding with the class already found gives the same answer as the first time.
        EXPECT_EQ(script->Rebuild(script->GetClass(), mono_domain_get(), m_Manager), c.filled);
        // A class of the wrong kind is turned down without a report. Only missing classes and
        // refused methods are logged.
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(ScriptClasses, AClassThatIsNotThereIsReportedOnceAgainstTheScript)
{
    LogCapture log;
    MonoScript* script = Script("Missing");
    EXPECT_EQ(script->GetScriptType(), kScriptTypeClassNotFound);
    EXPECT_EQ(script->GetClass(), nullptr);
    EXPECT_EQ(script->GetMethodSlotCount(), 0);
    EXPECT_EQ(script->FindMethod("Update"), nullptr);
    // Fatal, because the first report is read next and there has to be one.
    ASSERT_EQ(log.Count(), 1u);
    const LoggedReport& report = log.Reports()[0];
    EXPECT_EQ(report.message,
        "Couldn't load the script \"Missing\" because its file name doesn't match the class name.\n"
        "Please make sure the file name of the script is the same as the class defined inside it.");
    EXPECT_EQ(report.mode, kClassNotFoundMode);
    // The report points at the script asset, while its identifier is the manager's.
    EXPECT_EQ(report.context, script);
    EXPECT_EQ(report.identifier, m_Manager->GetInstanceID());

    // A script of the engine's namespace is not looked for among the scripts, nor the reverse.
    log.Clear();
    // Both classes exist, each in the other place, so finding either would mean that the lookup
    // ignores the assembly it was given.
    EXPECT_EQ(Script("Terrain", false, kTestScriptsAssembly)->GetScriptType(), kScriptTypeClassNotFound);
    EXPECT_EQ(Script("AllSlots", false, "Halvo Engine Special")->GetScriptType(), kScriptTypeClassNotFound);
    EXPECT_EQ(log.Count(), 2u);
}

TEST_F(ScriptClasses, ALoadedScriptFindsItsClassThroughItsAssemblyIdentifier)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    // Listed at once, so that the script is destroyed even if a later step fails.
    m_Objects.push_back(script);
    script->Reset();
    script->Init("", 0, "AllSlots", kTestScriptsAssembly, false);
    // The test makes no Rebuild call of its own, so the class has to be found within these loading
    // steps, from the names given to Init.
    script->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_EQ(script->GetClass(), GetTestScriptClass("AllSlots"));
}

TEST_F(ScriptClasses, EveryNamedSlotHoldsTheMethodOfItsSignature)
{
    LogCapture log;
    MonoScript* all = Script("AllSlots");
    // The slot number also indexes kMethodNames. Slots and names have to stay in one order, and a
    // name inserted in only one of them fails here.
    for (int slot = 0; slot < MonoScript::kMethodNameCount; ++slot)
    {
        MonoMethod* method = all->GetMethod(slot);
        ASSERT_NE(method, nullptr) << MonoScript::kMethodNames[slot];
        EXPECT_STREQ(mono_method_get_name(method), MonoScript::kMethodNames[slot]);
    }
    // An ordinary Start fills both the plain and the coroutine slot. A Start that is a coroutine,
    // as in the class below, fills the second alone, so the plain slot never holds a method that
    // would need to be started as a coroutine.
    EXPECT_EQ(all->GetMethod(MonoScript::kStart), all->GetMethod(MonoScript::kCoroutineStart));
    EXPECT_EQ(all->GetMethod(MonoScript::kMain), all->GetMethod(MonoScript::kCoroutineMain));
    // Static methods never fill a slot.
    EXPECT_EQ(all->GetMethod(MonoScript::GetMessageSlot(MessageID("OnApplicationQuit"))), nullptr);

    // Start and Main as coroutines fill only their coroutine slots; OnRenderObject may return
    // anything and OnSerializeNetworkView may take the stream alone.
    MonoScript* coroutines = Script("CoroutineStart");
    EXPECT_EQ(coroutines->GetMethod(MonoScript::kStart), nullptr);
    EXPECT_EQ(coroutines->GetMethod(MonoScript::kMain), nullptr);
    EXPECT_NE(coroutines->GetMethod(MonoScript::kCoroutineStart), nullptr);
    EXPECT_NE(coroutines->GetMethod(MonoScript::kCoroutineMain), nullptr);
    EXPECT_NE(coroutines->GetMethod(MonoScript::kRenderObject), nullptr);
    EXPECT_NE(coroutines->GetMethod(MonoScript::kSerializeNetworkView), nullptr);
    // This script has no Update. A method that is not declared leaves its slot empty and is not
    // reported.
    EXPECT_EQ(coroutines->GetMethod(MonoScript::kUpdate), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// Each script here has methods with known names but unusable signatures. They are left out of the
// slots and reported, while the script itself stays valid and its other methods stay usable.
TEST_F(ScriptClasses, AMethodOfTheWrongSignatureIsReportedOncePerRebuildAndNeverCalled)
{
    const struct
    {
        const char* className;
        // Compared as a whole list, so the entries have to be in the order in which the rebuild
        // reports them, and the wording has to match to the character.
        std::vector<std::string> reports;
        // The first entry is also used for the lookup by name further down, so this list may not
        // be empty.
        std::vector<int> emptySlots;
    } cases[] = {
        {"BadSlots",
            {"Script error: Update() can not take parameters.", "Script error: LateUpdate() can not be a coroutine.",
                "Script error: Awake() can not be a coroutine.",
                "Script error: OnRenderObject.\nThe function parameter has to be of type: Int32\nThe function will be ignored.",
                "Script error: OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored.",
                "Script error: OnGUI() can not take parameters.",
                "Script error: OnSerializeNetworkView.\nThe function parameter has to be of type: BitStream\nThe function will be ignored.",
                "Script error: OnNetworkInstantiate.\nThe function must have exactly 1 parameter.\nThe function will be ignored."},
            {MonoScript::kUpdate, MonoScript::kLateUpdate, MonoScript::kAwake, MonoScript::kRenderObject, MonoScript::kRenderImage,
                MonoScript::kGUI, MonoScript::kSerializeNetworkView, MonoScript::kNetworkInstantiate}},
        {"MoreBadSlots",
            {"Script error: OnRenderObject() can not take parameters.",
                "Script error: OnRenderImage.\nThe function parameters have to of type: RenderTexture and RenderTexture\n"
                "The function will be ignored.",
                "Script error: OnSerializeNetworkView.\nThe function parameters have to of type: BitStream and NetworkMessageInfo\n"
                "The function will be ignored."},
            {MonoScript::kRenderObject, MonoScript::kRenderImage, MonoScript::kSerializeNetworkView}},
        // Start fills two slots and is refused from both, but reported once.
        {"StartWithParameter", {"Script error: Start() can not take parameters."}, {MonoScript::kStart, MonoScript::kCoroutineStart}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        LogCapture log;
        MonoScript* script = Script(c.className);
        // Refused methods do not change the type: the script is still a behaviour.
        EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
        EXPECT_EQ(log.Messages(), c.reports);
        for (const LoggedReport& report : log.Reports())
        {
            EXPECT_EQ(report.mode, kScriptErrorMode);
            EXPECT_EQ(report.context, script);
            EXPECT_EQ(report.identifier, m_Manager->GetInstanceID());
        }
        for (int slot : c.emptySlots)
            EXPECT_EQ(script->GetMethod(slot), nullptr) << MonoScript::kMethodNames[slot];
        // The methods are still there for lookups by name.
        EXPECT_NE(script->FindMethod(MonoScript::kMethodNames[c.emptySlots[0]]), nullptr);

        // Cleared so that the second rebuild is judged alone. Its list has to equal the first,
        // neither empty nor doubled.
        log.Clear();
        script->Rebuild(script->GetClass(), mono_domain_get(), m_Manager);
        EXPECT_EQ(log.Messages(), c.reports) << "every rebuild reports again";
    }
}

TEST_F(ScriptClasses, MessageMethodsFillTheirSlotsWhenTheyCanTakeTheArgument)
{
    LogCapture log;
    MonoScript* accepted = Script("AcceptedMessages");
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // message to read.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
    for (const char* message : {"OnCollisionEnter", "OnCollisionExit", "OnCollisionStay", "OnTriggerEnter", "OnTriggerExit",
             "OnTriggerStay", "OnLevelWasLoaded", "OnApplicationPause", "OnJointBreak", "OnControllerColliderHit",
             "OnApplicationQuit", "OnBecameVisible"})
    {
        // Messages are numbered on their own, so the number has to be turned into a slot before
        // GetMethod can use it.
        const int slot = MonoScript::GetMessageSlot(MessageID(message));
        ASSERT_NE(accepted->GetMethod(slot), nullptr) << message;
        EXPECT_STREQ(mono_method_get_name(accepted->GetMethod(slot)), message);
    }
    // Messages scripts do not receive get no slot filled, whatever the script declares.
    for (int id = 0; id < Halvo::GameObject::GetMessageHandler().GetMessageCount(); ++id)
    {
        // Goes over every registered message instead of a fixed list, so that one added later
        // without this option is covered too.
        if (!Halvo::GameObject::GetMessageHandler().MessageIDToMessageIdentifier(id).HasOption(MessageIdentifier::kSendToScripts))
        {
            EXPECT_EQ(accepted->GetMethod(MonoScript::GetMessageSlot(id)), nullptr) << id;
        }
    }

    log.Clear();
    // Each method of this script breaks one rule: a wrong parameter type, a parameter where none
    // is passed, or too many parameters.
    MonoScript* refused = Script("RefusedMessages");
    std::vector<std::string> reports = log.Messages();
    // Both lists are sorted, so the test does not depend on the order in which messages are
    // checked. A missing, extra or repeated report still fails.
    std::sort(reports.begin(), reports.end());
    const std::string ignored = "The message will be ignored.";
    std::vector<std::string> expected = {
        "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\n" + ignored,
        "Script error: OnTriggerEnter\nThis message parameter has to be of type: Collider\n" + ignored,
        "Script error: OnLevelWasLoaded\nThis message parameter has to be of type: int\n" + ignored,
        "Script error: OnApplicationQuit\nThe message may not have any parameters.\n" + ignored,
        "Script error: OnJointBreak\nThe message must have 0 or 1 parameters.\n" + ignored,
        "Script error: OnApplicationPause\nThis message parameter has to be of type: bool\n" + ignored,
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reports, expected);
    for (const LoggedReport& report : log.Reports())
    {
        EXPECT_EQ(report.mode, kScriptErrorMode);
        EXPECT_EQ(report.context, refused);
    }
    for (const char* message : {"OnCollisionEnter", "OnTriggerEnter", "OnLevelWasLoaded", "OnApplicationQuit", "OnJointBreak", "OnApplicationPause"})
        EXPECT_EQ(refused->GetMethod(MonoScript::GetMessageSlot(MessageID(message))), nullptr) << message;
}

TEST_F(ScriptClasses, AMessageParameterIsCheckedByTheRulesInTheirOrder)
{
    // Messages name their native argument by its typeid name. That text differs between compilers,
    // so it is computed here and not written out.
    const char* const collider = typeid(Collider*).name();
    const char* const collision = typeid(Collision*).name();
    const char* const transform = typeid(Transform*).name();
    // Each row is one message argument set against one method. The rows show where the rules part:
    // Component is accepted for a Collider because it is a base of it, while Rigidbody, though a
    // component too, is neither its class nor a base.
    const struct
    {
        // Null means that the message carries no argument. A method with one parameter is then
        // refused, while a method without parameters is accepted with or without an argument.
        const char* nativeType;
        // Set only for an argument whose class is named on the script side. TakesObject is refused
        // there, although it is accepted for engine objects and collisions.
        const char* scriptType;
        const char* method;
        // Empty when the method is accepted. Otherwise it is just the middle of the logged report:
        // the line with the message's name and the one saying that it will be ignored are not part
        // of it.
        const char* reason;
    } cases[] = {
        // A script-side class the message names.
        {"NotAnEngineType", "Vector3", "TakesVector3", ""},
        {"NotAnEngineType", "Vector3", "TakesObject", "This message parameter has to be of type: Vector3\n"},
        // An engine object: object, its own class or a base of it.
        {collider, nullptr, "TakesObject", ""},
        {collider, nullptr, "TakesComponent", ""},
        {collider, nullptr, "TakesRigidbody", "This message parameter has to be of type: Collider\n"},
        {collider, nullptr, "TakesInt", "This message parameter has to be of type: Collider\n"},
        {transform, nullptr, "TakesComponent", ""},
        // The collision record.
        {collision, nullptr, "TakesCollision", ""},
        {collision, nullptr, "TakesObject", ""},
        {collision, nullptr, "TakesComponent", "This message parameter has to be of type: Collision\n"},
        // A managed object already: anything.
        {"MonoObjectPtr", nullptr, "TakesString", ""},
        {"MonoObjectPtr", nullptr, "TakesInt", ""},
        // Numbers and flags by their exact type.
        {typeid(int).name(), nullptr, "TakesInt", ""},
        {typeid(int).name(), nullptr, "TakesFloat", "This message parameter has to be of type: int\n"},
        {typeid(float).name(), nullptr, "TakesFloat", ""},
        {typeid(bool).name(), nullptr, "TakesBool", ""},
        {typeid(bool).name(), nullptr, "TakesInt", "This message parameter has to be of type: bool\n"},
        // Counts.
        {nullptr, nullptr, "TakesNothing", ""},
        {typeid(int).name(), nullptr, "TakesNothing", ""},
        {nullptr, nullptr, "TakesInt", "The message may not have any parameters.\n"},
        {typeid(int).name(), nullptr, "TakesTwo", "The message must have 0 or 1 parameters.\n"},
    };
    for (const auto& c : cases)
    {
        // A std::string may not be built from a null pointer, hence the replacement text for
        // messages without an argument.
        SCOPED_TRACE(std::string(c.method) + " for " + (c.nativeType != nullptr ? c.nativeType : "no argument"));
        MonoMethod* method = MethodOf("MessageParameters", c.method);
        ASSERT_NE(method, nullptr);
        // The message is made on the spot and handed straight to the check, so no slot or message
        // number is involved.
        const MessageIdentifier message =
            MessageIdentifier::MakeUnregistered("OnTest", MessageIdentifier::kSendToScripts, c.nativeType, c.scriptType);
        EXPECT_EQ(MonoScript::CheckMessageMethod(method, message, m_Manager), c.reason);
    }
}

TEST_F(ScriptClasses, TheMethodMapKeepsTheMostDerivedInstanceMethodsOfTheScript)
{
    MonoScript* derived = Script("DerivedScript");
    MonoClass* derivedClass = GetTestScriptClass("DerivedScript");
    MonoClass* baseClass = GetTestScriptClass("BaseScript");
    // Fatal, because the class of this method is read on the next line and a null method has none.
    ASSERT_NE(derived->FindMethod("LateUpdate"), nullptr);
    // LateUpdate comes from the derived class, and Update, which it does not declare, from the
    // base. A name found in the derived class is not overwritten as the walk goes up.
    EXPECT_EQ(mono_method_get_class(derived->FindMethod("LateUpdate")), derivedClass);
    EXPECT_EQ(mono_method_get_class(derived->FindMethod("OnGUI")), derivedClass);
    EXPECT_EQ(mono_method_get_class(derived->FindMethod("Update")), baseClass);
    // The slot and the map have to agree on one method, or a call by slot would run something else
    // than a call by name.
    EXPECT_EQ(derived->GetMethod(MonoScript::kUpdate), derived->FindMethod("Update"));
    // The walk stops before the engine's script component class.
    EXPECT_EQ(derived->FindMethod("GetInstanceID"), nullptr);
    // A scriptable object's walk runs to the root class.
    MonoScript* scriptable = Script("ScriptableThing");
    EXPECT_NE(scriptable->FindMethod("GetInstanceID"), nullptr);
    // ToString is declared by the root class, so finding it shows that the walk went all the way
    // up.
    EXPECT_NE(scriptable->FindMethod("ToString"), nullptr);
    // Names in byte order.
    const MonoScript::MethodMap& map = derived->GetMethodMap();
    EXPECT_TRUE(std::is_sorted(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
    EXPECT_EQ(map.count("OnApplicationQuit"), 0u);
}

TEST_F(ScriptClasses, SlotThunksAreMadeOnceAndCallTheSlotsMethod)
{
    MonoScript* script = Script("SlotCounter");
    MonoClass* klass = GetTestScriptClass("SlotCounter");
    // Allocated without running a constructor, which is enough here because the counter that is
    // read below is static.
    MonoObject* instance = mono_object_new(mono_domain_get(), klass);
    void* update = script->GetMethodThunk(MonoScript::kUpdate);
    ASSERT_NE(update, nullptr);
    // The second request gives the same pointer: a thunk is kept once it is made.
    EXPECT_EQ(script->GetMethodThunk(MonoScript::kUpdate), update);
    // A slot without a method has no thunk, and asking for one gives null.
    EXPECT_EQ(script->GetMethodThunk(MonoScript::kFixedUpdate), nullptr);
    // The slot count is one past the last valid slot. The request has to be turned down by range
    // and not read beyond the table.
    EXPECT_EQ(script->GetMethodThunk(script->GetMethodSlotCount()), nullptr);

    MonoClassField* updates = mono_class_get_field_from_name(klass, "updates");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
    int before = 0;
    // The static counter keeps its value between tests, so the two calls are measured as a
    // difference of 2.
    mono_field_static_get_value(vtable, updates, &before);
    EXPECT_TRUE(CallMethodThunk(instance, update, script));
    EXPECT_TRUE(CallMethodThunk(instance, update, script));
    int after = 0;
    mono_field_static_get_value(vtable, updates, &after);
    EXPECT_EQ(after, before + 2);

    LogCapture log;
    // The script's LateUpdate throws. The exception ends in the thunk call, which logs it and
    // returns false instead of passing it on to the engine.
    EXPECT_FALSE(CallMethodThunk(instance, script->GetMethodThunk(MonoScript::kLateUpdate), script));
    ASSERT_EQ(log.Count(), 1u);
    // A position of 0 means that the message starts with this text; what follows it is left open.
    EXPECT_EQ(log.Reports()[0].message.find("InvalidOperationException: late update failed\n"), 0u) << log.Reports()[0].message;
    EXPECT_EQ(log.Reports()[0].file, "Assets/Scripts/ScriptSlots.cs");
    // The expected line is looked up by a marker in the script source, so editing that file does
    // not mean correcting a number here.
    EXPECT_EQ(log.Reports()[0].line, GetTestScriptLine("ScriptSlots.cs", "the line of the slot's throw"));
    EXPECT_EQ(log.Reports()[0].context, script);
    // A missing instance or a missing thunk gives false as well, so the result of GetMethodThunk
    // can be passed on without a check for null.
    EXPECT_FALSE(CallMethodThunk(nullptr, update, script));
    EXPECT_FALSE(CallMethodThunk(instance, nullptr, script));
}

// Two behaviours share one script object but name different script assets. Destroying one asset
// may clear only the behaviour that names it, so the choice has to go by the script and not by the
// instance.
TEST_F(ScriptClasses, DestroyingAScriptAssetReleasesTheInstancesOfItsBehaviours)
{
    MonoScript* script = Script("SlotCounter");
    MonoScript* other = Script("AllSlots");
    MonoBehaviour* mine = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    MonoBehaviour* theirs = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    m_Objects.push_back(mine);
    m_Objects.push_back(theirs);
    MonoObject* instance = mono_object_new(mono_domain_get(), script->GetClass());
    mine->SetScript(PPtr<MonoScript>(script), nullptr);
    // The instance is given directly, in place of one the behaviour would make for itself.
    mine->RebuildMonoInstance(instance);
    theirs->SetScript(PPtr<MonoScript>(other), nullptr);
    // This behaviour names AllSlots but holds the SlotCounter object. If instances were released
    // by their class, it would lose its instance too.
    theirs->RebuildMonoInstance(instance);

    // Taken off the list before it is destroyed, or TearDown would destroy it a second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), script));
    DestroyObject(script);
    EXPECT_EQ(mine->GetInstance(), nullptr);
    // The other behaviour still holds the very object that the first has let go of.
    EXPECT_EQ(theirs->GetInstance(), instance);
}
