#pragma once

class InputEvent;

// Queues input events for the immediate-mode GUI and delivers them.
class GUIManager
{
public:
    void QueueEvent(const InputEvent& event);
    // Delivers one repaint event.
    void Repaint();
    // Delivers every queued event in order.
    void SendQueuedEvents();
};

// Created on first use.
GUIManager& GetGUIManager();
