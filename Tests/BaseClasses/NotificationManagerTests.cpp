/*
 * Checks how the notification manager delivers to observers, removes them, and copes with removal
 * while a delivery is running. Each observer is a local struct whose address is registered as user
 * data; the shared callback turns that address back into the struct and appends its name to a
 * global call list. Tests compare that list with the expected order of names. Two plain objects
 * serve as targets, so delivery by target can be told apart from removal by user data.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Observer
{
    std::string name;
    NotificationManager* manager = nullptr;
    // Observers this one removes when it is called.
    std::vector<Observer*> removes;
};

// Names in the order the callback ran; emptied in SetUp and between the steps of a test.
std::vector<std::string> gCalls;

// The user data must be the address of a live Observer, since it is cast back without a check. The
// call is logged before the removals, so an observer that removes itself still appears once.
void Notified(Object*, void* userData)
{
    Observer* observer = static_cast<Observer*>(userData);
    gCalls.push_back(observer->name);
    for (Observer* other : observer->removes)
        observer->manager->RemoveObserver(Halvo::kDestroyedComponentNotification, other);
}

class Notifications : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        m_Manager = static_cast<NotificationManager*>(Object::Produce(ClassID(NotificationManager)));
        m_First = new EditorExtension(kCreateObjectDefault);
        m_Second = new EditorExtension(kCreateObjectDefault);
        gCalls.clear();
    }
    void TearDown() override
    {
        DestroyObject(m_First);
        DestroyObject(m_Second);
        DestroyObject(m_Manager);
    }

    // Returned by value with no registration made yet. Observe takes the address of the caller's
    // variable, so that variable must stay in place for as long as notifications are sent.
    Observer MakeObserver(const std::string& name)
    {
        Observer observer;
        observer.name = name;
        observer.manager = m_Manager;
        return observer;
    }

    // The address passed as user data is also the key by which the observer is later removed.
    void Observe(Observer& observer, Object& target)
    {
        m_Manager->AddObserver(Halvo::kDestroyedComponentNotification, &Notified, &observer, target);
    }

    NotificationManager* m_Manager = nullptr;
    EditorExtension* m_First = nullptr;
    EditorExtension* m_Second = nullptr;
};
}

TEST_F(Notifications, TheNotificationIsNumberedByTheManager)
{
    EXPECT_EQ(Halvo::kDestroyedComponentNotification.messageID, 0);
}

TEST_F(Notifications, ObserversOfATargetAreCalledInTheOrderAdded)
{
    Observer a = MakeObserver("a"), b = MakeObserver("b"), c = MakeObserver("c");
    Observe(a, *m_First);
    Observe(b, *m_Second);
    Observe(c, *m_First);
    // Registers the same observer for the same target again. Duplicates are kept, so it is called
    // twice, at its first and its last position.
    Observe(a, *m_First);

    m_Manager->SendNotification(Halvo::kDestroyedComponentNotification, *m_First);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "c", "a"}));

    gCalls.clear();
    m_Manager->SendNotification(Halvo::kDestroyedComponentNotification, *m_Second);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"b"}));
}

TEST_F(Notifications, RemovalIsByUserDataWhateverTheTarget)
{
    Observer a = MakeObserver("a"), b = MakeObserver("b");
    Observe(a, *m_First);
    Observe(a, *m_Second);
    Observe(b, *m_First);

    int stranger = 0;
    EXPECT_FALSE(m_Manager->RemoveObserver(Halvo::kDestroyedComponentNotification, &stranger));
    // One call removes the observer from both targets, so a repeat finds nothing and returns
    // false, as an unknown address does.
    EXPECT_TRUE(m_Manager->RemoveObserver(Halvo::kDestroyedComponentNotification, &a));
    EXPECT_FALSE(m_Manager->RemoveObserver(Halvo::kDestroyedComponentNotification, &a));

    m_Manager->SendNotification(Halvo::kDestroyedComponentNotification, *m_First);
    m_Manager->SendNotification(Halvo::kDestroyedComponentNotification, *m_Second);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"b"}));
}

TEST_F(Notifications, ObserversRemovedDuringADeliveryAreNotCalled)
{
    // Two animations bound to one transform each observe it twice; the first call of each
    // removes all of its observers.
    Observer first = MakeObserver("first"), second = MakeObserver("second");
    first.removes = {&first};
    second.removes = {&second};
    Observe(first, *m_First);
    Observe(second, *m_First);
    Observe(first, *m_First);
    Observe(second, *m_First);
    // Four entries are registered, alternating between the two observers. The first call removes
    // entries one and three, the second removes two and four, so two calls happen instead of four.
    m_Manager->SendNotification(Halvo::kDestroyedComponentNotification, *m_First);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first", "second"}));

    // An earlier callback removing a later observer keeps it from being called.
    gCalls.clear();
    Observer remover = MakeObserver("remover"), victim = MakeObserver("victim");
    remover.removes = {&victim};
    Observe(remover, *m_Second);
    Observe(victim, *m_Second);
    m_Manager->SendNotification(Halvo::kDestroyedComponentNotification, *m_Second);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"remover"}));
}

TEST_F(Notifications, NothingHappensWithoutObservers)
{
    m_Manager->SendNotification(Halvo::kDestroyedComponentNotification, *m_First);
    EXPECT_TRUE(gCalls.empty());

    // Component messages are not notifications.
    LogCapture log;
    Observer a = MakeObserver("a");
    // The manager refuses this registration with one report, so sending the message afterwards has
    // nobody to call.
    m_Manager->AddObserver(kForceRecreateCollider, &Notified, &a, *m_First);
    EXPECT_EQ(log.Count(), 1u);
    m_Manager->SendNotification(kForceRecreateCollider, *m_First);
    EXPECT_TRUE(gCalls.empty());
}
