/*
 * Delivers notifications by target object: the constructor numbers the notification messages, and
 * each number indexes one multiset of observers. Adding, removing and sending go through
 * GetReceivers, which turns away component messages and unnumbered ones, so the manager must be
 * constructed before observers can be added. Sending copies the observers of the target and checks
 * each against the live set just before its call.
 */
#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(NotificationManager)

NotificationManager::NotificationManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_NextSerial(0)
{
    const MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(true);
    m_Notifications.resize(sorted.size());

    // The sorted map holds copies, so the numbers are written to the registered originals.
    // Identifiers sharing a name get the same number: with names A, B and C, every identifier
    // named B gets 1.
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        if (message == nullptr || message->messageName == nullptr || !message->HasOption(MessageIdentifier::kUseNotificationManager))
            continue;
        int index = 0;
        for (MessageIdentifier::SortedMessages::const_iterator it = sorted.begin(); it != sorted.end(); ++it, ++index)
        {
            if (it->first == message->messageName)
            {
                message->messageID = index;
                break;
            }
        }
    }
}

NotificationManager::ReceiverSet* NotificationManager::GetReceivers(const MessageIdentifier& message)
{
    // Component messages share the numbers, so the option decides.
    if (!message.HasOption(MessageIdentifier::kUseNotificationManager) || message.messageID < 0
        || size_t(message.messageID) >= m_Notifications.size())
        return nullptr;
    // The vector is sized once, in the constructor, so this pointer stays valid while callbacks
    // add or remove observers.
    return &m_Notifications[size_t(message.messageID)];
}

void NotificationManager::AddObserver(const MessageIdentifier& message, NotificationCallback callback, void* userData, Object& target)
{
    ReceiverSet* receivers = GetReceivers(message);
    if (receivers == nullptr)
    {
        ErrorString(std::string("Cannot observe ") + (message.messageName ? message.messageName : "") + ": it is not a notification");
        return;
    }
    Receiver receiver;
    receiver.target = PPtr<Object>(&target);
    receiver.userData = userData;
    receiver.callback = callback;
    // Duplicates are accepted: adding the same observer twice makes two entries with different
    // serials, and both are called.
    receiver.serial = m_NextSerial++;
    receivers->insert(receiver);
}

bool NotificationManager::RemoveObserver(const MessageIdentifier& message, void* userData)
{
    ReceiverSet* receivers = GetReceivers(message);
    if (receivers == nullptr)
        return false;
    bool removed = false;
    for (ReceiverSet::iterator it = receivers->begin(); it != receivers->end();)
    {
        if (it->userData == userData)
        {
            it = receivers->erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

bool NotificationManager::IsStillRegistered(const ReceiverSet& receivers, const Receiver& receiver) const
{
    // The range holds all observers of one target, as the order looks at nothing else; the serial
    // then finds the exact entry. An observer removed and added again has a new serial and does
    // not pass for the old one.
    std::pair<ReceiverSet::const_iterator, ReceiverSet::const_iterator> range = receivers.equal_range(receiver);
    for (ReceiverSet::const_iterator it = range.first; it != range.second; ++it)
    {
        if (it->serial == receiver.serial)
            return true;
    }
    return false;
}

void NotificationManager::SendNotification(const MessageIdentifier& message, Object& sender)
{
    ReceiverSet* receivers = GetReceivers(message);
    if (receivers == nullptr)
        return;
    Receiver key;
    key.target = PPtr<Object>(&sender);
    std::pair<ReceiverSet::iterator, ReceiverSet::iterator> range = receivers->equal_range(key);
    if (range.first == range.second)
        return;

    // Callbacks may add and remove observers, so the set is never walked while they run: each
    // observer of the snapshot is called only if it is still registered.
    const std::vector<Receiver> snapshot(range.first, range.second);
    // If the first of two observers removes the second, the second is skipped; one added during
    // the loop waits for the next notification.
    for (const Receiver& receiver : snapshot)
    {
        if (IsStillRegistered(*receivers, receiver) && receiver.callback != nullptr)
            receiver.callback(&sender, receiver.userData);
    }
}

NotificationManager* GetNotificationManager()
{
    return static_cast<NotificationManager*>(GetManagerFromContext(ManagerContext::kNotificationManager));
}
