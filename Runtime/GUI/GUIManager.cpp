#include "Runtime/GUI/GUIManager.h"

#include "Runtime/Utilities/Time.h"

GUIManager::GUIManager()
    : m_LastInputEventTime(-1.0)
{
}

void GUIManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore)
        return;
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp || event.type == InputEvent::kKeyDown)
        m_LastInputEventTime = GetTimeSinceStartup();
    m_LastInputEvent = event;
    m_Queue.push_back(event);
}

void GUIManager::Repaint()
{
}

void GUIManager::SendQueuedEvents()
{
    // Each event is removed once delivered, so the queue holds only what arrived since the last
    // delivery; no GUI script listens yet.
    m_Queue.clear();
}

GUIManager& GetGUIManager()
{
    static GUIManager manager;
    return manager;
}
