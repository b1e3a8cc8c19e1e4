/*
 * Implements game objects, their components and the delivery of messages to them. A game object
 * lists its components as pairs of class ID and lazily resolved pointer: queries and messages
 * filter by the ID and resolve only the matches, and ResolveComponentAt corrects an ID that proves
 * wrong. Each component links back to its game object, and adding, removing and repairing keep the
 * two sides in step. Message callbacks are collected per class, merged with those of the ancestors
 * in InitializeMessageHandlers, and then served by one shared handler. Active game objects are
 * also linked into one of two global lists, tagged or untagged.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <set>
#include <type_traits>

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::GameObject, GameObject, false, nullptr, nullptr)
IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Component, Component, false, nullptr, nullptr)

namespace Halvo
{
namespace
{
// Marks the cached message mask as stale. A real mask with all 32 bits set would look the same and
// simply be computed again on each request.
const UInt32 kSupportedMessagesNotComputed = 0xFFFFFFFFu;
const int kMaxLayer = 31;
// What the repair hides a component with that another game object's list named.
const int kRepairedComponentHideFlags = 13 & ~kDontDestroyOnLevelLoad;

// Filled by the classes' initialize functions, emptied once the handler is built.
MessageForwarders& GetRegisteredMessageForwarders()
{
    // Created on first use, so classes can register their handlers before anything else in this
    // file has run.
    static MessageForwarders forwarders;
    return forwarders;
}

void GrowRegisteredMessageForwarders(size_t count)
{
    // Class IDs are the indexes of this table. It is never shrunk here, so registrations already
    // made keep their slots.
    MessageForwarders& forwarders = GetRegisteredMessageForwarders();
    if (forwarders.size() < count)
        forwarders.resize(count);
}

// The address passed on is that of the Object part, so a callback has to cast it back to Object*
// before going on to its own class.
void* AsReceiver(Object* object)
{
    return static_cast<void*>(object);
}

// The links between a game object and its components: hidden strong references.
const int kComponentLinkMetaFlags = 0x10061;

// Reference remapping visits the scene links whatever the transfer's flags.
template <class TransferFunction>
bool TransfersSceneLinks(const TransferFunction& transfer)
{
    // Without the exception for remapping, a remap whose flags skip scene links could leave a
    // cloned component pointing to the source's game object.
    return std::is_same<TransferFunction, RemapPPtrTransfer>::value || !transfer.IsSkippingSceneLinks();
}

// Unresolved entries are compared by identifier so that nothing is loaded.
bool EntryIs(const ImmediatePtr<Component>& entry, const Component& component)
{
    return entry.IsResolved() ? static_cast<const Component*>(entry) == &component : entry.GetInstanceID() == component.GetInstanceID();
}
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (TransfersSceneLinks(transfer))
    {
        transfer.Transfer(m_GameObject, "m_GameObject", kComponentLinkMetaFlags);
        // A link that is dropped here leaves the component without a game object: IsActive then
        // answers false and GetName falls back to the class name.
        if (StoredSceneLinkLeavesFile(transfer, m_GameObject.GetInstanceID(), "m_GameObject"))
            m_GameObject = nullptr;
    }
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Component, "m_Component", kComponentLinkMetaFlags);
    transfer.TransferWithTypeString(m_Layer, "m_Layer", "UInt32");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    // The flag travels as one byte. When reading, any value other than 0 counts as active.
    UInt8 active = m_IsActive ? 1 : 0;
    transfer.Transfer(active, "m_IsActive", kHideInEditorMask);

    if (!transfer.IsReading())
        return;
    // This changes the flag without touching the global lists; AwakeFromLoad links the node to
    // match it later.
    m_IsActive = active != 0;
    // The name has to be read before this step, because the check is handed m_Name along with each
    // entry.
    m_Component.erase(std::remove_if(m_Component.begin(), m_Component.end(),
                          [&](const ComponentPair& entry) { return StoredSceneLinkLeavesFile(transfer, entry.second.GetInstanceID(), "m_Component", &m_Name); }),
        m_Component.end());
    // Cameras and physics shift masks by the layer: a stored layer must fit 32 bits.
    if (m_Layer > UInt32(kMaxLayer))
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...32]", this);
        // Layer 31 is the last one kept; a stored 32 or more falls back to the default layer.
        m_Layer = UInt32(GetDefaultLayer());
    }
}

// Component

Component::~Component()
{
    // The destructors of the derived classes have already run, so receivers get an object of which
    // only the Component part and its bases are left.
    if (NotificationManager* manager = GetNotificationManager())
        manager->SendNotification(kDestroyedComponentNotification, *this);
}

GameObject* Component::GetGameObjectPtr() const
{
    return ResolveImmediatePtrChecked(m_GameObject);
}

bool Component::IsActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

std::string Component::DescribeMissingReference(const std::string& field) const
{
    return field == "m_GameObject" ? std::string("it belongs to no game object") : Super::DescribeMissingReference(field);
}

const std::string& Component::GetName() const
{
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return GetClassName();
}

void Component::SetName(const std::string& name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
}

void Component::ClearPropertiesForCloning()
{
    Super::ClearPropertiesForCloning();
    m_GameObject = nullptr;
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessageAny(message, data);
}

// A component answers for its whole game object, so the result may be a sibling or the component
// itself. One that is attached to nothing finds nothing, not even itself.
Component* Component::QueryComponentImplementation(int classID) const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentImplementation(classID) : nullptr;
}

// GameObject

GameObject::GameObject(ObjectCreationMode mode)
    : EditorExtension(mode)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(true)
    , m_IsDestroying(false)
    , m_SupportedMessages(0)
    , m_ActiveGONode(this)
{
    // Comes after the members are set, since it reads m_IsActive and m_Tag: a new game object is
    // active with tag 0 and so joins the untagged list.
    UpdateActiveGONode();
}

GameObject::~GameObject()
{
    // Comes before the early return, so that a stored game object leaves the global list too and
    // no node stays behind in freed memory.
    m_ActiveGONode.RemoveFromList();
    // A stored game object's components share its file's fate; the persistent manager decides.
    if (IsPersistent())
        return;

    // Keeps SetSupportedMessagesDirty from recomputing the mask and notifying components during
    // the teardown. The old active state is saved because m_IsActive is cleared before the
    // components are deactivated, so a component that asks in the meantime hears that it is
    // inactive.
    m_IsDestroying = true;
    const bool wasActive = m_IsActive;
    m_IsActive = false;
    // Every turn takes at least one entry out, which is what ends the loop. The size is read
    // afresh each time because deactivating or destroying a component may change the list.
    while (!m_Component.empty())
    {
        Component* component = ResolveComponentAt(m_Component.size() - 1);
        if (component == nullptr)
        {
            m_Component.pop_back();
            continue;
        }
        // A component attached elsewhere is not ours to destroy.
        if (component->GetGameObjectPtr() != this)
        {
            EraseEntriesOf(component);
            continue;
        }
        if (wasActive)
            component->Deactivate(kNormalDeactivate);
        // The back link and the list entries go before the component does, so that code run by its
        // destruction cannot reach this half-destroyed game object through them.
        component->SetGameObject(nullptr);
        EraseEntriesOf(component);
        DestroyObject(component);
    }
}

// Although const, this rewrites the entry's class ID when the loaded component is of another
// class, so a caller that read the ID earlier has to read it again. A component that cannot be
// resolved gives null, and its entry stays in the list.
Component* GameObject::ResolveComponentAt(size_t index) const
{
    ComponentPair& entry = m_Component[index];
    Component* component = ResolveImmediatePtrChecked(entry.second);
    if (component != nullptr && component->GetClassID() != entry.first)
    {
        ErrorStringObject("The component list of game object '" + EscapeForLog(m_Name) + "' stores the class ID " + std::to_string(entry.first)
                + " for a component of class " + component->GetClassName() + "; using the component's own class",
            const_cast<GameObject*>(this));
        entry.first = component->GetClassID();
    }
    return component;
}

// Walks backwards so that an erase shifts only entries already checked. Removing A from the list
// A, B, A erases index 2, then index 0, and leaves B.
void GameObject::EraseEntriesOf(const Component* component)
{
    for (size_t i = m_Component.size(); i-- > 0;)
    {
        if (EntryIs(m_Component[i].second, *component))
            m_Component.erase(m_Component.begin() + std::ptrdiff_t(i));
    }
}

bool GameObject::ListsComponent(const Component& component) const
{
    for (const ComponentPair& entry : m_Component)
    {
        if (EntryIs(entry.second, component))
            return true;
    }
    return false;
}

int GameObject::GetComponentClassIDAtIndex(int index) const
{
    if (index < 0 || size_t(index) >= m_Component.size())
    {
        ErrorStringObject("Component index " + std::to_string(index) + " is out of range", const_cast<GameObject*>(this));
        return -1;
    }
    return m_Component[size_t(index)].first;
}

Component* GameObject::GetComponentAtIndex(int index) const
{
    if (index < 0 || size_t(index) >= m_Component.size())
    {
        ErrorStringObject("Component index " + std::to_string(index) + " is out of range", const_cast<GameObject*>(this));
        return nullptr;
    }
    return ResolveComponentAt(size_t(index));
}

// The first match in list order wins. Testing the stored class ID before resolving means that a
// query loads only the candidates.
Component* GameObject::QueryComponentImplementation(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (!Object::IsDerivedFromClassID(m_Component[i].first, classID))
            continue;
        Component* component = ResolveComponentAt(i);
        // Resolving may have corrected the stored class: test again.
        if (component != nullptr && Object::IsDerivedFromClassID(m_Component[i].first, classID))
            return component;
    }
    return nullptr;
}

// Counts by the stored class IDs and loads nothing, so an entry whose component could not be
// resolved is counted as well.
int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& entry : m_Component)
    {
        if (Object::IsDerivedFromClassID(entry.first, classID))
            ++count;
    }
    return count;
}

void GameObject::AddComponent(Component* component)
{
    if (component == nullptr)
        return;
    m_Component.push_back(ComponentPair(component->GetClassID(), component));
    // The entry and the back link are both in place before the component wakes, so its code can
    // already find the game object and its siblings. In an inactive game object it is only awoken
    // here; its Activate comes when the game object is activated.
    component->SetGameObject(this);
    if (m_IsActive)
        component->Activate();
    else
        component->AwakeFromLoad(kDefaultAwakeFromLoad);
    component->SetHideFlags(GetHideFlags());
    component->SetDirty();
    SetDirty();

    SendMessage(kDidAddComponent, component, kDidAddComponent.parameterClassName);
    // The new component may handle messages the others do not, so the mask is computed again and,
    // if it changed, the components are told.
    SetSupportedMessagesDirty();
}

void GameObject::RemoveComponent(Component* component)
{
    // Sent while the component is still listed and linked, so receivers can still reach its game
    // object through it.
    SendMessage(kWillRemoveComponent, component, kWillRemoveComponent.parameterClassName);
    // Looked up after the message, in case a receiver changed the list.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (ResolveComponentAt(i) == component && component != nullptr)
        {
            RemoveComponentAtIndex(int(i));
            return;
        }
    }
}

// Detaches the component without destroying it. It lives on with no game object, and its further
// fate is up to the caller.
void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_Component.size())
    {
        ErrorStringObject("Component index " + std::to_string(index) + " is out of range", this);
        return;
    }
    Component* component = ResolveComponentAt(size_t(index));
    if (component == nullptr)
    {
        m_Component.erase(m_Component.begin() + index);
    }
    else
    {
        // Deactivation comes first, while the component can still reach its game object. It may
        // change the list, which is why the entries are then erased by component and not by the
        // index.
        if (m_IsActive)
            component->Deactivate(kNormalDeactivate);
        // Every entry goes, so that a component listed twice leaves nothing behind that
        // could outlive it.
        EraseEntriesOf(component);
        component->SetGameObject(nullptr);
        component->SetDirty();
    }
    SetDirty();
    SetSupportedMessagesDirty();
}

void GameObject::Activate()
{
    if (m_IsActive)
        return;
    // Set before the loop, so that components see an active game object while they activate and a
    // nested call returns at once.
    m_IsActive = true;
    // Components added while activating are activated too: the count is read every step.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = ResolveComponentAt(i);
        if (component == nullptr)
            continue;
        component->SetGameObject(this);
        component->Activate();
    }
    UpdateActiveGONode();
    SetDirty();
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!m_IsActive)
        return;
    // Cleared before the loop, so that components already see an inactive game object while they
    // deactivate.
    m_IsActive = false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = ResolveComponentAt(i);
        if (component == nullptr)
            continue;
        component->Deactivate(operation);
        component->SetGameObject(this);
    }
    m_ActiveGONode.RemoveFromList();
    SetDirty();
}

void GameObject::SetLayer(int layer)
{
    // The unsigned comparison covers both ends of the range: -1 becomes 4294967295, which is
    // greater than 31.
    if (unsigned(layer) > unsigned(kMaxLayer))
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...32]", this);
        return;
    }
    m_Layer = UInt32(layer);
    MessageData data;
    SendMessageAny(kLayerChanged, data);
    SetDirty();
}

void GameObject::SetTag(unsigned int tag)
{
    // Tags are kept in 16 bits, so a value has to be below 65536; 65537 would be stored as 1.
    m_Tag = UInt16(tag);
    // A tag that changes between zero and non-zero moves an active game object to the other global
    // list.
    UpdateActiveGONode();
    MessageData data;
    // A tag change is announced with the layer message, so its receivers have to expect either
    // change.
    SendMessageAny(kLayerChanged, data);
    SetDirty();
}

void GameObject::SetName(const std::string& name)
{
    m_Name = name;
    SetDirty();
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = ResolveComponentAt(i))
            component->SetHideFlags(flags);
    }
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = UInt32(GetDefaultLayer());
    m_Tag = 0;
    UpdateActiveGONode();
}

void GameObject::ClearPropertiesForCloning()
{
    Super::ClearPropertiesForCloning();
    // Only this list is emptied: no component is destroyed, and their own links to a game object
    // are left as they are.
    m_Component.clear();
}

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Stored scenes are outside data, and the player does not ask for consistency checks: a
    // list that would let a component be destroyed twice or reach the wrong code is repaired
    // here as well.
    if ((mode & kDidLoadFromDisk) != 0)
        RepairComponentList();
    // Both are derived from data that loading has replaced: the mask from the component list, the
    // list node from the active flag and the tag.
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
}

namespace
{
// An object as a repair's line names it: by its file ID and file when it came from one.
std::string DescribeStoredPlace(int instanceID)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    Remapper::PathIDAndFileID stored;
    // The empty answer simply drops out of the sentence being built, since a filled one brings its
    // own leading space.
    if (manager == nullptr || !manager->GetRemapper().InstanceIDToSerializedObject(instanceID, stored))
        return std::string();
    return " with file ID " + std::to_string(stored.fileID) + " in '" + EscapeForLog(manager->GetPathName(instanceID)) + "'";
}

// What follows the removal's own words: which game object, and which entry of its list.
std::string DescribeRemovedComponent(const GameObject& gameObject, size_t index, int componentID)
{
    const std::string component = DescribeStoredPlace(componentID);
    return " The game object '" + EscapeForLog(gameObject.GetName()) + "'" + DescribeStoredPlace(gameObject.GetInstanceID())
        + " goes on without entry " + std::to_string(index) + " of its components"
        + (component.empty() ? std::string() : ", the object" + component) + ".";
}
}

std::string GameObject::DescribeMissingReference(const std::string& field) const
{
    // The prefix "m_Component[" is 12 characters long, so "m_Component[3]" matches, while a field
    // without an index goes to the base class.
    return field.compare(0, 12, "m_Component[") == 0 ? std::string("that component is not one of its components") : Super::DescribeMissingReference(field);
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    RepairComponentList();
    SetSupportedMessagesDirty();
}

// Works in three steps: entries whose object is not available are dropped unloaded, the rest are
// loaded together, and then each is checked. What remains are distinct components that resolve and
// link back to this game object.
void GameObject::RepairComponentList()
{
    for (size_t i = 0; i < m_Component.size();)
    {
        // The index moves on only past an entry that stays, because an erase brings the next entry
        // to the same place.
        if (!IsObjectAvailable(m_Component[i].second.GetInstanceID()))
        {
            ErrorStringObject("Component could not be loaded. Cleaning up!", this);
            m_Component.erase(m_Component.begin() + std::ptrdiff_t(i));
        }
        else
            ++i;
    }

    // Loading a component awakens it, and what it loads in turn may edit this list: every
    // component is loaded first, and the repair below loads nothing.
    ResolveImmediatePtrListChecked(m_Component, [](ComponentPair& entry) -> ImmediatePtr<Component>& { return entry.second; });

    // Lines name an entry by its place in the list as stored.
    size_t removed = 0;
    std::set<const Component*> seen;
    // The count of entries this loop has removed is added to the index for the report: after two
    // removals, the entry now at index 1 is named as entry 3.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = ResolveComponentAt(i);
        if (component == nullptr)
        {
            ErrorStringObject("Failed to load component (" + Object::ClassIDToString(m_Component[i].first) + ")! Removing it!"
                    + DescribeRemovedComponent(*this, i + removed, m_Component[i].second.GetInstanceID()),
                this);
            m_Component.erase(m_Component.begin() + std::ptrdiff_t(i));
            ++removed;
        }
        else if (component->GetGameObjectInstanceID() != GetInstanceID())
        {
            // The component is only taken off this list and not destroyed, since the game object
            // it links to may rightly own it.
            ErrorStringObject("Failed to load component (" + component->GetClassName() + ")! Removing it!"
                    + DescribeRemovedComponent(*this, i + removed, component->GetInstanceID()),
                this);
            // Hidden, but not kept across level loads: the game object it names may go with
            // this scene, and a component kept alive past it would reach for it.
            component->SetHideFlags(kRepairedComponentHideFlags);
            m_Component.erase(m_Component.begin() + std::ptrdiff_t(i));
            ++removed;
        }
        else if (!seen.insert(component).second)
        {
            // The first entry stays. With both, loops over the list such as those in Activate and
            // SendMessageAny would reach the component twice.
            ErrorStringObject("Component (" + component->GetClassName() + ") is listed twice. Removing the second entry!", this);
            m_Component.erase(m_Component.begin() + std::ptrdiff_t(i));
            ++removed;
        }
        else
            ++i;
    }
}

// Unlinks first and then links again according to the flag and tag, so the node is in at most one
// list and the call can be repeated freely. It has to follow a change of tag for an active game
// object.
void GameObject::UpdateActiveGONode()
{
    m_ActiveGONode.RemoveFromList();
    if (!m_IsActive)
        return;
    GameObjectManager& manager = GetGameObjectManager();
    if (m_Tag != 0)
        manager.m_TaggedNodes.push_back(m_ActiveGONode);
    else
        manager.m_ActiveNodes.push_back(m_ActiveGONode);
}

// Delivers in list order to the components whose class has a callback for the message. Neither the
// active flag nor the cached mask is consulted, so an inactive game object's components receive it
// too.
void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = message.messageID;
    // Receivers may add or remove components: the count is read every step.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        int classID = m_Component[i].first;
        if (!handler.HasMessageCallback(classID, messageID))
            continue;
        Component* component = ResolveComponentAt(i);
        if (component == nullptr)
            continue;
        // Resolving has corrected the stored class. The callback has to be chosen by the real
        // class, or it would treat the receiver as a type it is not.
        if (m_Component[i].first != classID)
        {
            classID = m_Component[i].first;
            if (!handler.HasMessageCallback(classID, messageID))
                continue;
        }
        handler.HandleMessage(AsReceiver(component), classID, messageID, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // The class test is only a filter that avoids loading components. The answer comes from
        // asking the handler about the component itself, and the first yes ends the search.
        if (!handler.HasMessageCallback(m_Component[i].first, message.messageID))
            continue;
        Component* component = ResolveComponentAt(i);
        if (component == nullptr)
            continue;
        if (handler.WillHandleMessage(AsReceiver(component), m_Component[i].first, message.messageID))
            return true;
    }
    return false;
}

UInt32 GameObject::GetSupportedMessages()
{
    if (m_SupportedMessages != kSupportedMessagesNotComputed)
        return m_SupportedMessages;
    UInt32 mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // The masks are combined bit by bit: components with masks 1 and 4 give 5. Without
        // components the mask is 0.
        if (Component* component = ResolveComponentAt(i))
            mask |= UInt32(component->CalculateSupportedMessages());
    }
    m_SupportedMessages = mask;
    return mask;
}

void GameObject::SetSupportedMessagesDirty()
{
    // The previous mask may itself be the stale marker, for example after a change made while
    // inactive. The comparison below then finds a difference and the components are told, even if
    // the mask comes out as it was before.
    const UInt32 previous = m_SupportedMessages;
    m_SupportedMessages = kSupportedMessagesNotComputed;
    // While inactive or being destroyed, the mask just stays stale; the next GetSupportedMessages
    // computes it.
    if (m_IsDestroying || !m_IsActive)
        return;
    const UInt32 mask = GetSupportedMessages();
    if (mask == previous)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = ResolveComponentAt(i))
            component->SupportedMessagesDidChange(int(mask));
    }
}

MessageHandler& GameObject::GetMessageHandler()
{
    static MessageHandler handler;
    return handler;
}

void GameObject::InitializeMessageIdentifiers()
{
    GetMessageHandler().InitializeMessageIdentifiers();
}

void GameObject::InitializeMessageHandlers()
{
    std::vector<int> classes;
    Object::FindAllDerivedClasses(ClassID(Object), &classes, true);
    // Relies on the list ending with the highest class ID, so that each registered class has a
    // slot for the callbacks it inherits.
    if (!classes.empty())
        GrowRegisteredMessageForwarders(size_t(classes.back()) + 1);

    MessageForwarders& forwarders = GetRegisteredMessageForwarders();
    for (size_t classID = 0; classID < forwarders.size(); ++classID)
    {
        if (!Object::IsClassRegistered(int(classID)))
            continue;
        // Nearest ancestor first, so a class keeps what it registers itself.
        for (int base = Object::GetSuperCassID(int(classID)); base != 0; base = Object::GetSuperCassID(base))
        {
            if (size_t(base) < forwarders.size())
                forwarders[classID].AddBaseMessages(forwarders[size_t(base)]);
        }
    }

    GetMessageHandler().Initialize(forwarders);
    // The collected callbacks are gone after this, so classes have to register theirs before the
    // handler is built.
    forwarders.clear();
}

void GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageCallback callback, const char* parameterTypeName)
{
    // Sized by the highest component class ID, so classes can register in whatever order they are
    // initialized. A highest ID of 120 gives 121 slots, which makes 120 itself a valid index.
    GrowRegisteredMessageForwarders(size_t(GetHighestGOComponentClassID()) + 1);
    MessageForwarders& forwarders = GetRegisteredMessageForwarders();
    if (classID < 0 || size_t(classID) >= forwarders.size())
    {
        ErrorString("Message handlers can only be registered for component classes; class ID " + std::to_string(classID) + " is not one");
        return;
    }
    forwarders[size_t(classID)].RegisterMessageCallback(message.messageID, callback, parameterTypeName);
}

void GameObject::RegisterAllMessagesHandler(int classID, MessageCallback callback, CanHandleMessageCallback canHandle)
{
    GrowRegisteredMessageForwarders(size_t(GetHighestGOComponentClassID()) + 1);
    MessageForwarders& forwarders = GetRegisteredMessageForwarders();
    if (classID < 0 || size_t(classID) >= forwarders.size())
    {
        ErrorString("Message handlers can only be registered for component classes; class ID " + std::to_string(classID) + " is not one");
        return;
    }
    forwarders[size_t(classID)].RegisterAllMessagesCallback(callback, canHandle);
}

namespace
{
// A component its game object does not list, found before anything is destroyed: the pass looks
// both up again by identifier, since a pointer kept across a destruction may name freed memory.
struct UnlistedComponent
{
    SInt32 componentID;
    SInt32 gameObjectID;
    // The report for the log. It is begun while the game object's name is at hand, extended with
    // what became of a transform's children, and written just before the component goes.
    std::string line;
};

std::string ListOfNames(const std::vector<std::string>& names)
{
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "'" : ", '") + EscapeForLog(names[i]) + "'";
    return list;
}

// Destroying a transform destroys the game objects below it, though only the transform was at
// fault: its children move up to its father (or become roots), keeping their place in the world.
// Returns what was done, for the line that reports the removal.
std::string KeepChildrenOf(Transform& transform)
{
    Transform* father = transform.GetParent();
    // The children are gathered before any is moved, because SetParent changes the list that
    // GetChild indexes.
    std::vector<Transform*> children;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            children.push_back(child);
    }
    std::vector<std::string> names;
    for (Transform* child : children)
    {
        // Only children that were really moved are named. One listed twice is moved and named
        // once, since after the first move its parent is another.
        if (child != &transform && child->GetParent() == &transform && child->SetParent(father, Transform::kWorldPositionStays))
            names.push_back(child->GetName());
    }
    if (names.empty())
        return std::string();
    const bool one = names.size() == 1;
    const std::string where = father != nullptr ? std::string(one ? "moves" : "move") + " to its father '" + EscapeForLog(father->GetName()) + "'"
                                                : (one ? "is kept as a root" : "are kept as roots");
    return std::string(one ? " Its child " : " Its children ") + ListOfNames(names) + " " + where + ".";
}
}

void DestroyComponentsTheirGameObjectsDoNotList(const std::set<SInt32>& instanceIDs)
{
    // First every finding, while nothing has been destroyed.
    std::vector<UnlistedComponent> unlisted;
    for (SInt32 instanceID : instanceIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || !object->IsDerivedFrom(ClassID(Component)))
            continue;
        Component* component = static_cast<Component*>(object);
        GameObject* gameObject = component->GetGameObjectPtr();
        // A component without a game object is left alone, as there is no list it could be missing
        // from.
        if (gameObject == nullptr || gameObject->ListsComponent(*component))
            continue;
        unlisted.push_back(UnlistedComponent{instanceID, gameObject->GetInstanceID(),
            "The " + component->GetClassName() + " of game object '" + EscapeForLog(gameObject->GetName())
                + "' is not in that game object's component list. Removing it!"});
    }

    // Then the children of every transform to go find a place that stays, all before the first
    // transform goes: a child moved under a transform that goes later moves on from there.
    for (UnlistedComponent& found : unlisted)
    {
        Object* object = Object::IDToPointer(found.componentID);
        if (object != nullptr && object->IsDerivedFrom(ClassID(Transform)))
            found.line += KeepChildrenOf(*static_cast<Transform*>(object));
    }

    for (const UnlistedComponent& found : unlisted)
    {
        Object* object = Object::IDToPointer(found.componentID);
        // Destroying an earlier component of this loop may have taken this one along; its line is
        // then not logged.
        if (object == nullptr)
            continue;
        Component* component = static_cast<Component*>(object);
        ErrorStringObject(found.line, component);
        // It was awoken as a part of the game object: it leaves as a removed component does.
        Object* gameObject = Object::IDToPointer(found.gameObjectID);
        if (gameObject != nullptr && static_cast<GameObject*>(gameObject)->IsActive())
            component->Deactivate(kNormalDeactivate);
        component->SetGameObject(nullptr);
        DestroyObject(component);
    }
}

// Unlike Deactivate, this tells no component and does not mark the game object dirty. It suits
// fresh clones, whose components have not been activated yet; a later Activate brings the game
// object back into its global list.
void ClearActiveBitHack(GameObject& gameObject)
{
    gameObject.m_IsActive = false;
    gameObject.m_ActiveGONode.RemoveFromList();
}

GameObjectManager& GetGameObjectManager()
{
    // Created on first use, since the constructor of every game object already needs the lists.
    static GameObjectManager manager;
    return manager;
}

int GetHighestGOComponentClassID()
{
    // The first answer from a filled registry is kept for good, so component classes have to be
    // registered before it is asked for; ones added later with higher IDs would not be counted.
    static int highest = -1;
    if (highest < 0)
    {
        std::vector<int> classes;
        Object::FindAllDerivedClasses(ClassID(Component), &classes, false);
        // Before the registry is filled there is nothing to keep.
        if (!classes.empty())
            highest = classes.back();
        else
            return 0;
    }
    return highest;
}

// Reaches this one receiver, which need not be a component, and passes nothing on to a game
// object. If its class has no callback for the message, nothing happens.
void SendMessageDirect(Object& receiver, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GameObject::GetMessageHandler();
    const int classID = receiver.GetClassID();
    if (handler.HasMessageCallback(classID, message.messageID))
        handler.HandleMessage(AsReceiver(&receiver), classID, message.messageID, data);
}
}

IMPLEMENT_OBJECT_SERIALIZE(Halvo::Component)
IMPLEMENT_OBJECT_SERIALIZE(Halvo::GameObject)
