#pragma once
// Game objects and the components attached to them: the ordered component list, activation,
// message delivery to the components, the supported-message mask and the lists of active game
// objects by tag.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/LinkedList.h"

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace Halvo
{
// Why a component is being deactivated; level replacement lets sounds, animations and scripts
// keep their playing state.
enum DeactivateOperation
{
    kNormalDeactivate = 0,
    kDeactivateForLevelLoad = 1,
};

// Bits of the supported-message mask: what the components of a game object want to hear.
enum SupportedMessages
{
    kHasCollisionStay = 1,
    kHasCollisionEnterExit = 2,
    kTransformChangedSupported = 8,
    kHasOnWillRenderObject = 16,
};

class GameObject;

// Resolves an immediate reference once; a target of another class than T counts as no object,
// so that a stored reference to the wrong kind of object never reaches T's code.
template <class T>
T* LoadImmediatePtrTargetChecked(const ImmediatePtr<T>& reference)
{
    // Only the identifier is read: the load may move or erase the entry the reference lives in.
    Object* target = InstanceIDToObjectLoading(reference.GetInstanceID());
    return (target != nullptr && target->IsDerivedFrom(T::GetClassIDStatic())) ? static_cast<T*>(target) : nullptr;
}

template <class T>
T* ResolveImmediatePtrChecked(ImmediatePtr<T>& reference)
{
    if (!reference.IsResolved())
        reference = LoadImmediatePtrTargetChecked(reference);
    return reference;
}

// Resolves every entry of a list of immediate references, entryOf(element) naming the reference.
// Loading an object awakens it, and an awakening repairs the lists of objects already awake, this
// one included: nothing into the list is held across a load, and when the list changed under a
// load the walk starts again (resolved entries are not loaded twice).
template <class List, class EntryOf>
void ResolveImmediatePtrListChecked(List& list, EntryOf entryOf)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (entryOf(list[i]).IsResolved())
            continue;
        const int instanceID = entryOf(list[i]).GetInstanceID();
        const size_t sizeBefore = list.size();
        auto* target = LoadImmediatePtrTargetChecked(entryOf(list[i]));
        if (list.size() == sizeBefore && !entryOf(list[i]).IsResolved() && entryOf(list[i]).GetInstanceID() == instanceID)
            entryOf(list[i]) = target;
        else
            i = size_t(-1);
    }
}

// The base of everything attached to a game object.
class Component : public EditorExtension
{
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Component(ObjectCreationMode mode) : EditorExtension(mode) {}
    // Tells the observers of this component that it is going away.
    ~Component() override;

    virtual int CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int) {}
    virtual void Activate() {}
    virtual void Deactivate(DeactivateOperation) {}
    virtual void SetGameObject(const GameObject* gameObject) { m_GameObject = const_cast<GameObject*>(gameObject); }

    // A component has no name of its own: it is its game object's, or the class name when
    // detached.
    const std::string& GetName() const override;
    void SetName(const std::string& name) override;
    void ClearPropertiesForCloning() override;
    std::string DescribeMissingReference(const std::string& field) const override;

    // Null while detached, and for a stored link that names no game object.
    GameObject* GetGameObjectPtr() const;
    GameObject& GetGameObject() const { return *GetGameObjectPtr(); }
    int GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    // Attached and the game object is active.
    bool IsActive() const;

    // Sends to every component of this component's game object; nothing when detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    template <class T>
    void SendMessage(const MessageIdentifier& message, T value, const char* typeName);

    // The first component of the game object whose class derives from the given class.
    Component* QueryComponentImplementation(int classID) const;
    template <class T>
    T* QueryComponent() const { return static_cast<T*>(QueryComponentImplementation(T::GetClassIDStatic())); }

private:
    mutable ImmediatePtr<GameObject> m_GameObject;
};

// One entry of a game object's component list: the class ID the component had when it was
// added, and the component.
struct ComponentPair
{
    SInt32 first;
    ImmediatePtr<Component> second;

    ComponentPair() : first(0) {}
    ComponentPair(SInt32 classID, Component* component) : first(classID), second(component) {}

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(first, "first", "SInt32");
        transfer.Transfer(second, "second");
    }
};

// A named entity in a scene that carries an ordered list of components.
class GameObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<ComponentPair> Container;

    explicit GameObject(ObjectCreationMode mode);
    ~GameObject() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    std::string DescribeMissingReference(const std::string& field) const override;
    void CheckConsistency() override;
    void Reset() override;
    const std::string& GetName() const override { return m_Name; }
    void SetName(const std::string& name) override;
    void ClearPropertiesForCloning() override;
    void SetHideFlags(int flags) override;

    // Component list.
    int GetComponentCount() const { return int(m_Component.size()); }
    int GetComponentClassIDAtIndex(int index) const;
    Component* GetComponentAtIndex(int index) const;
    Component* QueryComponentImplementation(int classID) const;
    template <class T>
    T* QueryComponent() const { return static_cast<T*>(QueryComponentImplementation(T::GetClassIDStatic())); }
    int CountDerivedComponents(int classID) const;
    // Attaches without any check; see the game object utilities for the checked form.
    void AddComponent(Component* component);
    void RemoveComponent(Component* component);
    void RemoveComponentAtIndex(int index);
    // The raw list, for tools and tests.
    const Container& GetComponentContainer() const { return m_Component; }
    // Whether an entry of the list is the component; nothing is loaded to find out.
    bool ListsComponent(const Component& component) const;

    // State.
    void Activate();
    void Deactivate(DeactivateOperation operation);
    bool IsActive() const { return m_IsActive; }
    bool IsDestroying() const { return m_IsDestroying; }
    unsigned GetLayer() const { return m_Layer; }
    void SetLayer(int layer);
    unsigned GetTag() const { return m_Tag; }
    void SetTag(unsigned int tag);
    bool GetIsStatic() const { return false; }
    void SetIsStatic(bool) {}

    // Messages.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    template <class T>
    void SendMessage(const MessageIdentifier& message, T value, const char* typeName)
    {
        MessageData data;
        data.SetData(value, typeName);
        SendMessageAny(message, data);
    }
    bool WillHandleMessage(const MessageIdentifier& message);
    UInt32 GetSupportedMessages();
    void SetSupportedMessagesDirty();

    static MessageHandler& GetMessageHandler();
    // Start-up: number the messages once the classes are registered, and build the handler
    // once every class's initialize function has registered its handlers.
    static void InitializeMessageIdentifiers();
    static void InitializeMessageHandlers();
    static void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageCallback callback, const char* parameterTypeName);
    static void RegisterAllMessagesHandler(int classID, MessageCallback callback, CanHandleMessageCallback canHandle);

    ListNode_<GameObject>& GetActiveGONode() { return m_ActiveGONode; }

private:
    // The component of an entry, or null when it cannot be loaded or is no component. A
    // stored class ID that disagrees with the component's own class is corrected here, so
    // that no handler of another class ever receives it.
    Component* ResolveComponentAt(size_t index) const;
    void UpdateActiveGONode();
    // Drops entries that cannot be loaded, are no components, belong to another game object
    // or repeat an earlier entry, each with an error.
    void RepairComponentList();
    void EraseEntriesOf(const Component* component);

    friend void ClearActiveBitHack(GameObject& gameObject);

    mutable Container m_Component;
    UInt32 m_Layer;
    UInt16 m_Tag;
    bool m_IsActive;
    bool m_IsDestroying;
    UInt32 m_SupportedMessages;
    std::string m_Name;
    ListNode_<GameObject> m_ActiveGONode;
};

// Clears the active flag and leaves the active lists without telling the components.
void ClearActiveBitHack(GameObject& gameObject);

// Once a file's objects are loaded and awake: each component among them whose game object does
// not list it is detached and destroyed, with one line naming both. Such a component would
// otherwise keep its link after its game object is gone, since a game object takes only the
// components it lists along when it is destroyed.
void DestroyComponentsTheirGameObjectsDoNotList(const std::set<SInt32>& instanceIDs);

// The two lists of active game objects: those with a tag and those without.
struct GameObjectManager
{
    List<GameObject> m_TaggedNodes;
    List<GameObject> m_ActiveNodes;
};

GameObjectManager& GetGameObjectManager();

// The highest class ID of all component classes, abstract ones included.
int GetHighestGOComponentClassID();

// Sends a message to one object only.
void SendMessageDirect(Object& receiver, const MessageIdentifier& message, MessageData& data);

template <class T>
void Component::SendMessage(const MessageIdentifier& message, T value, const char* typeName)
{
    MessageData data;
    data.SetData(value, typeName);
    SendMessageAny(message, data);
}
}

// Handler registration for a class's InitializeClass. The receiver is handed over as an Object*.
#define REGISTER_MESSAGE_VOID(CLASS, MESSAGE, METHOD)                                         \
    Halvo::GameObject::RegisterMessageHandler(CLASS::GetClassIDStatic(), MESSAGE,            \
        [](void* receiver, int, MessageData&) { static_cast<CLASS*>(static_cast<Object*>(receiver))->METHOD(); }, nullptr)

#define REGISTER_MESSAGE(CLASS, MESSAGE, METHOD, PARAMETER_TYPE)                              \
    Halvo::GameObject::RegisterMessageHandler(CLASS::GetClassIDStatic(), MESSAGE,            \
        [](void* receiver, int, MessageData& data) {                                         \
            static_cast<CLASS*>(static_cast<Object*>(receiver))->METHOD(data.GetData<PARAMETER_TYPE>()); \
        },                                                                                    \
        typeid(PARAMETER_TYPE).name())
