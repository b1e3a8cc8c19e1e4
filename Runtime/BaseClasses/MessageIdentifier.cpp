/*
 * Defines the engine's message identifiers and collects them for numbering. Constructing an
 * identifier during static initialisation puts its address in one shared list; SortMessages turns
 * that list into one entry per name, for either component messages or notifications, and reports
 * definitions that disagree. Identifiers start with message ID -1, and
 * MessageHandler::InitializeMessageIdentifiers later writes the ID into those of component
 * messages, so handlers can't be registered for them before that.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include "Runtime/Utilities/LogAssert.h"

#include <typeinfo>

// Declarations are enough here, because typeid is applied to pointers to these classes and never
// to the classes themselves.
class Collider;
class Collision;
namespace Halvo
{
class Component;
class GameObject;
}

namespace
{
// Identifiers of other units construct themselves during static initialisation, perhaps before
// this unit's own statics exist, so the list is made on first use.
MessageIdentifier::RegisteredMessages* gRegisteredMessageIdentifiers = nullptr;

// Compares the text, since equal type names from different source files need not share an address.
// Two nulls match through the first test; a single null never matches a name.
bool SameTypeName(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return std::strcmp(a, b) == 0;
}
}

MessageIdentifier::MessageIdentifier(const char* name, Options inOptions, const char* parameterType, const char* scriptParameterType)
    : messageName(name)
    , parameterClassName(parameterType)
    , scriptParamName(scriptParameterType)
    , messageID(-1)
    , options(inOptions)
{
    // The list stores the address, so an identifier built this way must live as long as the list
    // is used; short-lived ones come from MakeUnregistered.
    GetRegisteredMessages().push_back(this);
}

MessageIdentifier::MessageIdentifier(UnregisteredTag, const char* name, Options inOptions, const char* parameterType, const char* scriptParameterType)
    : messageName(name)
    , parameterClassName(parameterType)
    , scriptParamName(scriptParameterType)
    , messageID(-1)
    , options(inOptions)
{
}

MessageIdentifier MessageIdentifier::MakeUnregistered(const char* name, Options options, const char* parameterType, const char* scriptParameterType)
{
    return MessageIdentifier(UnregisteredTag(), name, options, parameterType, scriptParameterType);
}

MessageIdentifier::RegisteredMessages& MessageIdentifier::GetRegisteredMessages()
{
    if (gRegisteredMessageIdentifiers == nullptr)
        gRegisteredMessageIdentifiers = new RegisteredMessages();
    return *gRegisteredMessageIdentifiers;
}

void MessageIdentifier::Cleanup()
{
    // Frees the list but not the identifiers, which it doesn't own. A later GetRegisteredMessages
    // starts an empty list without the identifiers constructed before.
    delete gRegisteredMessageIdentifiers;
    gRegisteredMessageIdentifiers = nullptr;
}

MessageIdentifier::SortedMessages MessageIdentifier::GetSortedMessages(bool notifications)
{
    return SortMessages(GetRegisteredMessages(), notifications);
}

MessageIdentifier::SortedMessages MessageIdentifier::SortMessages(const RegisteredMessages& messages, bool notifications)
{
    SortedMessages sorted;
    for (const MessageIdentifier* message : messages)
    {
        if (message == nullptr || message->messageName == nullptr)
            continue;
        if (message->HasOption(kUseNotificationManager) != notifications)
            continue;

        SortedMessages::iterator found = sorted.find(message->messageName);
        if (found == sorted.end())
        {
            // The entry is a copy, so an ID given to it later doesn't reach the static identifier
            // by itself; InitializeMessageIdentifiers writes that one separately.
            sorted.insert(std::make_pair(std::string(message->messageName), *message));
            continue;
        }

        // The first definition stays; later ones that disagree are only reported.
        const MessageIdentifier& first = found->second;
        // Which definition came first can vary, as C++ leaves the order of static initialisation
        // across source files open.
        if (!SameTypeName(first.parameterClassName, message->parameterClassName) || !SameTypeName(first.scriptParamName, message->scriptParamName))
        {
            ErrorString(std::string("There are conflicting definitions of the message: ") + message->messageName
                + ". The parameter of one message has to be the same across all definitions of that message.");
        }
        // Options are compared as a whole, so kSendToScripts on just one of two definitions is
        // reported, while the first one's options stay in force.
        if (first.options != message->options)
            ErrorString(std::string("There are conflicting options of the message: ") + message->messageName);
    }
    return sorted;
}

// The messages of the engine, grouped by the subsystem that declares and sends them.

// Cameras.
MessageIdentifier kPreCull("OnPreCull", MessageIdentifier::kSendToScripts);
MessageIdentifier kPreRender("OnPreRender", MessageIdentifier::kSendToScripts);
MessageIdentifier kPostRender("OnPostRender", MessageIdentifier::kSendToScripts);

// Character controllers and colliders.
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", MessageIdentifier::kSendToScripts, "MonoObjectPtr");
// The parameter type is plain text here, and a handler that names a type has to register the same
// spelling.
MessageIdentifier kControllerControllerHit("OnControllerControllerHit", MessageIdentifier::kSendToScripts, "MonoObjectPtr");
// Without kSendToScripts, HasMessageCallback passes over a catch-all handler and finds only a
// callback registered for this message.
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider");

// Culling.
MessageIdentifier Halvo::kBecameVisible("OnBecameVisible", MessageIdentifier::kSendToScripts);
MessageIdentifier Halvo::kBecameInvisible("OnBecameInvisible", MessageIdentifier::kSendToScripts);
MessageIdentifier Halvo::kOnWillRenderObject("OnWillRenderObject", MessageIdentifier::kSendToScripts);

// Game objects.
MessageIdentifier Halvo::kLayerChanged("OnLayersChanged");
// Its option keeps it out of the component messages, so InitializeMessageIdentifiers gives it no
// ID.
MessageIdentifier Halvo::kDestroyedComponentNotification("OnDestroyedComponent", MessageIdentifier::kUseNotificationManager);
MessageIdentifier Halvo::kDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, typeid(Halvo::Component*).name());
// Lookups by name go by the quoted text, here OnDidRemoveComponent, and not by the variable's
// name.
MessageIdentifier Halvo::kWillRemoveComponent("OnDidRemoveComponent", MessageIdentifier::kNoOptions, typeid(Halvo::Component*).name());

// Meshes.
MessageIdentifier kDidModifyValidity("OnDidModifyMeshValidity");
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete");
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds");
MessageIdentifier kDidModifyMesh("OnDidModifyMesh");

// Script behaviours; the collision messages are the physics step's under the same names.
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", MessageIdentifier::kSendToScripts, typeid(Collision*).name());
MessageIdentifier kOnCollisionExit("OnCollisionExit", MessageIdentifier::kSendToScripts, typeid(Collision*).name());
MessageIdentifier kOnCollisionStay("OnCollisionStay", MessageIdentifier::kSendToScripts, typeid(Collision*).name());
// Shares its name with Halvo::kOnWillRenderObject, so both receive the same ID and a handler
// registered through either serves both.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", MessageIdentifier::kSendToScripts);

// The physics step.
MessageIdentifier kEnterTrigger("OnTriggerEnter", MessageIdentifier::kSendToScripts, typeid(Collider*).name());
MessageIdentifier kExitTrigger("OnTriggerExit", MessageIdentifier::kSendToScripts, typeid(Collider*).name());
MessageIdentifier kStayTrigger("OnTriggerStay", MessageIdentifier::kSendToScripts, typeid(Collider*).name());
// Second definition of OnCollisionEnter beside kOnCollisionEnter: type and options of the two must
// stay equal, or SortMessages reports a conflict.
MessageIdentifier kEnterContact("OnCollisionEnter", MessageIdentifier::kSendToScripts, typeid(Collision*).name());
MessageIdentifier kExitContact("OnCollisionExit", MessageIdentifier::kSendToScripts, typeid(Collision*).name());
MessageIdentifier kStayContact("OnCollisionStay", MessageIdentifier::kSendToScripts, typeid(Collision*).name());
MessageIdentifier kJointBreak("OnJointBreak", MessageIdentifier::kSendToScripts, typeid(float).name());

// Level loading, pausing and quitting.
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kSendToScripts, typeid(int).name());
// A handler registered with typeid(int).name() would fail the type test in
// MessageHandler::Initialize and leave its class without this message.
MessageIdentifier kPlayerPause("OnApplicationPause", MessageIdentifier::kSendToScripts, typeid(bool).name());
MessageIdentifier kPlayerQuit("OnApplicationQuit", MessageIdentifier::kSendToScripts);

// Transforms.
MessageIdentifier kTransformChanged("OnTransformChanged", MessageIdentifier::kNoOptions, typeid(int).name());

// Particles.
MessageIdentifier kParticleCollisionEvent("OnParticleCollision", MessageIdentifier::kSendToScripts, typeid(Halvo::GameObject*).name());
