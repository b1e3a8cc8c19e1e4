/*
 * Ties a native behaviour to one managed script object and runs that script's methods at the right
 * moments. Setting a script builds the managed instance and links it both ways; adding the
 * behaviour to the managers then files it for frame updates, rendering and GUI according to the
 * methods its script has. Calls mostly look up a numbered slot in the script asset, make sure the
 * start methods have run, invoke, and log whatever the script throws. Methods that return an
 * enumerator become coroutines owned by the behaviour. Because script code can disable the
 * behaviour or drop its instance during such a call, state is tested again afterwards.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptAnimation.h"
#include "Runtime/Mono/ScriptComponents.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Time.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

class Collider;

IMPLEMENT_OBJECT_CLASS_FULL(MonoBehaviour, MonoBehaviour, false, &MonoBehaviour::InitializeClass, nullptr)

namespace
{
// The delayed calls that run Awake and the start methods: ahead of everything else due in the
// same pass, Awake first.
const float kAwakeDelay = -1000.0f;
const float kStartDelay = -10.0f;
const int kAwakeAndStartMode = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;

// May be queued for MonoBehaviour objects alone, since the cast is unchecked. SetupAwake tests the
// flag and the activity again, so a call that comes due after Awake has already run, or after the
// behaviour was switched off, does nothing.
void DelayedAwakeCall(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->SetupAwake();
}

// Start keeps its own flag, so this does nothing when an earlier frame method or hook has already
// run the start methods.
void DelayedStartCall(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->Start();
}

// Relies on the order of the runtime's type codes: bool, char, the sized integers from 8 to 64
// bits, float and double lie side by side. String comes right after double and is left out, as are
// structs and enums, which have the value type code.
bool IsPrimitiveTypeCode(int code)
{
    return code >= MONO_TYPE_BOOLEAN && code <= MONO_TYPE_R8;
}

// A null iterator makes the runtime begin at the first parameter. The method must have at least
// one parameter, because callers use the result without testing it; they check the parameter count
// first.
MonoType* FirstParameterType(MonoMethod* method)
{
    void* iterator = nullptr;
    return mono_signature_get_params(mono_method_signature(method), &iterator);
}

// Whether a message's data is one of the plain values a message can carry.
bool IsValueMessageData(const char* type)
{
    // Type names are compared by their text, since the same type's name may lie at different
    // addresses in different modules. A message without data has a null type and counts as no
    // value.
    return type != nullptr
        && (std::strcmp(type, typeid(int).name()) == 0 || std::strcmp(type, typeid(float).name()) == 0
            || std::strcmp(type, typeid(bool).name()) == 0);
}

// Reports once per script class and method that a message carrying an object reached a
// parameter that cannot take one; the call is skipped.
void ReportObjectMessageSkipped(MonoBehaviour& behaviour, MonoMethod* method, MonoType* parameter)
{
    // Kept for the life of the process. The class is part of the key, so a method inherited by two
    // script classes is reported once for each of them.
    static std::set<std::pair<MonoClass*, MonoMethod*>> reported;
    if (!reported.insert(std::make_pair(behaviour.GetClass(), method)).second)
        return;
    char* typeName = mono_type_get_name(parameter);
    ErrorStringObject(Format("%s couldn't be called because the message carries an object, which a parameter of type %s cannot take.",
                          mono_method_get_name(method), typeName != nullptr ? typeName : "?"),
        &behaviour);
    // The name was allocated by the runtime, so it has to go back through the runtime's own free
    // function.
    mono_free(typeName);
}

// The argument of InvokeMethodOrCoroutineChecked converted to the parameter: the value to pass in
// passed, holding storage in box when a new boxed value is needed; false when no direct
// conversion applies.
bool ConvertInvokeArgument(MonoType* parameter, MonoObject* argument, void*& passed)
{
    const int code = mono_type_get_type(parameter);
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    if (IsPrimitiveTypeCode(code))
    {
        // With equal codes the boxed value is passed where it lies. With different codes only int,
        // float and double arguments are converted, and only to those same three types; a bool
        // given to an int parameter, for instance, returns false and the caller takes its other
        // route.
        const int argumentCode = mono_type_get_type(mono_class_get_type(argumentClass));
        if (argumentCode == code)
        {
            passed = mono_object_unbox(argument);
            return true;
        }
        const CommonMonoClasses* common = GetCommonMonoClassesPtr();
        if (common == nullptr)
            return false;
        double value;
        void* data = mono_object_unbox(argument);
        switch (argumentCode)
        {
        case MONO_TYPE_I4: value = *static_cast<int32_t*>(data); break;
        case MONO_TYPE_R4: value = *static_cast<float*>(data); break;
        case MONO_TYPE_R8: value = *static_cast<double*>(data); break;
        default: return false;
        }
        MonoDomain* domain = mono_domain_get();
        MonoObject* boxed = nullptr;
        switch (code)
        {
        case MONO_TYPE_I4:
        {
            // Toward zero, saturating: a value outside int (or not a number) has no exact answer.
            int32_t converted = 0;
            // The bounds come before the cast because casting a double outside int's range is
            // undefined in C++. So 3.9 gives 3, -3.9 gives -3 and 3e9 gives 2147483647.
            // Not-a-number fails all three comparisons, the last because it differs from itself,
            // and leaves 0.
            if (value >= 2147483647.0)
                converted = INT32_MAX;
            else if (value <= -2147483648.0)
                converted = INT32_MIN;
            else if (value == value)
                converted = int32_t(value);
            boxed = mono_value_box(domain, common->int32, &converted);
            break;
        }
        case MONO_TYPE_R4:
        {
            // A finite double beyond float's range is likewise undefined to cast, so 1e300 is
            // turned into infinity by hand. Not-a-number fails both comparisons and passes through
            // the cast as itself.
            float converted = value > double(FLT_MAX) ? INFINITY : value < -double(FLT_MAX) ? -INFINITY : float(value);
            boxed = mono_value_box(domain, common->floatSingle, &converted);
            break;
        }
        case MONO_TYPE_R8:
            boxed = mono_value_box(domain, common->floatDouble, &value);
            break;
        default: return false;
        }
        if (boxed == nullptr)
            return false;
        passed = mono_object_unbox(boxed);
        return true;
    }
    return MatchObjectArgument(code, parameterClass, argument, passed);
}
}

namespace
{
// Where a script's OnRenderObject draws unless its RenderBeforeQueues attribute lists queues.
const int kScriptRenderQueue = 2501;
// The event type of an event a GUI method used.
const int kUsedEventType = 12;

// The managed GUI event holds one native event record right after the runtime's header; a class
// without room for it gives null.
InputEvent* ManagedEventRecord(MonoObject* event)
{
    // The instance size the runtime reports includes the object header, so the record's offset is
    // added to its size before the two are compared. Callers treat null as a reason not to call
    // managed code at all.
    if (event == nullptr || mono_class_instance_size(mono_object_get_class(event)) < int(kValueWrapperPtrOffset + sizeof(InputEvent)))
        return nullptr;
    return reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(event) + kValueWrapperPtrOffset);
}

// The managed GUI's exception hook, found beside its begin method.
MonoMethod* FindEndGUIFromException(const CommonMonoClasses& common)
{
    MonoClass* utility = nullptr;
    // The class of the bound begin method is preferred, so both hooks come from the same class;
    // the lookup by name serves only when no begin method was bound. The 1 asks for the overload
    // with one parameter, the exception. Null means there is no hook, and the caller then logs the
    // exception.
    if (common.beginGUI != nullptr)
        utility = mono_method_get_class(common.beginGUI);
    else if (MonoManager* manager = GetMonoManagerPtr())
        utility = manager->GetMonoClass("GUIUtility", "HalvoEngine");
    return utility != nullptr ? mono_class_get_method_from_name(utility, "EndGUIFromException", 1) : nullptr;
}

// The GUI manager files only script behaviours.
bool ScriptUsesGUILayout(Behaviour& script)
{
    return static_cast<MonoBehaviour&>(script).GetUseGUILayout();
}

bool CallScriptGUI(Behaviour& script, InputEvent& event, bool beginLayout, bool endLayout, bool endWindows, int skin)
{
    return static_cast<MonoBehaviour&>(script).DoGUI(event, beginLayout, endLayout, endWindows, skin);
}

// The managed window layer's turn at an event, over a script event holding a copy of it.
bool CallManagedBeginWindows(InputEvent& event, int skin)
{
    const CommonMonoClasses* common = GetCommonMonoClassesPtr();
    if (common == nullptr || common->event == nullptr || common->beginWindows == nullptr)
        return false;
    MonoObject* managedEvent = mono_object_new(mono_domain_get(), common->event);
    InputEvent* record = ManagedEventRecord(managedEvent);
    if (record == nullptr)
        return false;
    // Held in place while managed code runs, since the record is read through its address.
    const uint32_t eventHandle = mono_gchandle_new(managedEvent, true);
    CopyEventIntoScriptRecord(*record, event);
    int32_t skinValue = skin;
    void* arguments[] = {managedEvent, &skinValue};
    CallStaticMonoMethod(common->beginWindows, arguments);
    // Read before the handle is freed: from then on the collector may move or reclaim the managed
    // event, and record would point at nothing. The answer travels in the return value; nothing is
    // copied back from the record into event here.
    const bool used = record->type == kUsedEventType;
    mono_gchandle_free(eventHandle);
    return used;
}
}

MonoBehaviour::~MonoBehaviour()
{
    LockObjectCreation();
    // Raw pointers to the behaviour must not outlive it, however it goes.
    if (RenderManager* renderManager = GetRenderManager())
        renderManager->RemoveCameraRenderable(this);
    ReleaseMonoInstance();
    // Coroutines still held by a wait or a script handle outlive the behaviour. This clears their
    // pointer back to it, which would otherwise lead to freed memory.
    StopAllCoroutines();
    UnlockObjectCreation();
}

// The three entry points through which GUI code reaches scripts: whether a script wants layout, a
// script's turn at an event, and the window layer's turn. The first two cast without a check, so
// they must be given script behaviours.
const GUIScriptHooks kScriptHostGUIHooks = {&ScriptUsesGUILayout, &CallScriptGUI, &CallManagedBeginWindows};

// One pair of functions serves all messages for this class. CanHandleNotifications answers for the
// individual script, and HandleNotifications then does the call, so a message needs no
// registration of its own here.
void MonoBehaviour::InitializeClass()
{
    Halvo::GameObject::RegisterAllMessagesHandler(ClassID(MonoBehaviour), &MonoBehaviour::HandleNotifications, &MonoBehaviour::CanHandleNotifications);
}

// Null covers both a script without that method and a behaviour without an instance. That is why
// many callers fetch the method again after running script code instead of keeping an earlier
// result: the second lookup notices an instance that has gone.
MonoMethod* MonoBehaviour::GetMethod(int slot) const
{
    if (m_Instance == nullptr || m_ScriptCache == nullptr)
        return nullptr;
    return m_ScriptCache->GetMethod(slot);
}

int MonoBehaviour::GetScriptType() const
{
    MonoScript* script = m_Script;
    return script != nullptr ? script->GetScriptType() : kScriptTypeNotInitialized;
}

// An attached behaviour goes by its game object's name. Its own m_Name counts only while there is
// no game object, and SetName follows the same split, leaving m_Name untouched on an attached
// behaviour.
const std::string& MonoBehaviour::GetName() const
{
    if (Halvo::GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name;
}

void MonoBehaviour::SetName(const std::string& name)
{
    if (Halvo::GameObject* gameObject = GetGameObjectPtr())
    {
        gameObject->SetName(name);
        return;
    }
    m_Name = name;
    SetDirty();
}

// Setting the script it already has is a no-op, and a given instance is then ignored. Otherwise
// the order matters: the behaviour leaves the managers while the old instance still exists, so the
// old script gets its OnDisable, and is filed again only once the new instance can say which
// methods it has.
void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    if (script == m_Script)
        return;
    m_Script = script;
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildMonoInstance(instance);
    // Asked anew instead of trusting the value from before: the old script's OnDisable and the new
    // one's constructor have run in between, and either may have changed whether the behaviour is
    // enabled.
    if (IsAddedToManager())
        AddToManager();
    SetDirty();
}

// Cuts the link on both sides. Script code may still hold the managed object, so its instance ID
// and native pointer are cleared and it can no longer lead back here. Calling this without an
// instance is harmless and still clears the class, the script cache and the thunks. Coroutines are
// left to the caller.
void MonoBehaviour::ReleaseMonoInstance()
{
    if (m_Instance != nullptr)
    {
        MonoObject* instance = m_Instance;
        if (GetCachedMonoObject() != nullptr)
            SetCachedMonoObject(nullptr);
        ScriptObjectLayout* layout = GetScriptObjectLayout(instance);
        layout->instanceID = 0;
        layout->cachedPtr = nullptr;
    }
    m_Instance = nullptr;
    m_Class = nullptr;
    m_ScriptCache = nullptr;
    // Thunks belong to the methods of the old script. One left here would later be called with an
    // instance of a different class, since CallSlot asks for a thunk only when the entry is null.
    for (void*& thunk : m_FrameThunks)
        thunk = nullptr;
}

// Releases the instance and stops the coroutines; despite the name, no copy of the script's fields
// is made here.
void MonoBehaviour::SetInstanceNULLAndCreateBackup()
{
    if (m_Instance != nullptr)
        ReleaseMonoInstance();
    // A coroutine steps its enumerator, which holds on to the released instance: it would go on
    // running script code for a behaviour that no longer has any.
    StopAllCoroutines();
}

// The old instance goes first, so each early return leaves the behaviour in one consistent state:
// no instance, no class, no script cache. A given instance is adopted as it is, without running a
// constructor; otherwise a new object is made and its constructor run.
void MonoBehaviour::RebuildMonoInstance(MonoObject* instance)
{
    ReleaseMonoInstance();
    StopAllCoroutines();

    MonoScript* script = m_Script;
    if (script == nullptr)
        return;
    MonoClass* klass = script->GetClass();
    const int type = script->GetScriptType();
    if (klass == nullptr
        || (type != kScriptTypeMonoBehaviour && type != kScriptTypeScriptableObject && type != kScriptTypeEditorScriptableObject))
        return;
    if ((mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0)
    {
        // Data built before abstract scripts were refused still tries to make an instance.
        static const int kAbstractRefusedVersion = GetNumericVersion("2.1a1");
        BuildSettings* settings = GetBuildSettings();
        // Without build settings the data's version is unknown, and an abstract class is then
        // refused as in current data.
        if (settings == nullptr || settings->GetIntVersion() >= kAbstractRefusedVersion)
            return;
    }

    LockObjectCreation();
    m_Class = klass;
    if (instance != nullptr)
    {
        m_Instance = instance;
        SetWrappedPtr(instance, this);
    }
    else
    {
        MonoObject* created = mono_object_new(mono_domain_get(), klass);
        if (created != nullptr)
        {
            m_Instance = created;
            // Linked first, so the constructor already reaches its component.
            SetWrappedPtr(created, this);
            MonoObject* exception = nullptr;
            RunOwnConstructor(created, exception);
            // A constructor that throws does not undo the creation. The exception is logged, and
            // the object stays linked and in use with whatever fields it had set.
            if (exception != nullptr)
                LogException(exception, this);
        }
    }
    UnlockObjectCreation();
    // Reached without an instance when the runtime could not allocate one. Clearing the class
    // keeps the rule that class and instance are set together or not at all.
    if (m_Instance == nullptr)
    {
        m_Class = nullptr;
        return;
    }
    // Set last on purpose of order: while the constructor ran, the cache was still null, so
    // GetMethod found nothing and no slot of the half-built script could be called.
    m_ScriptCache = script;
}

std::string MonoBehaviour::DescribeMissingReference(const std::string& field) const
{
    return field == "m_Script" ? std::string("the script cannot be attached and the behaviour runs nothing") : Super::DescribeMissingReference(field);
}

// An active behaviour has its Awake queued, so that it runs in the delayed pass ahead of the start
// methods. An inactive scriptable object gets its Awake at once, since no later activation can be
// counted on. An inactive behaviour of any other type is left for Activate. The validate method
// follows, except for data that came from disk.
void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    if (Halvo::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetSupportedMessagesDirty();

    if (!m_DidAwake && m_Instance != nullptr)
    {
        if (IsActive())
            CallDelayed(&DelayedAwakeCall, this, kAwakeDelay, nullptr, 0.0f, nullptr, kAwakeAndStartMode);
        else
        {
            const int type = GetScriptType();
            if (type == kScriptTypeScriptableObject || type == kScriptTypeEditorScriptableObject)
            {
                // Set before the call, so an Awake that leads back here cannot run twice. The
                // invoke goes through InvokeReporting because CallMethod would refuse an inactive
                // object, which this one is.
                m_DidAwake = true;
                if (MonoMethod* awake = GetMethod(MonoScript::kAwake))
                {
                    MonoObject* result;
                    InvokeReporting(awake, nullptr, result);
                }
            }
        }
    }

    if ((mode & kDidLoadFromDisk) == 0 && m_Instance != nullptr)
    {
        if (MonoMethod* validate = GetMethod(MonoScript::kValidate))
        {
            // A component script with no game object yet is not validated, because its validate
            // method may expect to reach one. The other script types are validated without that
            // condition.
            if (GetScriptType() == kScriptTypeMonoBehaviour && GetGameObjectPtr() == nullptr)
                return;
            MonoObject* result;
            InvokeReporting(validate, nullptr, result);
        }
    }
}

// The base class goes first, and SetupAwake then finds the behaviour's new state. If activation
// already ran Awake on the way, as AddToManager does for scripts with an OnEnable, the flag makes
// this call do nothing.
void MonoBehaviour::Activate()
{
    Behaviour::Activate();
    SetupAwake();
}

void MonoBehaviour::Deactivate(Halvo::DeactivateOperation operation)
{
    // Objects that survive a level load keep their coroutines through it.
    if (operation != Halvo::kDeactivateForLevelLoad)
        StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

// The gate that lets Awake run once, whether the delayed call, Activate or AddToManager gets here
// first. An inactive behaviour returns with the flag still clear, so its Awake remains due for a
// later activation. The flag is set before the call, so script code that leads back here finds it
// done.
void MonoBehaviour::SetupAwake()
{
    if (m_DidAwake || m_Instance == nullptr || !IsActive())
        return;
    m_DidAwake = true;
    if (MonoMethod* awake = GetMethod(MonoScript::kAwake))
        CallMethod(awake);
}

// Runs the start methods once, called either by the delayed call or by whichever frame method,
// hook or GUI event comes first. The flag is set before the calls, so a start method that triggers
// one of those does not start itself again. A start method returning an enumerator becomes a
// coroutine.
void MonoBehaviour::Start()
{
    if (m_DidStart)
        return;
    m_DidStart = true;
    if (MonoMethod* main = GetMethod(MonoScript::kCoroutineMain))
        InvokeMethodOrCoroutineChecked(main, nullptr);
    if (MonoMethod* start = GetMethod(MonoScript::kCoroutineStart))
        InvokeMethodOrCoroutineChecked(start, nullptr);
}

// False means the script threw: the exception is logged and result is null. True with a null
// result is normal, as for a void method, so test the return value and not the result. Callers
// make sure beforehand that there is an instance and a method.
bool MonoBehaviour::InvokeReporting(MonoMethod* method, void** arguments, MonoObject*& result)
{
    MonoObject* exception = nullptr;
    result = mono_runtime_invoke(method, m_Instance, arguments, &exception);
    if (exception != nullptr)
    {
        LogException(exception, this);
        result = nullptr;
        return false;
    }
    return true;
}

// Adds the activity test that InvokeReporting lacks. Null may mean not called, thrown or nothing
// returned, so it does not tell whether the method ran.
MonoObject* MonoBehaviour::CallMethod(MonoMethod* method)
{
    if (m_Instance == nullptr || method == nullptr || !IsActive())
        return nullptr;
    MonoObject* result;
    InvokeReporting(method, nullptr, result);
    return result;
}

// Looks the name up in the class itself, not among the numbered slots, and makes no activity test.
// True means the method was found and called, even if it threw.
bool MonoBehaviour::CallMethodIfAvailable(const char* name)
{
    if (m_Instance == nullptr)
        return false;
    MonoMethod* method = FindVoidMethod(m_Class, name);
    if (method == nullptr)
        return false;
    MonoObject* result;
    InvokeReporting(method, nullptr, result);
    return true;
}

// Null for a null name too, which StartCoroutine relies on to turn such a request down.
MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (m_Instance == nullptr || m_ScriptCache == nullptr || name == nullptr)
        return nullptr;
    const MonoScript::MethodMap& map = m_ScriptCache->GetMethodMap();
    MonoScript::MethodMap::const_iterator found = map.find(name);
    return found != map.end() ? found->second : nullptr;
}

// The path of the per-frame calls. It uses a thunk kept per behaviour instead of a full invoke,
// because it runs for each script in each frame.
void MonoBehaviour::CallSlot(int slot)
{
    if (m_Instance == nullptr)
        return;
    if (!m_DidStart)
        Start();
    // A behaviour the managers call is active; the activity test is for direct calls.
    if (m_Instance == nullptr || m_ScriptCache == nullptr || !(m_IsAdded || IsActive()))
        return;
    // Made on the first call and kept by the script asset.
    void*& thunk = m_FrameThunks[slot];
    if (thunk == nullptr)
    {
        thunk = m_ScriptCache->GetMethodThunk(slot);
        if (thunk == nullptr)
            return;
    }
    CallMethodThunk(m_Instance, thunk, this);
}

void MonoBehaviour::Update()
{
    CallSlot(MonoScript::kUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallSlot(MonoScript::kFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallSlot(MonoScript::kLateUpdate);
}

// For calls that come less often than the frame methods. The slot is looked up after Start, so an
// instance lost there gives no method, and CallMethod leaves out an inactive behaviour.
void MonoBehaviour::CallHook(int slot)
{
    if (m_Instance == nullptr)
        return;
    Start();
    if (MonoMethod* method = GetMethod(slot))
        CallMethod(method);
}

void MonoBehaviour::RenderRenderable(int queue, Shader* replacement, const std::string&)
{
    // Passes drawn with a replacement shader leave script drawing out.
    if (replacement != nullptr || m_Instance == nullptr)
        return;
    Start();
    MonoMethod* method = GetMethod(MonoScript::kRenderObject);
    if (method == nullptr || !IsActive())
        return;
    int32_t argument = queue;
    void* arguments[] = {&argument};
    MonoObject* result;
    // The script may declare the method with or without the queue. With a parameter it receives
    // the queue being drawn, so a script filed for queues 1000 and 3000 can tell its two calls
    // apart.
    InvokeReporting(method, GetMethodParameterCount(method) == 0 ? nullptr : arguments, result);
}

void MonoBehaviour::PreCull()
{
    CallHook(MonoScript::kPreCullObject);
}

void MonoBehaviour::PreRender(Shader*, const std::string&)
{
    CallHook(MonoScript::kPreRender);
}

void MonoBehaviour::PostRender(Shader*, const std::string&)
{
    CallHook(MonoScript::kPostRender);
}

void MonoBehaviour::RenderImageFilter(RenderTexture* source, RenderTexture* destination)
{
    if (m_Instance == nullptr)
        return;
    Start();
    MonoMethod* method = GetMethod(MonoScript::kRenderImage);
    if (method == nullptr)
        return;
    void* arguments[] = {ObjectToMonoObjectImpl(source), ObjectToMonoObjectImpl(destination)};
    MonoObject* result;
    InvokeReporting(method, arguments, result);
}

// The position among the game object's components: with a transform at 0, a camera at 1 and this
// script at 2, the answer is 2. Without a game object it is -1.
int MonoBehaviour::GetImageFilterSortIndex()
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return -1;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentAtIndex(i) == this)
            return i;
    }
    return -1;
}

bool MonoBehaviour::DoGUI(InputEvent& event, bool beginLayout, bool endLayout, bool endWindows, int skin)
{
    if (m_Instance == nullptr || GetMethod(MonoScript::kGUI) == nullptr)
        return false;
    Start();
    // Looked up a second time because Start may have dropped the instance; the method is then null
    // and the call below returns false.
    return DoCallInputEventMethod(this, GetMethod(MonoScript::kGUI), event, skin, nullptr, nullptr, beginLayout, endLayout, endWindows);
}

// Wraps one script method in the managed GUI's begin and end calls, over a managed copy of the
// event, and returns whether the script used the event. Null arguments are accepted only for a
// method without parameters. The behaviour must have an instance; unlike DoGUI, this does not run
// the start methods.
bool MonoBehaviour::DoCallInputEventMethod(MonoBehaviour* behaviour, MonoMethod* method, InputEvent& event, int skin,
    MonoObject** result, void** arguments, bool beginLayout, bool endLayout, bool endWindows)
{
    if (method == nullptr)
        return false;
    if (arguments == nullptr && GetMethodParameterCount(method) > 0)
    {
        ErrorStringObject("Trying to call input method with no parameters but method requires parameters", behaviour);
        return false;
    }
    if (behaviour == nullptr || behaviour->m_Instance == nullptr)
        return false;
    const CommonMonoClasses* common = GetCommonMonoClassesPtr();
    MonoObject* managedEvent = common != nullptr && common->event != nullptr ? mono_object_new(mono_domain_get(), common->event) : nullptr;
    InputEvent* record = ManagedEventRecord(managedEvent);
    if (record == nullptr)
    {
        ErrorStringObject("The GUI method couldn't be called because the managed Event class cannot hold an event", behaviour);
        return false;
    }
    // Held in place while managed code runs, since the record is written through its address.
    const uint32_t eventHandle = mono_gchandle_new(managedEvent, true);
    CopyEventIntoScriptRecord(*record, event);

    MonoBoolean beginFlag = beginLayout;
    int32_t skinValue = skin;
    int32_t instanceID = behaviour->GetInstanceID();
    if (common->beginGUI != nullptr)
    {
        // The runtime's invoke takes objects as they are and values by address. The variables
        // therefore need the managed types' exact sizes: MonoBoolean for a bool, a 32-bit integer
        // for an int.
        void* beginArguments[] = {managedEvent, &skinValue, &instanceID, &beginFlag};
        CallStaticMonoMethod(common->beginGUI, beginArguments);
    }

    MonoObject* exception = nullptr;
    MonoObject* returned = mono_runtime_invoke(method, behaviour->m_Instance, arguments, &exception);
    bool used = false;
    if (exception != nullptr)
    {
        // The exception hook stands in for the normal end call, which is skipped on this path. If
        // the hook claims the exception, the event may still count as used; if it does not, or
        // there is none, the exception is logged and the answer stays false.
        MonoMethod* endFromException = FindEndGUIFromException(*common);
        void* exceptionArguments[] = {exception};
        // A claimed exception is the GUI code's own way out of a pass, not a script error.
        if (endFromException != nullptr && MonoObjectToBool(CallStaticMonoMethod(endFromException, exceptionArguments)))
            used = record->type == kUsedEventType;
        else
            LogException(exception, behaviour);
    }
    else
    {
        // Written only when the method returned normally. After an exception or an early return
        // the caller's variable keeps its old value, so it should be set beforehand.
        if (result != nullptr)
            *result = returned;
        if (common->endGUI != nullptr)
        {
            MonoBoolean endLayoutFlag = endLayout;
            MonoBoolean endWindowsFlag = endWindows;
            void* endArguments[] = {&endLayoutFlag, &endWindowsFlag};
            CallStaticMonoMethod(common->endGUI, endArguments);
        }
        // Read after the end call, since the managed layout and window code may use the event too,
        // and before the handle is freed.
        used = record->type == kUsedEventType;
    }
    mono_gchandle_free(eventHandle);
    return used;
}

// Whether switching the behaviour on or off makes a visible difference, judged by the methods that
// depend on it. A script with nothing but an Awake gives false; a behaviour without an instance
// gives true, as its methods are unknown.
bool MonoBehaviour::ShouldDisplayEnabled()
{
    if (m_Instance == nullptr)
        return true;
    static const int kSlots[] = {MonoScript::kUpdate, MonoScript::kFixedUpdate, MonoScript::kLateUpdate, MonoScript::kRenderObject,
        MonoScript::kPreRender, MonoScript::kPostRender, MonoScript::kRenderImage, MonoScript::kCoroutineStart,
        MonoScript::kCoroutineMain, MonoScript::kGUI, MonoScript::kPreCullObject};
    for (int slot : kSlots)
    {
        if (HasMethod(slot))
            return true;
    }
    return false;
}

// Files the behaviour only where its script has a method to call. The order is part of the
// contract: frame and render registration, then Awake and OnEnable, then the image filter and GUI
// lists, which are reached only if the script did not switch itself off meanwhile.
// RemoveFromManager undoes all of it.
void MonoBehaviour::AddToManager()
{
    if (m_Instance == nullptr)
        return;
    // Queued only for scripts that have a start method. The frame calls run Start themselves when
    // they come first, and the flag there keeps the two from doubling.
    if (HasMethod(MonoScript::kCoroutineStart) || HasMethod(MonoScript::kCoroutineMain))
        CallDelayed(&DelayedStartCall, this, kStartDelay, nullptr, 0.0f, nullptr, kAwakeAndStartMode);
    if (HasMethod(MonoScript::kUpdate))
    {
        if (BehaviourManager* manager = GetBehaviourManager())
            manager->AddBehaviour(this);
    }
    if (HasMethod(MonoScript::kFixedUpdate))
    {
        if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
            manager->AddBehaviour(this);
    }
    if (HasMethod(MonoScript::kLateUpdate))
    {
        if (LateBehaviourManager* manager = GetLateBehaviourManager())
            manager->AddBehaviour(this);
    }
    if (MonoMethod* renderObject = GetMethod(MonoScript::kRenderObject))
        AddToRenderQueues(renderObject);
    else if (HasMethod(MonoScript::kPreCullObject))
    {
        if (RenderManager* renderManager = GetRenderManager())
            renderManager->AddCameraRenderable(this, kScriptRenderQueue);
    }
    if (MonoMethod* onEnable = GetMethod(MonoScript::kOnEnable))
    {
        // OnEnable must not run before Awake, and the delayed Awake may still be waiting. It is
        // run here at once, and the delayed call later finds the flag set.
        SetupAwake();
        // An Awake that disabled its own behaviour has already taken it out again.
        if (!m_Enabled || !IsAddedToManager())
            return;
        CallMethod(onEnable);
        // So may OnEnable, and then nothing more may be filed.
        if (!IsAddedToManager() || m_Instance == nullptr)
            return;
    }
    if (HasMethod(MonoScript::kRenderImage))
    {
        if (Camera* camera = GetFilteredCamera())
            camera->GetImageFilters().AddImageFilter(this);
    }
    if (HasMethod(MonoScript::kGUI))
        GetGUIManager().AddGUIScript(this);
}

// Files the behaviour once for each queue listed in the method's attribute, or once under 2501
// without the attribute. A list of 1000 and 3000 gives two entries. An attribute whose list is
// null or empty gives none, so the method is then not called for any queue.
void MonoBehaviour::AddToRenderQueues(MonoMethod* renderObject)
{
    RenderManager* renderManager = GetRenderManager();
    if (renderManager == nullptr)
        return;
    const CommonMonoClasses* common = GetCommonMonoClassesPtr();
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(renderObject);
    MonoObject* queuesAttribute = attributes != nullptr && common != nullptr && common->renderBeforeQueues != nullptr
        ? mono_custom_attrs_get_attr(attributes, common->renderBeforeQueues)
        : nullptr;
    MonoArray* queues = nullptr;
    if (queuesAttribute != nullptr)
    {
        void* iterator = nullptr;
        // Takes the attribute's first field to be the queue array, whatever its name, so the
        // managed class must keep that field first.
        if (MonoClassField* first = mono_class_get_fields(mono_object_get_class(queuesAttribute), &iterator))
            mono_field_get_value(queuesAttribute, first, &queues);
    }
    if (attributes != nullptr)
        mono_custom_attrs_free(attributes);
    if (queuesAttribute == nullptr)
    {
        renderManager->AddCameraRenderable(this, kScriptRenderQueue);
        return;
    }
    for (int i = 0; i < MonoArrayLengthOrZero(queues); ++i)
        renderManager->AddCameraRenderable(this, mono_array_get(queues, int32_t, i));
}

Camera* MonoBehaviour::GetFilteredCamera() const
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentImplementation(ClassID(Camera))) : nullptr;
}

// Tries each list without asking which methods the script has, because the instance that could
// answer may be gone. Everything is unfiled before OnDisable runs, so script code called from
// there finds the behaviour already out of the lists.
void MonoBehaviour::RemoveFromManager()
{
    if (BehaviourManager* manager = GetBehaviourManager())
        manager->RemoveBehaviour(this);
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(this);
    if (LateBehaviourManager* manager = GetLateBehaviourManager())
        manager->RemoveBehaviour(this);
    if (RenderManager* renderManager = GetRenderManager())
        renderManager->RemoveCameraRenderable(this);
    GetGUIManager().RemoveGUIScript(this);
    // Taken off the camera even when the instance has gone meanwhile (a script reload), so that
    // the camera never keeps a filter that may be destroyed.
    if (Camera* camera = GetFilteredCamera())
        camera->GetImageFilters().RemoveImageFilter(this);
    if (m_Instance == nullptr)
        return;
    // OnDisable is the counterpart of an OnEnable, which is preceded by Awake; a behaviour that
    // never awoke gets neither. InvokeReporting is used because the behaviour may count as
    // inactive by now, and CallMethod would then skip it.
    if (m_DidAwake)
    {
        if (MonoMethod* onDisable = GetMethod(MonoScript::kOnDisable))
        {
            MonoObject* result;
            InvokeReporting(onDisable, nullptr, result);
        }
    }
    if (HasMethod(MonoScript::kCoroutineStart) || HasMethod(MonoScript::kCoroutineMain))
    {
        // A start that has not happened yet must not happen while the behaviour is out. Its flag
        // is still clear, so AddToManager queues it again the next time.
        if (DelayedCallManager* manager = GetDelayedCallManager())
            manager->CancelCallDelayed(this, &DelayedStartCall, nullptr, nullptr);
    }
}

// The script's own Reset is run only outside play mode and on an active behaviour. It is found by
// name in the class, since it has no slot.
void MonoBehaviour::Reset()
{
    Behaviour::Reset();
    if (m_Instance == nullptr || IsWorldPlaying() || !IsActive())
        return;
    if (MonoMethod* reset = FindVoidMethod(m_Class, "Reset"))
    {
        MonoObject* result;
        InvokeReporting(reset, nullptr, result);
    }
}

// Tells the game object which messages are worth sending. Enter and exit share one bit, so a
// script with just an exit method sets it as well, and CanHandleNotifications later tells the two
// apart. The answer depends on the instance, which is why AwakeFromLoad marks the game object's
// mask as outdated.
int MonoBehaviour::CalculateSupportedMessages()
{
    if (m_Instance == nullptr)
        return 0;
    int mask = 0;
    if (HasMethod(MonoScript::GetMessageSlot(kOnCollisionEnter.messageID)) || HasMethod(MonoScript::GetMessageSlot(kOnCollisionExit.messageID)))
        mask |= Halvo::kHasCollisionEnterExit;
    if (HasMethod(MonoScript::GetMessageSlot(kOnCollisionStay.messageID)))
        mask |= Halvo::kHasCollisionStay;
    if (HasMethod(MonoScript::GetMessageSlot(Halvo::kOnWillRenderObject.messageID)))
        mask |= Halvo::kHasOnWillRenderObject;
    return mask;
}

bool MonoBehaviour::CanHandleNotifications(void* receiver, int messageID, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->GetMethod(MonoScript::GetMessageSlot(messageID)) != nullptr;
}

// Turns a native message into a call of the script's method. A method without parameters is called
// whatever the message carries. Otherwise the data becomes the first argument: plain values by
// their bits, contacts, managed objects and engine objects as managed references. Data that cannot
// fit the parameter is reported and the call skipped.
void MonoBehaviour::HandleNotifications(void* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    MonoMethod* method = behaviour.GetMethod(MonoScript::GetMessageSlot(messageID));
    if (method == nullptr)
        return;

    MonoObject* result = nullptr;
    if (GetMethodParameterCount(method) == 0)
    {
        if (!behaviour.InvokeReporting(method, nullptr, result))
            return;
    }
    else
    {
        MonoType* parameter = FirstParameterType(method);
        const int code = mono_type_get_type(parameter);
        MonoClass* parameterClass = mono_class_from_mono_type(parameter);
        // Plain values travel in the low 32 bits of the message's data.
        int32_t value = int32_t(data.data);
        void* arguments[1] = {nullptr};
        if (IsPrimitiveTypeCode(code))
        {
            if (!IsValueMessageData(data.type))
            {
                ReportObjectMessageSkipped(behaviour, method, parameter);
                return;
            }
            // The bits are passed as they are, with no conversion: a float of 1.5 travels as
            // 0x3FC00000 and a float parameter reads it back as 1.5.
            arguments[0] = &value;
        }
        else
        {
            MonoObject* argument = nullptr;
            if (data.type != nullptr && std::strcmp(data.type, typeid(Collision*).name()) == 0)
                argument = GetContactMessageHooks().convertContact(data.GetData<Collision*>());
            else if (data.type != nullptr && std::strcmp(data.type, kMonoObjectPtrType) == 0)
            {
                argument = data.GetData<MonoObject*>();
                // A parameter of type object takes anything. Any other needs the argument's class
                // to be the same or derived from it; the false leaves interfaces out of the test,
                // so a parameter of an interface type is refused. A null argument has no class to
                // compare and goes on.
                if (argument != nullptr && code != MONO_TYPE_OBJECT)
                {
                    MonoClass* argumentClass = mono_object_get_class(argument);
                    if (argumentClass != parameterClass && !mono_class_is_subclass_of(argumentClass, parameterClass, false))
                    {
                        ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                              mono_method_get_name(method), mono_class_get_name(argumentClass), mono_class_get_name(parameterClass)),
                            &behaviour);
                        return;
                    }
                }
            }
            else if (data.type != nullptr && !IsValueMessageData(data.type))
                argument = ObjectToMonoObjectImpl(data.GetData<Object*>());
            if (code == MONO_TYPE_VALUETYPE)
            {
                // A value parameter reads the value out of the box: without one there is nothing
                // to read.
                if (argument == nullptr)
                {
                    ReportObjectMessageSkipped(behaviour, method, parameter);
                    return;
                }
                arguments[0] = mono_object_unbox(argument);
            }
            else
                arguments[0] = argument;
        }
        if (!behaviour.InvokeReporting(method, arguments, result))
            return;
    }
    // A message method may itself be a coroutine; one that returns an enumerator is started here.
    if (result != nullptr)
        behaviour.HandleCoroutineReturnValue(mono_method_signature(method), method, result);
}

// Invokes a method with no argument or one, and starts a coroutine if it returns an enumerator. An
// argument is ignored when the method takes none. One parameter without an argument, or two or
// more parameters, is reported and not called. Null covers failure, an ordinary method and a
// coroutine that finished at once, so it does not by itself mean an error.
Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(MonoMethod* method, MonoObject* argument)
{
    if (m_Instance == nullptr || method == nullptr)
        return nullptr;
    const int parameters = GetMethodParameterCount(method);
    const char* name = mono_method_get_name(method);
    MonoObject* result = nullptr;
    MonoObject* exception = nullptr;
    if (parameters == 0)
        result = mono_runtime_invoke(method, m_Instance, nullptr, &exception);
    else if (parameters == 1 && argument != nullptr)
    {
        void* passed = nullptr;
        if (ConvertInvokeArgument(FirstParameterType(method), argument, passed))
        {
            void* arguments[1] = {passed};
            result = mono_runtime_invoke(method, m_Instance, arguments, &exception);
        }
        else
        {
            const CommonMonoClasses* common = GetCommonMonoClassesPtr();
            if (common == nullptr || common->invokeMember == nullptr)
                return nullptr;
            // When no direct conversion fits, the instance, the method's name and the argument go
            // to a managed helper. It is static, hence the null object in the invoke below, and
            // the instance travels as its first argument.
            void* arguments[3] = {m_Instance, MonoStringNew(name), argument};
            result = mono_runtime_invoke(common->invokeMember, nullptr, arguments, &exception);
        }
    }
    else
    {
        MonoScript* script = m_Script;
        std::string message = Format("Failed to call function %s of class %s\n", name, script != nullptr ? script->GetScriptClassName().c_str() : "");
        if (argument == nullptr)
            message += Format("Calling function %s with no parameters but the function requires %d.", name, parameters);
        else
            message += Format("Calling function %s with 1 parameter but the function requires %d.", name, parameters);
        ErrorStringObject(message, this);
        return nullptr;
    }
    if (exception != nullptr)
    {
        LogException(exception, this);
        return nullptr;
    }
    if (result == nullptr)
        return nullptr;
    return HandleCoroutineReturnValue(mono_method_signature(method), method, result);
}

// The declared return type decides, and it must be exactly IEnumerator. A method declared to
// return object does not start a coroutine even if what it returns is an enumerator.
Coroutine* MonoBehaviour::HandleCoroutineReturnValue(MonoMethodSignature* signature, MonoMethod* method, MonoObject* result)
{
    const CommonMonoClasses* common = GetCommonMonoClassesPtr();
    MonoType* returnType = signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
    if (common == nullptr || returnType == nullptr || result == nullptr
        || mono_class_from_mono_type(returnType) != common->iEnumerator)
        return nullptr;
    return RunNewCoroutine(result, method);
}

Coroutine* MonoBehaviour::RunNewCoroutine(MonoObject* enumerator, MonoMethod* method)
{
    MonoClass* enumeratorClass = mono_object_get_class(enumerator);
    MonoMethod* moveNext = ::FindMethod(enumeratorClass, "MoveNext", false);
    // Matched by its ending because iterators usually implement the property explicitly, under a
    // full name such as System.Collections.IEnumerator.get_Current, which an exact search for
    // get_Current would miss.
    MonoMethod* current = FindGetMethodSubstringEndsWith(enumeratorClass, "get_Current");
    if (moveNext == nullptr || current == nullptr)
    {
        LogStringObject(method != nullptr ? Format("Coroutine '%s' couldn't be started!", mono_method_get_name(method))
                                          : std::string("Coroutine couldn't be started!"),
                        this);
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine(enumerator, method, moveNext, current, this);
    // Listed before its first step, so a script that stops all coroutines from within that step
    // finds this one too.
    m_ActiveCoroutines.push_back(coroutine);
    coroutine->Run();
    // Finished within its first step unless something (a wait) still holds it.
    const bool running = coroutine->m_RefCount > 1;
    Coroutine::CleanupCoroutine(coroutine);
    return running ? coroutine : nullptr;
}

// Starts a coroutine by method name. An inactive behaviour is refused, as deactivation would
// already have stopped its coroutines. A null return without a message usually means the coroutine
// finished within its first step.
Coroutine* MonoBehaviour::StartCoroutine(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName().c_str()), this);
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name), this);
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

MonoObject* MonoBehaviour::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutine(name, argument);
    return coroutine != nullptr ? CreateManagedCoroutine(coroutine) : nullptr;
}

// For an enumerator the script has already made. No method goes with it, so a failure to start is
// logged without a name. As with the named form, null comes back when nothing is left running.
MonoObject* MonoBehaviour::StartCoroutineManaged2(MonoObject* enumerator)
{
    if (!IsActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName().c_str()), this);
        return nullptr;
    }
    if (enumerator == nullptr)
        return nullptr;
    Coroutine* coroutine = RunNewCoroutine(enumerator, nullptr);
    return coroutine != nullptr ? CreateManagedCoroutine(coroutine) : nullptr;
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    if (name == nullptr)
        return;
    // Works on the pending continuation calls, not on the list of active coroutines: those of this
    // behaviour whose method matches the name are cancelled. The cast is needed because the
    // comparison takes its data as an untyped pointer.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed(this, &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineMethodName, const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed2(this, &Coroutine::ContinueCoroutine, &WWWDelayCall::Callback);
    // What is left is held by waits or by script handles: it lives on without an owner. Every
    // wait among them is broken before any hold is released, so no release reaches a record the
    // loop has still to visit.
    Coroutines remaining;
    // The member list is empty from here on, so anything that reaches the behaviour during the
    // cleanup finds no active coroutines.
    remaining.swap(m_ActiveCoroutines);
    std::vector<Coroutine*> waiting;
    for (Coroutine* coroutine : remaining)
    {
        coroutine->m_Behaviour = nullptr;
        // A wait is recorded at both ends: if A waits for B, A points to B and B points back to A
        // as the one to continue. Both ends are cleared, so B can finish without resuming A. The
        // wait also held A, and that hold is released in the second loop.
        if (Coroutine* awaited = coroutine->m_WaitingFor)
        {
            awaited->m_ContinueWhenFinished = nullptr;
            coroutine->m_WaitingFor = nullptr;
            waiting.push_back(coroutine);
        }
    }
    for (Coroutine* coroutine : waiting)
        Coroutine::CleanupCoroutine(coroutine);
}
