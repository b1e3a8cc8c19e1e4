#pragma once
#include "Runtime/Input/InputEvent.h"

#include <vector>

// Queues input events for the immediate-mode GUI and delivers them.
class GUIManager
{
public:
    GUIManager();

    // Keeps a copy as the last event and appends one to the queue; ignore events are dropped.
    void QueueEvent(const InputEvent& event);
    // Meant to deliver one repaint event to the GUI scripts; a placeholder that does nothing
    // until the GUI is built.
    void Repaint();
    // Delivers every queued event in order, removing each.
    void SendQueuedEvents();

    const std::vector<InputEvent>& GetQueuedEvents() const { return m_Queue; }
    const InputEvent& GetLastInputEvent() const { return m_LastInputEvent; }
    // Real time of the last mouse-down, mouse-up or key-down event; -1 before the first.
    double GetLastInputEventTime() const { return m_LastInputEventTime; }

private:
    std::vector<InputEvent> m_Queue;
    InputEvent m_LastInputEvent;
    double m_LastInputEventTime;
};

// Created on first use.
GUIManager& GetGUIManager();
