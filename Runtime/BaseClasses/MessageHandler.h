#pragma once
// Routing of messages to components: each class's handlers, merged with those of its base
// classes, and the class-by-message bit table that makes sending one bit test per component.
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/dynamic_bitset.h"

#include <map>
#include <string>
#include <vector>

// A handler: the receiving object (an Object*), the message ID and the argument.
typedef void (*MessageCallback)(void* receiver, int messageID, MessageData& data);
// Whether a catch-all handler wants a message for this receiver.
typedef bool (*CanHandleMessageCallback)(void* receiver, int messageID, MessageData& data);

// The handlers of one class, by message ID, plus an optional catch-all handler.
class MessageForwarder
{
public:
    MessageForwarder() : m_GeneralMessage(nullptr), m_CanHandleGeneralMessage(nullptr) {}

    void HandleMessage(void* receiver, int messageID, MessageData& data) const;
    bool HasMessageCallback(const MessageIdentifier& message) const;
    bool WillHandleMessage(void* receiver, const MessageIdentifier& message) const;

    void RegisterMessageCallback(int messageID, MessageCallback callback, const char* parameterTypeName);
    void RegisterAllMessagesCallback(MessageCallback callback, CanHandleMessageCallback canHandle);
    // Takes from the base class's forwarder whatever this class does not handle itself.
    void AddBaseMessages(const MessageForwarder& base);

    MessageCallback GetCallback(int messageID) const;
    // Null where the class registered nothing for the message.
    const char* GetMessageParameterType(int messageID) const;
    MessageCallback GetGeneralMessage() const { return m_GeneralMessage; }

private:
    std::vector<MessageCallback> m_SupportedMessages;
    std::vector<const char*> m_SupportedMessagesParameter;
    MessageCallback m_GeneralMessage;
    CanHandleMessageCallback m_CanHandleGeneralMessage;
};

typedef std::vector<MessageForwarder> MessageForwarders;

// The engine's one message router; built at start-up, read-only afterwards apart from
// SetMessageEnabled.
class MessageHandler
{
public:
    MessageHandler() : m_ClassCount(0), m_MessageCount(0) {}

    // Numbers the component messages by name and gives every static identifier its ID.
    void InitializeMessageIdentifiers();
    // Takes the forwarders (indexed by class ID) and builds the bit table.
    void Initialize(const MessageForwarders& forwarders);

    // Class IDs can come from files: anything outside the table handles nothing.
    bool HasMessageCallback(int classID, int messageID) const
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
            return false;
        return m_SupportedMessages.test(uint32_t(classID) + uint32_t(messageID) * uint32_t(m_ClassCount));
    }
    bool WillHandleMessage(void* receiver, int classID, int messageID) const;
    // The caller has checked HasMessageCallback.
    void HandleMessage(void* receiver, int classID, int messageID, MessageData& data) const
    {
        m_Forwarder[size_t(classID)].HandleMessage(receiver, messageID, data);
    }
    void SetMessageEnabled(int classID, int messageID, bool enabled);

    const char* MessageIDToName(int messageID) const;
    const char* MessageIDToParameter(int messageID) const;
    MessageIdentifier MessageIDToMessageIdentifier(int messageID) const;
    // -1 for a name that is no component message.
    int MessageNameToID(const std::string& name) const;

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }

private:
    dynamic_bitset m_SupportedMessages;
    MessageForwarders m_Forwarder;
    int m_ClassCount;
    int m_MessageCount;
    std::vector<MessageIdentifier> m_MessageIDToIdentifier;
    std::map<std::string, int> m_MessageNameToIndex;
};
