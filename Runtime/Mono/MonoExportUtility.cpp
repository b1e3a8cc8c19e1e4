/*
 * Turns requests made by script code into work on engine objects and hands back their managed
 * twins. Messages are first reduced to a list of instance IDs and then delivered one game object
 * at a time, because the script code run on the way may change the scene. Component lookups first
 * sort the managed type into an engine class, searched by class ID, or a script class, searched by
 * comparing managed classes. Delayed invocations share one callback address, by which later
 * queries and cancellations find them again. Scriptable objects pass one check of their script and
 * one construction step, whether they start from a name or from an existing instance.
 */
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// FindObjectsOfType gathers its candidates on the stack below this count.
const size_t kStackScratchCandidates = 500;
// Objects with this hide flag are never saved.
const int kDontSaveHideFlag = 4;

// The class itself, a subclass or, for an interface, an implementation.
bool ClassDerivesFrom(MonoClass* klass, MonoClass* base)
{
    // Null on either side answers false, so callers can pass a script's class straight in without
    // checking that it was resolved.
    return klass != nullptr && base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, true));
}

// Compares the class ID for equality, so an engine class derived from MonoBehaviour is turned
// away. Message delivery uses this strict form; component searches and delayed calls use
// AsScriptComponent, which lets derived classes through.
MonoBehaviour* AsExactScriptComponent(Object* object)
{
    return object != nullptr && object->GetClassID() == ClassID(MonoBehaviour) ? static_cast<MonoBehaviour*>(object) : nullptr;
}

MonoBehaviour* AsScriptComponent(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(ClassID(MonoBehaviour)) ? static_cast<MonoBehaviour*>(object) : nullptr;
}

// Receivers may add, remove or destroy components and game objects: the recipients are taken
// by identifier first and looked up again when their turn comes.
bool SendToScripts(int gameObjectID, const char* methodName, MonoObject* argument)
{
    // The object is looked up only when its turn comes: in an upward or broadcast send, an earlier
    // receiver may have destroyed or deactivated it. Activity is tested once here, so a receiver
    // that deactivates the object does not stop the remaining receivers on it.
    Halvo::GameObject* gameObject = dynamic_instanceID_cast<Halvo::GameObject*>(gameObjectID);
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    std::vector<int> receivers;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        if (Halvo::Component* component = gameObject->GetComponentAtIndex(i))
            receivers.push_back(component->GetInstanceID());
    }
    bool received = false;
    for (int receiverID : receivers)
    {
        // A component destroyed by an earlier receiver drops out here. One added during the send
        // is not in the list and gets nothing.
        MonoBehaviour* behaviour = AsExactScriptComponent(Object::IDToPointer(receiverID));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        MonoMethod* method = behaviour->FindMethod(methodName);
        if (method == nullptr)
            continue;
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        // Having the method is what counts; the outcome of the invocation is not looked at.
        received = true;
    }
    return received;
}

// Appends the object itself and then recurses into each child, so A with children B and C, where B
// has a child D, gives A, B, D, C. The recursion goes as deep as the hierarchy, and an object
// without a Transform adds only itself.
void CollectDescendants(Halvo::GameObject& gameObject, std::vector<int>& out)
{
    out.push_back(gameObject.GetInstanceID());
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        if (child != nullptr && child->GetGameObjectPtr() != nullptr)
            CollectDescendants(*child->GetGameObjectPtr(), out);
    }
}

bool SendToEach(const std::vector<int>& gameObjects, const char* methodName, MonoObject* argument)
{
    bool received = false;
    // The send stands to the left of the ||. With the operands swapped, the first success would
    // short-circuit the rest and later game objects would get no message.
    for (int gameObjectID : gameObjects)
        received = SendToScripts(gameObjectID, methodName, argument) || received;
    return received;
}

// Pending invocations hold their method name as an owned copy.
void ForwardInvokeDelayed(Object* object, void* userData)
{
    // The name is only borrowed here. A repeating invocation needs it again, so freeing it is left
    // to ForwardInvokeDelayedCleanup.
    MonoBehaviour* behaviour = AsScriptComponent(object);
    if (behaviour != nullptr && behaviour->GetInstance() != nullptr)
        behaviour->CallMethodIfAvailable(static_cast<const char*>(userData));
}

void ForwardInvokeDelayedCleanup(void* userData)
{
    // Must stay the array form, to match the new char[] in CopyName.
    delete[] static_cast<char*>(userData);
}

// Matcher for the delayed call queue: the first argument is the name stored by InvokeDelayed, the
// second the one being asked about. The comparison is exact and case-sensitive, and neither may be
// null.
bool ShouldCancelInvoke(void* callUserData, void* name)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(name)) == 0;
}

char* CopyName(const std::string& name)
{
    // The extra byte is for the terminating zero, which strcmp and the method lookup rely on:
    // "Fire" takes 5 bytes.
    char* copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

// The type's class when it is a class type (interfaces included); null otherwise.
MonoClass* ComponentSearchClass(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    MonoType* monoType = mono_reflection_type_get_type(type);
    // Only plain reference classes and interfaces carry this code. Value types, arrays, strings,
    // System.Object and constructed generic types have codes of their own and are therefore
    // refused.
    if (monoType == nullptr || mono_type_get_type(monoType) != MONO_TYPE_CLASS)
        return nullptr;
    return mono_class_from_mono_type(monoType);
}

// The engine class a class of the engine's own interface stands for: -1 for a script class
// (or any class outside the interface), -2 for an interface class naming no engine class.
const int kScriptSearch = -1;
const int kUnknownEngineClass = -2;
// Decides which of the two component searches applies. MonoBehaviour itself lives in the engine's
// assembly (slot 0) but is sent to the script search, so asking for it finds scripts of any class.
// Without a loaded engine image every class counts as a script class.
int EngineSearchClassID(MonoClass* klass)
{
    const CommonMonoClasses* common = GetCommonMonoClassesPtr();
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
    if (engine == nullptr || mono_class_get_image(klass) != engine
        || (common != nullptr && ClassDerivesFrom(klass, common->monoBehaviour)))
        return kScriptSearch;
    const int classID = Object::StringToClassID(mono_class_get_name(klass));
    // The lookup reports an unknown name as -1, which is also kScriptSearch. It is turned into -2
    // so that an engine class without a counterpart is not searched for among the scripts.
    return classID != -1 ? classID : kUnknownEngineClass;
}

// Script components, in component order, whose script class is the class or derives from it.
template <class Visit>
void ForEachScriptOfClass(Halvo::GameObject& gameObject, MonoClass* klass, bool byInstanceClass, Visit visit)
{
    // Walks the live component list by index, so a visitor must not add or remove components; the
    // visitors here only collect. A visitor returns false to end the walk and true to go on.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        MonoBehaviour* behaviour = AsScriptComponent(gameObject.GetComponentAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        // Either the class of the managed instance itself or the class the behaviour reports for
        // its script. Searches by type use the latter, the search by name the former.
        MonoClass* scriptClass = byInstanceClass ? mono_object_get_class(behaviour->GetInstance()) : behaviour->GetClass();
        if (ClassDerivesFrom(scriptClass, klass) && !visit(*behaviour))
            return;
    }
}

MonoObject* FirstScriptOfClass(Halvo::GameObject& gameObject, MonoClass* klass, bool byInstanceClass)
{
    MonoObject* found = nullptr;
    ForEachScriptOfClass(gameObject, klass, byInstanceClass, [&found](MonoBehaviour& behaviour) {
        found = behaviour.GetInstance();
        // Ends the walk at the first match.
        return false;
    });
    return found;
}

// The instance is an object that script code has already constructed, or null when the request
// began with a class name. The script is set before the reset, and the behaviour is attached to no
// game object.
MonoBehaviour* NewScriptableObject(MonoScript& script, MonoObject* instance)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(PPtr<MonoScript>(&script), instance);
    ResetObject(*behaviour);
    return behaviour;
}

// The script that can make a scriptable object of the class name, or null after logging why not.
MonoScript* FindScriptableScript(MonoScript* script, const std::string& className, bool acceptEditorScriptable)
{
    // The checks run from missing script to wrong base class to missing compiled class, so the log
    // names the first that applies. A script that is returned has a class. Only
    // CreateEngineScriptableObject also accepts the editor kind.
    if (script == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created because there is no script with that name.", className.c_str()));
        return nullptr;
    }
    const int type = script->GetScriptType();
    if (type != kScriptTypeScriptableObject && !(acceptEditorScriptable && type == kScriptTypeEditorScriptableObject))
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", className.c_str()));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", className.c_str()));
        return nullptr;
    }
    return script;
}
}

bool SendMonoMessage(Halvo::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    return SendToScripts(gameObject.GetInstanceID(), methodName, argument);
}

bool SendMonoMessageUpwards(Halvo::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    // The whole chain is recorded before the first send, so a receiver that reparents an object
    // does not change who is called. A parent without a game object is left out, but the climb
    // goes on above it.
    std::vector<int> chain;
    chain.push_back(gameObject.GetInstanceID());
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        if (parent->GetGameObjectPtr() != nullptr)
            chain.push_back(parent->GetGameObjectInstanceID());
    }
    return SendToEach(chain, methodName, argument);
}

bool BroadcastMonoMessage(Halvo::GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    std::vector<int> tree;
    CollectDescendants(gameObject, tree);
    return SendToEach(tree, methodName, argument);
}

bool SendMonoMessage(Halvo::GameObject& gameObject, MonoString* methodName, MonoObject* argument, int)
{
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // for the whole send.
    return SendMonoMessage(gameObject, MonoStringToCpp(methodName).c_str(), argument);
}

bool SendMonoMessageUpwards(Halvo::GameObject& gameObject, MonoString* methodName, MonoObject* argument, int)
{
    return SendMonoMessageUpwards(gameObject, MonoStringToCpp(methodName).c_str(), argument);
}

bool BroadcastMonoMessage(Halvo::GameObject& gameObject, MonoString* methodName, MonoObject* argument, int)
{
    return BroadcastMonoMessage(gameObject, MonoStringToCpp(methodName).c_str(), argument);
}

void InvokeDelayed(MonoBehaviour& behaviour, MonoString* methodName, float delay, float repeatRate)
{
    // Written so that a rate that is not a number is refused too.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
    {
        // Reached, for example, with 0.000005, which is neither above 0.00001 nor equal to 0, and
        // with any negative rate. The test comes before CopyName, so a refused call leaves no copy
        // behind.
        RaiseMonoException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    // The queue receives the name copy together with the function that frees it. The pair of
    // behaviour and ForwardInvokeDelayed identifies the entry: IsInvoking and CancelInvoke must
    // pass the same two to find it.
    CallDelayed(&ForwardInvokeDelayed, &behaviour, delay, CopyName(MonoStringToCpp(methodName)), repeatRate,
        &ForwardInvokeDelayedCleanup, kRunFixedFrameRate | kRunDynamicFrameRate);
}

bool IsInvoking(MonoBehaviour& behaviour)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    // Without a matcher and a name, any pending call of this behaviour made through
    // ForwardInvokeDelayed counts.
    return manager != nullptr && manager->HasDelayedCall(&behaviour, &ForwardInvokeDelayed, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour& behaviour, MonoString* methodName)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
        return false;
    std::string name = MonoStringToCpp(methodName);
    // The queue takes a pointer to non-const data, hence &name[0] and not c_str(). The local
    // string serves only for the comparison during this call.
    return manager->HasDelayedCall(&behaviour, &ForwardInvokeDelayed, &ShouldCancelInvoke, &name[0]);
}

void CancelInvoke(MonoBehaviour& behaviour)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed(&behaviour, &ForwardInvokeDelayed, nullptr, nullptr);
}

void CancelInvoke(MonoBehaviour& behaviour, MonoString* methodName)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
        return;
    std::string name = MonoStringToCpp(methodName);
    manager->CancelCallDelayed(&behaviour, &ForwardInvokeDelayed, &ShouldCancelInvoke, &name[0]);
}

MonoObject* MonoGetComponentImplementation(Halvo::GameObject& gameObject, MonoReflectionType* type, bool)
{
    MonoClass* klass = ComponentSearchClass(type);
    if (klass == nullptr)
        return nullptr;
    const int classID = EngineSearchClassID(klass);
    // No component can match such a class, so the scripts are not searched either.
    if (classID == kUnknownEngineClass)
        return nullptr;
    if (classID != kScriptSearch)
        return ObjectToMonoObjectImpl(gameObject.QueryComponentImplementation(classID));
    return FirstScriptOfClass(gameObject, klass, false);
}

MonoObject* MonoGetComponentImplementation(Halvo::GameObject& gameObject, const char* name)
{
    const std::string className = name != nullptr ? name : "";
    const int classID = Object::StringToClassID(className);
    // Engine components win over scripts of the same name. An engine class that is not a component
    // falls through to the script search.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return ObjectToMonoObjectImpl(gameObject.QueryComponentImplementation(classID));
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindRuntimeScript(className) : nullptr;
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    return FirstScriptOfClass(gameObject, script->GetClass(), true);
}

MonoArray* MonoGetComponentsImplementation(Halvo::GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ComponentSearchClass(type);
    const CommonMonoClasses* common = GetCommonMonoClassesPtr();
    // The managed Component class gives the result its element type, so without it no array can be
    // made.
    if (klass == nullptr || common == nullptr || common->component == nullptr)
        return nullptr;
    std::vector<MonoObject*> found;
    const int classID = EngineSearchClassID(klass);
    // Zero and above is an engine class. For kUnknownEngineClass neither branch runs, and the
    // caller gets an empty array, not null.
    if (classID >= 0)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
                continue;
            // A component without a twin is left out, so the array holds no null entries.
            if (MonoObject* twin = ObjectToMonoObjectImpl(gameObject.GetComponentAtIndex(i)))
                found.push_back(twin);
        }
    }
    else if (classID == kScriptSearch)
    {
        ForEachScriptOfClass(gameObject, klass, false, [&found](MonoBehaviour& behaviour) {
            found.push_back(behaviour.GetInstance());
            return true;
        });
    }
    // The twins are pinned by their engine objects while the array is made.
    MonoArray* array = mono_array_new(mono_domain_get(), common->component, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, found[i]);
    return array;
}

MonoObject* MonoAddComponent(Halvo::GameObject& gameObject, const char* className)
{
    std::string error;
    Halvo::Component* component = AddComponent(gameObject, className, &error);
    if (component == nullptr)
    {
        LogStringObject(error, &gameObject);
        return nullptr;
    }
    return ObjectToMonoObjectImpl(component);
}

Halvo::GameObject& MonoCreateGameObject(MonoString* name)
{
    return CreateGameObject(name != nullptr ? MonoStringToCpp(name) : std::string("New Game Object"), "Transform", nullptr);
}

bool IsActiveSceneObject(Object& object)
{
    if (object.IsPersistent())
        return false;
    // The order of the tests matters: the cast to Component at the end is valid only once game
    // objects and other non-components have been answered.
    if (object.IsDerivedFrom(ClassID(GameObject)))
        return static_cast<Halvo::GameObject&>(object).IsActive();
    if (!object.IsDerivedFrom(ClassID(Component)))
        return true;
    if (MonoBehaviour* behaviour = AsScriptComponent(&object))
    {
        // A scriptable object is a MonoBehaviour too and so passes the Component test above, but
        // it has no game object whose activity could be asked for.
        if (behaviour->GetScriptType() == kScriptTypeScriptableObject)
            return true;
    }
    return static_cast<Halvo::Component&>(object).IsActive();
}

MonoArray* FindObjectsOfType(MonoReflectionType* type, FindMode mode)
{
    MonoClass* klass = MonoTypeObjectToClass(type);
    if (klass == nullptr)
        return nullptr;
    const int classID = GetClassIDFromMonoClass(klass);
    if (classID == -1)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from Object. Type is ") + mono_class_get_name(klass) + ".");
        return nullptr;
    }

    // Collects identifiers first and resolves each in the loop below, where it is filtered and
    // reduced to its twin.
    std::vector<int> candidates;
    Object::FindAllDerivedObjects(classID, &candidates);
    MonoObject* stackScratch[kStackScratchCandidates];
    std::unique_ptr<MonoObject*[]> heapScratch;
    MonoObject** kept = stackScratch;
    // 499 candidates use the stack buffer and 500 the heap. Each candidate adds at most one twin,
    // so either buffer is large enough for the unchecked writes below.
    if (candidates.size() >= kStackScratchCandidates)
    {
        heapScratch.reset(new MonoObject*[candidates.size()]);
        kept = heapScratch.get();
    }

    size_t count = 0;
    for (int instanceID : candidates)
    {
        Object* object = InstanceIDToObjectLoading(instanceID);
        if (object == nullptr)
            continue;
        // Tests a single bit, so flags of 5 (4 and 1) are caught as well. kFindAnything passes
        // over this test and the next.
        if ((object->GetHideFlags() & kDontSaveHideFlag) != 0 && mode != kFindAnything)
            continue;
        if (mode == kFindActiveSceneObjects && !IsActiveSceneObject(*object))
            continue;
        MonoObject* twin = ObjectToMonoObjectImpl(object);
        if (twin == nullptr)
            continue;
        // Scripts of different managed classes share an engine class ID, so the candidates for one
        // script type include scripts of others. The twin's own class separates them.
        if (AsScriptComponent(object) != nullptr && !ClassDerivesFrom(mono_object_get_class(twin), klass))
            continue;
        kept[count++] = twin;
    }

    // Sized by what was kept, not by the candidates, so there is no empty tail. Storing the
    // elements checks no types, which makes the class filter above necessary for scripts.
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    for (size_t i = 0; i < count; ++i)
        mono_array_setref(array, i, kept[i]);
    return array;
}

MonoBehaviour* CreateScriptableObject(const std::string& className)
{
    MonoManager* manager = GetMonoManagerPtr();
    // A missing manager is handled like a missing script, so the helper logs the failure in both
    // cases.
    MonoScript* script = FindScriptableScript(manager != nullptr ? manager->FindRuntimeScript(className) : nullptr, className, false);
    return script != nullptr ? NewScriptableObject(*script, nullptr) : nullptr;
}

MonoObject* CreateScriptableObject(MonoString* className)
{
    MonoBehaviour* behaviour = CreateScriptableObject(MonoStringToCpp(className));
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

void CreateEngineScriptableObject(MonoObject* instance)
{
    // A nonzero identifier means an engine object is already linked; making a second one would
    // leave two behind the same instance. A null instance passes this test and is reported below.
    if (instance != nullptr && GetScriptObjectLayout(instance)->instanceID != 0)
        return;
    MonoClass* klass = instance != nullptr ? mono_object_get_class(instance) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return;
    }
    MonoManager* manager = GetMonoManagerPtr();
    // Searches by the class itself and not by its name, so classes of the same name in different
    // namespaces are not confused. The name serves only for the log.
    MonoScript* script = FindScriptableScript(manager != nullptr ? manager->FindRuntimeScript(klass) : nullptr, mono_class_get_name(klass), true);
    if (script != nullptr)
        NewScriptableObject(*script, instance);
}

MonoObject* GetMonoBuiltinResource(MonoReflectionType* type, MonoString* name, int value)
{
    MonoClass* klass = MonoTypeObjectToClass(type);
    const int classID = GetClassIDFromMonoClass(klass);
    if (classID == -1)
        return nullptr;
    Object* resource = GetBuiltinResourceManager().GetResource(classID, MonoStringToCpp(name), value);
    MonoObject* twin = ObjectToMonoObjectImpl(resource);
    // The resource was looked up by engine class ID, so the twin's managed class is compared with
    // the requested type before it is handed out.
    return twin != nullptr && ClassDerivesFrom(mono_object_get_class(twin), klass) ? twin : nullptr;
}
