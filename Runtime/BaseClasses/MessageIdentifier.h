#pragma once
// Named messages that components send to the other components of their game object, and the
// argument they carry. Every message is a static MessageIdentifier, numbered once at start-up.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

// The argument of a message: the type name of its data and the data itself.
struct MessageData
{
    // Null when the message carries nothing, else the parameter type name of the message.
    const char* type;
    // An integer, the bits of a float, a boolean as an integer, or a pointer. A full pointer
    // width, since pointers no longer fit a 32-bit word.
    intptr_t data;

    MessageData() : type(nullptr), data(0) {}

    template <class T>
    void SetData(T value, const char* typeName)
    {
        type = typeName;
        if constexpr (std::is_pointer<T>::value)
            data = reinterpret_cast<intptr_t>(value);
        else if constexpr (std::is_same<T, float>::value)
        {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof(bits));
            data = intptr_t(bits);
        }
        else
            data = intptr_t(value);
    }

    template <class T>
    T GetData() const
    {
        if constexpr (std::is_pointer<T>::value)
            return reinterpret_cast<T>(data);
        else if constexpr (std::is_same<T, float>::value)
        {
            const uint32_t bits = uint32_t(data);
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        else if constexpr (std::is_same<T, bool>::value)
            return data != 0;
        else
            return T(data);
    }
};

// One message: its name, the type of its argument and how it is delivered.
class MessageIdentifier
{
public:
    enum Options
    {
        kNoOptions = 0,
        // Also delivered to script behaviours through their catch-all callback.
        kSendToScripts = 1 << 0,
        // Delivered by the notification manager to observers instead of to components.
        kUseNotificationManager = 1 << 1,
    };

    typedef std::vector<MessageIdentifier*> RegisteredMessages;
    typedef std::map<std::string, MessageIdentifier> SortedMessages;

    const char* messageName;
    // Null for a message without data, else the run-time type name of the parameter type or
    // "MonoObjectPtr" for a script object passed as is.
    const char* parameterClassName;
    const char* scriptParamName;
    // -1 until numbered.
    int messageID;
    int options;

    // Only static objects use this constructor: it appends the identifier to the registered list.
    MessageIdentifier(const char* name, Options options = kNoOptions, const char* parameterType = nullptr,
        const char* scriptParameterType = nullptr);
    // Copies are plain values and never join the registered list.
    MessageIdentifier(const MessageIdentifier&) = default;
    MessageIdentifier& operator=(const MessageIdentifier&) = default;

    bool HasOption(int option) const { return (options & option) != 0; }

    // Every registered identifier, in construction order.
    static RegisteredMessages& GetRegisteredMessages();
    // The component messages (false) or the notifications (true), one copy per name, ordered
    // byte-wise by name; conflicting definitions of one name are reported.
    static SortedMessages GetSortedMessages(bool notifications);
    // The same over any list of identifiers.
    static SortedMessages SortMessages(const RegisteredMessages& messages, bool notifications);
    static void Cleanup();

    // An identifier that stays out of the registered list, for tools and tests.
    static MessageIdentifier MakeUnregistered(const char* name, Options options = kNoOptions,
        const char* parameterType = nullptr, const char* scriptParameterType = nullptr);

private:
    struct UnregisteredTag
    {
    };
    MessageIdentifier(UnregisteredTag, const char* name, Options options, const char* parameterType, const char* scriptParameterType);
};

inline MessageIdentifier::Options operator|(MessageIdentifier::Options a, MessageIdentifier::Options b)
{
    return MessageIdentifier::Options(int(a) | int(b));
}

// The messages of the engine. Senders include this header; handlers register against them.
namespace Halvo
{
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kLayerChanged;
extern MessageIdentifier kDestroyedComponentNotification;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kWillRemoveComponent;
}

extern MessageIdentifier kPreCull;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kControllerControllerHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kDidModifyValidity;
extern MessageIdentifier kDidDeleteMesh;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kEnterTrigger;
extern MessageIdentifier kExitTrigger;
extern MessageIdentifier kStayTrigger;
extern MessageIdentifier kEnterContact;
extern MessageIdentifier kExitContact;
extern MessageIdentifier kStayContact;
extern MessageIdentifier kJointBreak;
extern MessageIdentifier kLevelWasLoaded;
extern MessageIdentifier kPlayerPause;
extern MessageIdentifier kPlayerQuit;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kParticleCollisionEvent;
