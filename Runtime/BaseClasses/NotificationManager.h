#pragma once
// Notifications: code asks to be told when something happens to a particular object, and the
// object's notification reaches exactly the observers registered for it.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <set>
#include <vector>

// Keeps, per notification message, the observers of each target object and calls them.
class NotificationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NotificationManager, GlobalGameManager)
public:
    typedef void (*NotificationCallback)(Object* sender, void* userData);

    // One observer of one target.
    struct Receiver
    {
        PPtr<Object> target;
        void* userData = nullptr;
        NotificationCallback callback = nullptr;
        // Tells observers with equal fields apart while a delivery is under way.
        UInt64 serial = 0;

        bool operator<(const Receiver& other) const { return target < other.target; }
    };
    // Ordered by target; observers of one target stay in the order they were added.
    typedef std::multiset<Receiver> ReceiverSet;

    // Numbers the notification messages.
    explicit NotificationManager(ObjectCreationMode mode);

    void AddObserver(const MessageIdentifier& message, NotificationCallback callback, void* userData, Object& target);
    // Removes every observer of the message with that user data, whatever its target.
    bool RemoveObserver(const MessageIdentifier& message, void* userData);
    void SendNotification(const MessageIdentifier& message, Object& sender);

private:
    ReceiverSet* GetReceivers(const MessageIdentifier& message);
    bool IsStillRegistered(const ReceiverSet& receivers, const Receiver& receiver) const;

    std::vector<ReceiverSet> m_Notifications;
    UInt64 m_NextSerial;
};

NotificationManager* GetNotificationManager();
