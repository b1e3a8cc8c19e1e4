/*
 * Decides which class handles which message and calls the handler. A MessageForwarder holds one
 * class's callbacks by message ID; MessageHandler holds the forwarders by class ID and a bit for
 * each pair of class and message. The order of set-up matters: InitializeMessageIdentifiers gives
 * out the IDs, then callbacks are registered and merged with those of base classes, then
 * Initialize copies the forwarders and computes the bits. Registering in a forwarder after that
 * does not reach the router's copy.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>

void MessageForwarder::HandleMessage(void* receiver, int messageID, MessageData& data) const
{
    MessageCallback callback = GetCallback(messageID);
    if (callback == nullptr)
        callback = m_GeneralMessage;
    if (callback != nullptr)
        callback(receiver, messageID, data);
}

MessageCallback MessageForwarder::GetCallback(int messageID) const
{
    // The table reaches only to the highest ID registered or merged, so a valid message ID can lie
    // beyond its end.
    if (messageID < 0 || size_t(messageID) >= m_SupportedMessages.size())
        return nullptr;
    return m_SupportedMessages[size_t(messageID)];
}

const char* MessageForwarder::GetMessageParameterType(int messageID) const
{
    if (messageID < 0 || size_t(messageID) >= m_SupportedMessagesParameter.size())
        return nullptr;
    return m_SupportedMessagesParameter[size_t(messageID)];
}

bool MessageForwarder::HasMessageCallback(const MessageIdentifier& message) const
{
    if (GetCallback(message.messageID) != nullptr)
        return true;
    // The catch-all counts only for messages marked for scripts. This answers for the class, while
    // WillHandleMessage also asks the receiver.
    return m_GeneralMessage != nullptr && message.HasOption(MessageIdentifier::kSendToScripts);
}

bool MessageForwarder::WillHandleMessage(void* receiver, const MessageIdentifier& message) const
{
    if (GetCallback(message.messageID) != nullptr)
        return true;
    if (m_GeneralMessage != nullptr && message.HasOption(MessageIdentifier::kSendToScripts))
    {
        if (m_CanHandleGeneralMessage == nullptr)
            return false;
        // The predicate gets an empty argument because no message is being sent, so it has only
        // the receiver and the ID to go by.
        MessageData empty;
        return m_CanHandleGeneralMessage(receiver, message.messageID, empty);
    }
    return false;
}

void MessageForwarder::RegisterMessageCallback(int messageID, MessageCallback callback, const char* parameterTypeName)
{
    // Handlers are registered after numbering; an unnumbered message has nowhere to go.
    if (messageID < 0)
    {
        ErrorString("A message handler was registered for a message that has no message ID yet");
        return;
    }
    // ID 5 needs 6 entries. Both vectors grow together, so that a callback and its parameter type
    // share an index.
    const size_t size = size_t(messageID) + 1;
    if (m_SupportedMessages.size() < size)
    {
        m_SupportedMessages.resize(size, nullptr);
        m_SupportedMessagesParameter.resize(size, nullptr);
    }
    m_SupportedMessages[size_t(messageID)] = callback;
    m_SupportedMessagesParameter[size_t(messageID)] = parameterTypeName;
}

void MessageForwarder::RegisterAllMessagesCallback(MessageCallback callback, CanHandleMessageCallback canHandle)
{
    m_GeneralMessage = callback;
    m_CanHandleGeneralMessage = canHandle;
}

// Only the given base's table is read, so the base must already hold what it takes from its own
// bases.
void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    const size_t size = std::max(m_SupportedMessages.size(), base.m_SupportedMessages.size());
    m_SupportedMessages.resize(size, nullptr);
    m_SupportedMessagesParameter.resize(size, nullptr);
    for (size_t i = 0; i < base.m_SupportedMessages.size(); ++i)
    {
        if (m_SupportedMessages[i] == nullptr && base.m_SupportedMessages[i] != nullptr)
        {
            m_SupportedMessages[i] = base.m_SupportedMessages[i];
            // The type goes with the callback, so that Initialize checks the inherited handler
            // against the type it was registered with.
            m_SupportedMessagesParameter[i] = base.m_SupportedMessagesParameter[i];
        }
    }
    if (m_GeneralMessage == nullptr)
    {
        m_GeneralMessage = base.m_GeneralMessage;
        m_CanHandleGeneralMessage = base.m_CanHandleGeneralMessage;
    }
}

void MessageHandler::InitializeMessageIdentifiers()
{
    MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);

    m_MessageIDToIdentifier.clear();
    m_MessageNameToIndex.clear();
    m_MessageIDToIdentifier.reserve(sorted.size());

    // IDs run from 0 without gaps in the order of the sorted messages, so an ID is also the index
    // into m_MessageIDToIdentifier.
    int messageID = 0;
    for (MessageIdentifier::SortedMessages::iterator it = sorted.begin(); it != sorted.end(); ++it, ++messageID)
    {
        MessageIdentifier numbered = it->second;
        numbered.messageID = messageID;
        m_MessageIDToIdentifier.push_back(numbered);
        m_MessageNameToIndex[it->first] = messageID;
    }
    m_MessageCount = int(m_MessageIDToIdentifier.size());

    // Every static identifier of a name carries that name's ID; notifications are numbered by
    // the notification manager.
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        if (message == nullptr || message->messageName == nullptr || message->HasOption(MessageIdentifier::kUseNotificationManager))
            continue;
        // Several static identifiers may share a name while sorted keeps one entry for it, so each
        // is looked up by name to get the common ID.
        std::map<std::string, int>::const_iterator found = m_MessageNameToIndex.find(message->messageName);
        if (found != m_MessageNameToIndex.end())
            message->messageID = found->second;
    }
}

void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    m_Forwarder = forwarders;
    m_MessageCount = int(m_MessageIDToIdentifier.size());
    m_ClassCount = int(m_Forwarder.size());

    // Emptied first, because growing alone keeps existing bits, and a pair skipped below relies on
    // starting at false.
    m_SupportedMessages.resize(0);
    m_SupportedMessages.resize(uint32_t(m_ClassCount) * uint32_t(m_MessageCount), false);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageForwarder& forwarder = m_Forwarder[size_t(classID)];
        for (int messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            const MessageIdentifier& message = m_MessageIDToIdentifier[size_t(messageID)];
            const char* parameter = forwarder.GetMessageParameterType(messageID);
            // A handler whose parameter type has another name is logged and its bit stays false,
            // so HasMessageCallback reports no handler. One registered without a type passes
            // unchecked.
            if (parameter != nullptr && (message.parameterClassName == nullptr || std::strcmp(parameter, message.parameterClassName) != 0))
            {
                char text[512];
                std::snprintf(text, sizeof(text),
                    "The message: %s in the class with classID: %d uses a parameter type that is different from the messages parameter type.",
                    message.messageName, classID);
                ErrorString(text);
                continue;
            }
            // Bits are grouped by message: with 100 classes, class 7 and message 3 use bit 7 + 3 *
            // 100 = 307. HasMessageCallback and SetMessageEnabled must use the same formula.
            m_SupportedMessages.set_(uint32_t(classID) + uint32_t(messageID) * uint32_t(m_ClassCount), forwarder.HasMessageCallback(message));
        }
    }
}

// Reads the forwarder and not the bits, so SetMessageEnabled has no effect on this answer.
bool MessageHandler::WillHandleMessage(void* receiver, int classID, int messageID) const
{
    // As unsigned, -1 becomes a huge value, so one comparison rejects both negative and too large
    // IDs.
    if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
        return false;
    return m_Forwarder[size_t(classID)].WillHandleMessage(receiver, m_MessageIDToIdentifier[size_t(messageID)]);
}

// Changes the bit only; the handlers stay registered, so a message can be switched back on.
void MessageHandler::SetMessageEnabled(int classID, int messageID, bool enabled)
{
    if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
    {
        ErrorString("SetMessageEnabled: class ID " + std::to_string(classID) + " or message ID " + std::to_string(messageID) + " is out of range");
        return;
    }
    m_SupportedMessages.set_(uint32_t(classID) + uint32_t(messageID) * uint32_t(m_ClassCount), enabled);
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    if (unsigned(messageID) >= unsigned(m_MessageIDToIdentifier.size()))
        return "";
    return m_MessageIDToIdentifier[size_t(messageID)].messageName;
}

const char* MessageHandler::MessageIDToParameter(int messageID) const
{
    if (unsigned(messageID) >= unsigned(m_MessageIDToIdentifier.size()))
        return nullptr;
    return m_MessageIDToIdentifier[size_t(messageID)].parameterClassName;
}

MessageIdentifier MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    // The fallback has message ID -1 and stays out of the list of registered messages.
    if (unsigned(messageID) >= unsigned(m_MessageIDToIdentifier.size()))
        return MessageIdentifier::MakeUnregistered("");
    return m_MessageIDToIdentifier[size_t(messageID)];
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_MessageNameToIndex.find(name);
    return found != m_MessageNameToIndex.end() ? found->second : -1;
}
