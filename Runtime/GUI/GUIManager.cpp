#include "Runtime/GUI/GUIManager.h"

void GUIManager::QueueEvent(const InputEvent&)
{
}

void GUIManager::Repaint()
{
}

void GUIManager::SendQueuedEvents()
{
}

GUIManager& GetGUIManager()
{
    static GUIManager manager;
    return manager;
}
