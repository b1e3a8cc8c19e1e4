/*
 * Checks how a GUIManager takes in input events and lets them go. QueueEvent adds an event to the
 * queue, which SendQueuedEvents later empties. The last event and the time of the last stamping
 * input are read separately from the queue, so they can be checked before and after delivery.
 */
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Utilities/Time.h"

#include <gtest/gtest.h>

TEST(GUIManager, QueuesCopiesOfEveryEventButIgnoreOnes)
{
    GUIManager gui;
    EXPECT_EQ(gui.GetLastInputEventTime(), -1.0);

    // Left at its default type, which the manager must drop rather than queue.
    InputEvent ignored;
    gui.QueueEvent(ignored);
    EXPECT_TRUE(gui.GetQueuedEvents().empty());

    InputEvent move;
    move.type = InputEvent::kMouseMove;
    move.SetCommandName("Move");
    gui.QueueEvent(move);
    // A move is queued but is not a press.
    EXPECT_EQ(gui.GetLastInputEventTime(), -1.0);
    EXPECT_EQ(gui.GetLastInputEvent().type, InputEvent::kMouseMove);
    // Clearing the caller's name must leave "Move" in the queue, which proves that the queued
    // event holds its own copy.
    move.SetCommandName(nullptr);
    ASSERT_EQ(gui.GetQueuedEvents().size(), 1u);
    EXPECT_STREQ(gui.GetQueuedEvents()[0].commandName, "Move");

    struct Case
    {
        int type;
        bool stamps;
    };
    const Case cases[] = {
        {InputEvent::kMouseDown, true}, {InputEvent::kMouseUp, true}, {InputEvent::kKeyDown, true},
        {InputEvent::kKeyUp, false}, {InputEvent::kMouseDrag, false}, {InputEvent::kRepaint, false},
    };
    for (const Case& c : cases)
    {
        InputEvent event;
        event.type = c.type;
        // Read before queueing, so a fresh stamp can equal it but not be lower.
        const double before = GetTimeSinceStartup();
        const double previous = gui.GetLastInputEventTime();
        gui.QueueEvent(event);
        if (c.stamps)
            EXPECT_GE(gui.GetLastInputEventTime(), before) << c.type;
        else
            EXPECT_EQ(gui.GetLastInputEventTime(), previous) << c.type;
        EXPECT_EQ(gui.GetQueuedEvents().back().type, c.type);
        EXPECT_EQ(gui.GetLastInputEvent().type, c.type);
    }
    // The move plus six cases makes 7; the ignored event adds nothing.
    EXPECT_EQ(gui.GetQueuedEvents().size(), 1u + sizeof(cases) / sizeof(cases[0]));
}

TEST(GUIManager, DeliveryEmptiesTheQueueAndKeepsTheLastEvent)
{
    GUIManager gui;
    for (int type : {InputEvent::kMouseDown, InputEvent::kMouseDrag, InputEvent::kMouseUp})
    {
        InputEvent event;
        event.type = type;
        gui.QueueEvent(event);
    }
    ASSERT_EQ(gui.GetQueuedEvents().size(), 3u);
    gui.SendQueuedEvents();
    // Frame after frame the queue holds only what arrived since the last delivery.
    EXPECT_TRUE(gui.GetQueuedEvents().empty());
    EXPECT_EQ(gui.GetLastInputEvent().type, InputEvent::kMouseUp);

    InputEvent move;
    move.type = InputEvent::kMouseMove;
    gui.QueueEvent(move);
    ASSERT_EQ(gui.GetQueuedEvents().size(), 1u);
    EXPECT_EQ(gui.GetQueuedEvents()[0].type, InputEvent::kMouseMove);
    gui.SendQueuedEvents();
    // The second call finds the queue already empty and must leave it so.
    gui.SendQueuedEvents();
    EXPECT_TRUE(gui.GetQueuedEvents().empty());
}
