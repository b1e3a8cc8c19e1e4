// Scripts calling into the engine through the internal-call frame: script objects resolved to
// engine objects, the exceptions bindings raise, values crossing both ways. The scripts call
// probes bound here under names of the test scripts, so they exercise the frame exactly as an
// engine binding does.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector3.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/AssetWriter/AssetFileWriter.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// Counts destructor runs, which shows whether a binding that raised still cleaned up its local
// objects. Reset before each case that reads it.
int gTemporariesDestroyed = 0;

struct CountedTemporary
{
    ~CountedTemporary() { ++gTemporariesDestroyed; }
    std::string text = "a temporary long enough to live on the heap, not in the string itself";
};

// Raising does not leave the function: on a bad argument GetReference notes the exception and
// returns null, and the script sees it once the call has returned. The null check is therefore
// needed, and the 0 returned in that case never reaches the script as a result.
int ProbeResolveTransform(Reference<Transform> target)
{
    Transform* transform = GetReference(target);
    return transform != nullptr ? transform->GetInstanceID() : 0;
}

// Counterpart for calls bound without the runtime's thread-state switch. Such a thread still
// counts as running managed code and would hold up a collection if it blocked, so the resolving
// function has to enter a collector-safe region itself before any slow lookup.
int ProbeResolveTransformWithoutSwitch(Reference<Transform> target)
{
    Transform* transform = GetReferenceWithoutBlocking(target);
    return transform != nullptr ? transform->GetInstanceID() : 0;
}

// Takes any engine object, so the asset test can pass a mesh through the path without the switch.
int ProbeResolveObjectWithoutSwitch(Reference<Object> target)
{
    Object* object = GetReferenceWithoutBlocking(target);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// A missing, destroyed or wrongly typed argument gives null with no exception pending, so here the
// 0 is a real answer that the script receives.
int ProbeResolveOptional(Reference<Transform> target)
{
    Transform* transform = GetReferenceOptional(target);
    return transform != nullptr ? transform->GetInstanceID() : 0;
}

int ProbeResolveObject(Reference<Object> target)
{
    Object* object = GetReference(target);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Reads only the identifier carried by the script object, so it gives an answer for a destroyed
// object too, and 0 for null.
int ProbeInstanceIDOnly(Reference<Object> target)
{
    return GetInstanceIDOnly(target).GetInstanceID();
}

// Both arguments are resolved before either game object changes.
void ProbeSetBothLayers(Reference<Halvo::GameObject> first, Reference<Halvo::GameObject> second, int layer)
{
    // Returning at once matters because an exception is already pending; going on would resolve
    // the second argument or change a layer in a call that is about to fail.
    Halvo::GameObject* a = GetReference(first);
    if (a == nullptr)
        return;
    Halvo::GameObject* b = GetReference(second);
    if (b == nullptr)
        return;
    a->SetLayer(layer);
    b->SetLayer(layer);
}

// Raises one of four exceptions chosen by kind, with a counted local alive at that moment. Each
// raise returns to this function, which then leaves normally, so the local's destructor runs
// before the script sees the exception.
void ProbeRaise(int kind, MonoString* message)
{
    CountedTemporary temporary;
    const std::string text = MonoStringToCpp(message);
    switch (kind)
    {
    case 0:
        RaiseMonoException(text);
        return;
    case 1:
        // The cast selects the overload that takes a script object. It carries no text, so the
        // message passed in is dropped: kind 1 with "ignored" yields only the exception type and
        // an empty message.
        RaiseNullException(static_cast<MonoObject*>(nullptr));
        return;
    case 2:
        RaiseNullException(text);
        return;
    default:
        RaiseOutOfRangeException(text.c_str());
        return;
    }
}

// Null has two causes here, a component argument that does not resolve and a component without a
// game object. Both have already raised, each with its own exception, so the probe just returns.
MonoObject* ProbeGameObjectOf(Reference<Halvo::Component> component)
{
    Halvo::GameObject* gameObject = GetGameObjectThrow(component);
    return gameObject != nullptr ? ObjectToMonoObjectImpl(gameObject) : nullptr;
}

// An undefined tag raises inside the call, and the value returned along with it is then discarded
// by the script.
int ProbeTagOf(MonoString* name)
{
    return ExtractTagThrowing(name);
}

// A record of the test's own, hung on an animation curve wrapper. The frame hands back the stored
// pointer without reading through it, so the record's layout matters only to the probe and the
// test.
struct CurveRecord
{
    int value;
};

int ProbeCurveRecord(MonoObject* curve)
{
    CurveRecord* record = static_cast<CurveRecord*>(GetValueWrapperPtrThrowing(curve));
    return record != nullptr ? record->value : 0;
}

// The argument arrives in the engine's script boolean type and the result leaves as a C++ bool, so
// one call covers both directions.
bool ProbeNot(ScriptingBool value)
{
    return value == 0;
}

// Returns three floats by value, and the matrix probe below returns sixteen. Both sides must agree
// on how structures of such different sizes are passed back.
Vector3f ProbeScaled(float x, float y, float z, float scale)
{
    return Vector3f(x, y, z) * scale;
}

Matrix4x4f ProbeDiagonal(float value)
{
    Matrix4x4f matrix;
    // Indices 0, 5, 10 and 15 are the diagonal of a four by four matrix, whether it is stored by
    // rows or by columns, so the result does not depend on the storage order.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = i % 5 == 0 ? value : 0.0f;
    return matrix;
}

// The structure comes by address, so the write to x is visible to the caller as well. With 1, 2, 3
// the function returns 6 and the caller's x becomes 6.
float ProbeSum(Vector3f* value)
{
    value->x = value->x + value->y + value->z;
    return value->x;
}

// Registers a function under "Class::Method". No signature is checked, so the C++ parameters have
// to match the script's declaration by hand.
template <class Function>
void Bind(const char* name, Function* function)
{
    mono_add_internal_call(name, reinterpret_cast<const void*>(function));
}

// With the raw registration Mono leaves out the thread-state change on entry and exit. Functions
// bound this way have to cooperate with the collector themselves, so only the probes that use the
// WithoutBlocking resolution go through here.
template <class Function>
void BindWithoutSwitch(const char* name, Function* function)
{
    mono_dangerous_add_raw_internal_call(name, reinterpret_cast<const void*>(function));
}

// Binds the probes once, looks up the script class that declares them, and offers short ways to
// call it. Methods whose names end in Outcome return a text: empty if nothing was thrown,
// otherwise the exception's type and message.
class InternalCallFrame : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // Returning quietly is enough: SetUp asks for the runtime again and fails each test with a
        // proper assertion.
        if (EnsureManagedRuntime() == nullptr)
            return;
        // Suite setup can run more than once in a process when tests are repeated, while the
        // bindings stay registered for its whole life.
        static bool bound = false;
        if (bound)
            return;
        bound = true;
        Bind("FrameProbes::ResolveTransform", &ProbeResolveTransform);
        Bind("FrameProbes::ResolveOptional", &ProbeResolveOptional);
        Bind("FrameProbes::InstanceIDOnly", &ProbeInstanceIDOnly);
        Bind("FrameProbes::ResolveObject", &ProbeResolveObject);
        BindWithoutSwitch("FrameProbes::ResolveTransformWithoutSwitch", &ProbeResolveTransformWithoutSwitch);
        BindWithoutSwitch("FrameProbes::ResolveObjectWithoutSwitch", &ProbeResolveObjectWithoutSwitch);
        Bind("FrameProbes::SetBothLayers", &ProbeSetBothLayers);
        Bind("FrameProbes::Raise", &ProbeRaise);
        Bind("FrameProbes::GameObjectOf", &ProbeGameObjectOf);
        Bind("FrameProbes::TagOf", &ProbeTagOf);
        Bind("FrameProbes::CurveRecord", &ProbeCurveRecord);
        Bind("FrameProbes::Not", &ProbeNot);
        Bind("FrameProbes::Scaled", &ProbeScaled);
        Bind("FrameProbes::Diagonal", &ProbeDiagonal);
        Bind("FrameProbes::Sum", &ProbeSum);
    }

    void SetUp() override
    {
        m_Manager = EnsureManagedRuntime();
        ASSERT_NE(m_Manager, nullptr);
        m_Class = GetTestScriptClass("FrameProbes");
        ASSERT_NE(m_Class, nullptr);
    }

    MonoObject* Call(const char* method, std::initializer_list<void*> arguments)
    {
        return CallStaticScriptMethod(m_Class, method, arguments);
    }
    std::string CallText(const char* method, std::initializer_list<void*> arguments)
    {
        return MonoStringToCpp(reinterpret_cast<MonoString*>(Call(method, arguments)));
    }
    // The runtime hands back integers boxed, so they are unboxed here. A null result becomes
    // -12345, which no case expects; 0 would pass for the legitimate answer of several probes.
    int CallInt(const char* method, std::initializer_list<void*> arguments)
    {
        MonoObject* result = Call(method, arguments);
        return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -12345;
    }
    // Reads the field into a single byte, the size of a managed bool. It goes through m_Class, so
    // the class must belong to the currently loaded scripts.
    bool StaticBool(const char* field)
    {
        uint8_t value = 0;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), m_Class), mono_class_get_field_from_name(m_Class, field), &value);
        return value != 0;
    }

    // A game object with a transform, and its twins.
    struct Thing
    {
        Halvo::GameObject* gameObject;
        Transform* transform;
    };
    // The caller destroys the game object when done, and the transform goes with it. The second
    // member only saves looking the transform up again.
    static Thing NewThing(const char* name)
    {
        Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        return {&gameObject, gameObject.QueryComponent<Transform>()};
    }

    // Fetched anew for every test. After a reload m_Class refers to the unloaded scripts and has
    // to be looked up again before the next call.
    MonoManager* m_Manager = nullptr;
    MonoClass* m_Class = nullptr;
};

// An exception raised without a text prints as its type, a colon and a space, with nothing after
// them.
const std::string kNullReference = "System.NullReferenceException: ";
}

// Runs good and bad script objects through each way of resolving an argument. Required arguments
// raise one and the same exception whether the object is null, destroyed or of another class;
// optional ones give 0 instead.
TEST_F(InternalCallFrame, RequiredArgumentsResolveOrRaiseTheNullReferenceException)
{
    Thing live = NewThing("Live");
    Thing gone = NewThing("Gone");
    MonoObject* liveTwin = ObjectToMonoObjectImpl(live.transform);
    MonoObject* goneTwin = ObjectToMonoObjectImpl(gone.transform);
    MonoObject* gameObjectTwin = ObjectToMonoObjectImpl(live.gameObject);
    ASSERT_NE(liveTwin, nullptr);
    // The twin was made while the object lived, so it still carries an identifier, now one that
    // leads to nothing.
    DestroyObject(gone.gameObject);

    // A twin made by hand that only carries the identifier of a live object.
    MonoObject* unlinked = mono_object_new(mono_domain_get(), m_Manager->ClassIDToMonoClass(ClassID(Transform)));
    GetScriptObjectLayout(unlinked)->instanceID = live.transform->GetInstanceID();
    // A script object of an engine class whose identifier names an object of another class.
    MonoObject* wrongClass = mono_object_new(mono_domain_get(), m_Manager->ClassIDToMonoClass(ClassID(Transform)));
    GetScriptObjectLayout(wrongClass)->instanceID = live.gameObject->GetInstanceID();

    // The calls without the collector-safe switch resolve as those with it: the lookup by
    // identifier, which may read a file, is only done in a collector-safe region.
    for (const char* outcome : {"ResolveOutcome", "ResolveWithoutSwitchOutcome"})
    {
        SCOPED_TRACE(outcome);
        EXPECT_EQ(CallText(outcome, {liveTwin}), "");
        EXPECT_EQ(CallText(outcome, {unlinked}), "");
        // An identifier resolved by lookup is not stored back.
        EXPECT_EQ(GetScriptObjectLayout(unlinked)->cachedPtr, nullptr);
        for (MonoObject* refused : {static_cast<MonoObject*>(nullptr), goneTwin, wrongClass})
            EXPECT_EQ(CallText(outcome, {refused}), kNullReference);
    }
    // A script can hand any engine object where a transform is expected.
    MonoMethod* resolve = mono_class_get_method_from_name(m_Class, "ResolveTransform", 1);
    // Invokes the bound method directly, which skips the script compiler's type check, so a game
    // object arrives where a transform is declared. Resolution therefore has to check the class
    // itself, even for a live and properly linked twin.
    void* gameObjectArgument[] = {gameObjectTwin};
    MonoObject* exception = nullptr;
    // With an exception slot supplied, the runtime stores the thrown object there instead of
    // treating it as unhandled. The instance is null because the method is static.
    mono_runtime_invoke(resolve, nullptr, gameObjectArgument, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");

    // Optional and identifier-only resolution never raise.
    EXPECT_EQ(CallInt("ResolveOptional", {liveTwin}), live.transform->GetInstanceID());
    EXPECT_EQ(CallInt("ResolveOptional", {goneTwin}), 0);
    EXPECT_EQ(CallInt("ResolveOptional", {nullptr}), 0);
    EXPECT_EQ(CallInt("ResolveOptional", {wrongClass}), 0);
    // The destroyed object's identifier is still readable from its twin, because this path never
    // asks whether the object exists.
    EXPECT_EQ(CallInt("InstanceIDOnly", {goneTwin}), GetScriptObjectLayout(goneTwin)->instanceID);
    EXPECT_EQ(CallInt("InstanceIDOnly", {nullptr}), 0);
    DestroyObject(live.gameObject);
}

// Follows a mesh that is freed while its file stays known: the identifier must bring it back from
// disk, as often as it is needed. Only real destruction ends that.
TEST_F(InternalCallFrame, AFreedAssetWhoseFileIsStillOpenIsReadAgainOnNextUse)
{
    // Holds the link between instance IDs and places in files, so it has to exist before the file
    // is written and outlast each lookup.
    PathNamePersistentManager persistent(0, 2);
    TemporaryFolder folder("frame");
    ASSERT_FALSE(folder.GetPath().empty());
    const std::string path = folder.Join("meshes.asset");
    Mesh* stored = NewPrimitiveMesh(kCubeShape, "Stored Cube");
    AssetFileWriter writer(path);
    writer.AddObject(*stored, 1);
    ASSERT_TRUE(writer.WriteFile(path));
    const int id = stored->GetInstanceID();
    // Confirms that the identifier already leads to entry 1 of this file. Without that link the
    // later calls would have nowhere to read the mesh from.
    ASSERT_EQ(persistent.GetInstanceIDFromPathAndFileID(path, 1), id);
    MonoObject* twin = ObjectToMonoObjectImpl(stored);
    ASSERT_NE(twin, nullptr);

    // Nothing refers to the mesh: freeing the shared assets deletes it and keeps its file.
    PreloadAndGarbageCollectSharedAssets();
    ASSERT_EQ(Object::IDToPointer(id), nullptr);
    // Freeing also cuts the twin's direct pointer, so the next use has to go by identifier and
    // cannot reach freed memory.
    EXPECT_EQ(GetScriptObjectLayout(twin)->cachedPtr, nullptr);

    // Read again by a call with the collector-safe switch, and by one without it, which reads the
    // file inside a collector-safe region.
    for (const char* resolve : {"ResolveObject", "ResolveObjectWithoutSwitch"})
    {
        SCOPED_TRACE(resolve);
        // The mesh read back has the same instance ID as before, which is what lets old twins and
        // references keep working.
        EXPECT_EQ(CallInt(resolve, {twin}), id);
        Mesh* reread = dynamic_cast<Mesh*>(Object::IDToPointer(id));
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(reread->GetName(), std::string("Stored Cube"));
        // The twin names it by identifier only: the pointer is not stored back.
        EXPECT_EQ(GetScriptObjectLayout(twin)->cachedPtr, nullptr);
        // Frees the mesh again so that the second pass has to read the file too and does not find
        // the copy loaded by the first.
        PreloadAndGarbageCollectSharedAssets();
        ASSERT_EQ(Object::IDToPointer(id), nullptr);
    }

    // Destroyed for good, it leaves its file too and every use raises.
    EXPECT_EQ(CallInt("ResolveObject", {twin}), id);
    DestroyObject(Object::IDToPointer(id));
    EXPECT_EQ(CallText("ResolveObjectOutcome", {twin}), kNullReference);
    EXPECT_EQ(CallText("ResolveObjectWithoutSwitchOutcome", {twin}), kNullReference);
}

// The frame remembers a script class to speed up resolving. A reload replaces the classes, so what
// was remembered must be dropped and then learned again from the next call.
TEST_F(InternalCallFrame, AReloadForgetsTheRememberedTwinClass)
{
    Thing thing = NewThing("Remembered");
    EXPECT_EQ(CallText("ResolveOutcome", {ObjectToMonoObjectImpl(thing.transform)}), "");
    EXPECT_TRUE(HasRememberedTwinClass());
    ReloadManagedRuntime();
    EXPECT_FALSE(HasRememberedTwinClass());
    // The fixture's own class pointer is outdated by the reload in the same way. The engine object
    // itself survives and is given a script object of the new classes.
    m_Class = GetTestScriptClass("FrameProbes");
    ASSERT_NE(m_Class, nullptr);
    EXPECT_EQ(CallText("ResolveOutcome", {ObjectToMonoObjectImpl(thing.transform)}), "");
    EXPECT_TRUE(HasRememberedTwinClass());
    DestroyObject(thing.gameObject);
}

// The first argument is good and the second is destroyed. If the probe acted on each argument as
// it resolved, the first game object would already have layer 5 when the exception came.
TEST_F(InternalCallFrame, ArgumentsResolveInOrderBeforeAnyEffect)
{
    Thing first = NewThing("First");
    Thing second = NewThing("Second");
    MonoObject* firstTwin = ObjectToMonoObjectImpl(first.gameObject);
    MonoObject* secondTwin = ObjectToMonoObjectImpl(second.gameObject);
    const int layer = 5;
    // Value arguments are passed to the runtime by address, so a variable that can be pointed to
    // is needed.
    int layerArgument = layer;
    DestroyObject(second.gameObject);

    EXPECT_EQ(CallText("SetBothLayersOutcome", {firstTwin, secondTwin, &layerArgument}), kNullReference);
    EXPECT_NE(first.gameObject->GetLayer(), layer);
    DestroyObject(first.gameObject);
}

// Each case checks the exception type and text as the script catches it. Kind 2, for example,
// gives the null reference prefix followed by "Animation Event is out of scope"; kind 3 with an
// empty text ends right after the colon and space.
TEST_F(InternalCallFrame, RaisedExceptionsReachTheScriptWhenTheCallReturns)
{
    const struct
    {
        int kind;
        const char* message;
        std::string expected;
    } cases[] = {
        {0, "x", "HalvoEngine.HalvoException: x"},
        {0, "", "HalvoEngine.HalvoException: "},
        {1, "ignored", kNullReference},
        {2, "Animation Event is out of scope", kNullReference + "Animation Event is out of scope"},
        {3, "", "System.IndexOutOfRangeException: "},
    };
    for (const auto& c : cases)
    {
        gTemporariesDestroyed = 0;
        int kind = c.kind;
        EXPECT_EQ(CallText("RaiseOutcome", {&kind, MonoStringNew(c.message)}), c.expected) << c.kind;
        // The binding's own objects went on its way out; the script went on from the exception.
        EXPECT_EQ(gTemporariesDestroyed, 1) << c.kind;
        // The script sets this flag after the probe call, so false means the exception stopped it
        // at the call itself.
        EXPECT_FALSE(StaticBool("reachedAfterRaise")) << c.kind;
    }
}

TEST_F(InternalCallFrame, SharedThrowingFunctionsRaiseWithTheirTexts)
{
    // "Untagged" has to be a defined tag before the lookups below, or they would raise as well.
    RegisterDefaultTagsAndLayerMasks();
    Thing thing = NewThing("Tagged");
    MonoObject* transformTwin = ObjectToMonoObjectImpl(thing.transform);
    EXPECT_EQ(CallText("GameObjectOfOutcome", {transformTwin}), "");
    MonoObject* gameObjectTwin = Call("GameObjectOf", {transformTwin});
    // Asking for the script object of the same game object again gives the same one, so pointers
    // can be compared.
    EXPECT_EQ(gameObjectTwin, ObjectToMonoObjectImpl(thing.gameObject));
    EXPECT_EQ(CallText("GameObjectOfOutcome", {nullptr}), kNullReference);

    // A component that was never attached.
    Transform* loose = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    // A component made directly has no game object. It resolves without trouble, so the exception
    // raised is the one about attachment and not the null reference one.
    loose->Reset();
    EXPECT_EQ(CallText("GameObjectOfOutcome", {ObjectToMonoObjectImpl(loose)}),
        "HalvoEngine.HalvoException: The component is not attached to any game object!");

    EXPECT_EQ(CallText("TagOfOutcome", {MonoStringNew("Untagged")}), "");
    EXPECT_EQ(CallInt("TagOf", {MonoStringNew("Untagged")}), StringToTag("Untagged"));
    EXPECT_EQ(CallText("TagOfOutcome", {MonoStringNew("No Such Tag")}), "HalvoEngine.HalvoException: Tag: No Such Tag is not defined!");
    DestroyObject(loose);
    DestroyObject(thing.gameObject);
}

// A value wrapper is a script object that holds a pointer to an engine record. A null wrapper and
// one with an empty pointer raise alike, so a binding needs only one check.
TEST_F(InternalCallFrame, ValueWrappersWithoutTheirRecordRaiseTheNullReferenceException)
{
    // Allocating this way does not run the constructor, which leaves the wrapper without a record.
    MonoObject* curve = mono_object_new(mono_domain_get(), m_Manager->GetCommonClasses().animationCurve);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(CallText("CurveOutcome", {curve}), kNullReference);
    EXPECT_EQ(CallText("CurveOutcome", {nullptr}), kNullReference);
    CurveRecord record = {42};
    SetValueWrapperPtr(curve, &record);
    EXPECT_EQ(CallInt("CurveRecord", {curve}), 42);
    // The record lives on this function's stack, so the wrapper must let go of it before the
    // function ends; the script object may last longer.
    SetValueWrapperPtr(curve, nullptr);
}

// The comparing is done on the script side: the method takes no arguments, and an empty text is
// the passing result.
TEST_F(InternalCallFrame, BooleansAndValueTypesCrossBothWays)
{
    EXPECT_EQ(CallText("ValuesCrossing", {}), "");
}
