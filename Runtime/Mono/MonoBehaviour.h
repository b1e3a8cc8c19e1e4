#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Mono/ContactMessageConverter.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/GameObject.h"

#include <list>
#include <string>

struct MessageData;
class Coroutine;
class InputEvent;
class Camera;
class Collision;
typedef struct _MonoMethodSignature MonoMethodSignature;
struct GUIScriptHooks;

// How the GUI manager calls scripts' GUI methods and the managed window pass; the script host
// installs it (MonoInstalls.cpp).
extern const GUIScriptHooks kScriptHostGUIHooks;

// The component that carries a script instance: it builds the instance from its script asset,
// calls the script's lifecycle and per-frame methods, delivers engine messages to it, runs its
// coroutines and lets it take part in rendering and the immediate-mode GUI.
class MonoBehaviour : public Behaviour, public Renderable, public CameraRenderable, public ImageFilter
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::list<Coroutine*> Coroutines;

    explicit MonoBehaviour(ObjectCreationMode mode) : Behaviour(mode) {}
    ~MonoBehaviour() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    const std::string& GetName() const override;
    void SetName(const std::string& name) override;
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    std::string DescribeMissingReference(const std::string& field) const override;
    int CalculateSupportedMessages() override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    bool ShouldDisplayEnabled() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();

    // The catch-all message callback and its can-handle test.
    static void HandleNotifications(void* receiver, int messageID, MessageData& data);
    static bool CanHandleNotifications(void* receiver, int messageID, MessageData& data);

    // Takes another script; a new instance is built (or the given one adopted) when it differs.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance);
    // Drops the instance; the script host does this before it reloads the assemblies.
    void ReleaseMonoInstance();
    // Builds the instance of the script anew, or adopts the given one.
    void RebuildMonoInstance(MonoObject* instance);
    // The script asset is going away.
    void SetInstanceNULLAndCreateBackup();

    // Calls Awake once, when the game object is active.
    void SetupAwake();
    // Calls Main and Start once.
    void Start();
    // Invokes a parameterless method when the game object is active; its result or null.
    MonoObject* CallMethod(MonoMethod* method);
    // A parameterless method of the script by name, called without an activity test; false when
    // the script has none.
    bool CallMethodIfAvailable(const char* name);
    MonoMethod* FindMethod(const char* name) const;
    // Calls a method with no argument or one, converting the argument, and starts a coroutine when
    // the method returns an enumerator; the running coroutine or null.
    Coroutine* InvokeMethodOrCoroutineChecked(MonoMethod* method, MonoObject* argument);
    Coroutine* HandleCoroutineReturnValue(MonoMethodSignature* signature, MonoMethod* method, MonoObject* result);
    // Starts a coroutine on the enumerator (of the method, when one made it) and runs its first
    // step; the record while it runs on, null when it finished or could not start (logged, naming
    // the method when there is one).
    Coroutine* RunNewCoroutine(MonoObject* enumerator, MonoMethod* method);

    // Coroutines.
    Coroutine* StartCoroutine(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged2(MonoObject* enumerator);
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    Coroutines& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // Render hooks: each runs the start methods first and then its script method, when there is
    // one. Nothing is drawn for a camera rendering with a replacement shader.
    void RenderRenderable(int queue, Shader* replacement, const std::string& replacementTag) override;
    void PreCull() override;
    void PreRender(Shader* replacement, const std::string& replacementTag) override;
    void PostRender(Shader* replacement, const std::string& replacementTag) override;
    // Called whether or not the game object is active, while the camera lists the filter.
    void RenderImageFilter(RenderTexture* source, RenderTexture* destination) override;
    // The behaviour's position among its game object's components; -1 without one.
    int GetImageFilterSortIndex() override;

    // One call of the script's GUI method for the event; true when the script used the event.
    virtual bool DoGUI(InputEvent& event, bool beginLayout, bool endLayout, bool endWindows, int skin);
    // Calls a GUI method on the behaviour's script with a managed copy of the event, bracketed by
    // the managed GUI's begin and end. True when the event was used; a method returning a value
    // stores it in result when given.
    static bool DoCallInputEventMethod(MonoBehaviour* behaviour, MonoMethod* method, InputEvent& event, int skin,
        MonoObject** result, void** arguments, bool beginLayout, bool endLayout, bool endWindows);

    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    MonoObject* GetInstance() const { return m_Instance; }
    MonoClass* GetClass() const { return m_Class; }
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // The method of a slot of the script's cache, or null without an instance.
    MonoMethod* GetMethod(int slot) const;
    bool GetDidAwake() const { return m_DidAwake; }
    bool GetDidStart() const { return m_DidStart; }
    // The script type of the bound script, or -1 without one.
    int GetScriptType() const;

    // The stored form in parts: the engine's fields (giving the stored script), and the script's
    // fields, which only a behaviour with an instance has.
    template <class TransferFunction>
    PPtr<MonoScript> TransferEngineData(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferEngineAndInstance(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferWithInstance(TransferFunction& transfer);

private:
    bool HasMethod(int slot) const { return GetMethod(slot) != nullptr; }
    // Calls a slot through its thunk when present and the game object is active.
    void CallSlot(int slot);
    // Starts the behaviour and calls a parameterless hook of its script.
    void CallHook(int slot);
    // Files the behaviour with the render manager at the queues its OnRenderObject asks for.
    void AddToRenderQueues(MonoMethod* renderObject);
    // The camera of the game object, whose picture this behaviour may filter.
    Camera* GetFilteredCamera() const;
    // Invokes a method of the instance with prepared arguments, reporting an exception; false
    // after one.
    bool InvokeReporting(MonoMethod* method, void** arguments, MonoObject*& result);

    PPtr<MonoScript> m_Script;
    MonoObject* m_Instance = nullptr;
    std::string m_Name;
    MonoClass* m_Class = nullptr;
    // The script asset whose method cache the behaviour calls through; borrowed.
    MonoScript* m_ScriptCache = nullptr;
    // The thunks of Update, LateUpdate and FixedUpdate (slots 0 to 2), once called.
    void* m_FrameThunks[3] = {nullptr, nullptr, nullptr};
    Coroutines m_ActiveCoroutines;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
};
