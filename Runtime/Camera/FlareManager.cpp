#include "Runtime/Camera/FlareManager.h"

#include "Runtime/Camera/Flare.h"

FlareManager& FlareManager::Get()
{
    static FlareManager* manager = new FlareManager();
    return *manager;
}

int FlareManager::AddFlare()
{
    FlareEntry entry;
    entry.handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
    m_Entries.push_back(entry);
    return entry.handle;
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness, UInt32 layers,
    const ColorRGBAf& color)
{
    for (FlareEntry& entry : m_Entries)
    {
        if (entry.handle != handle)
            continue;
        entry.position = position;
        entry.flare = flare;
        entry.directional = directional;
        entry.brightness = brightness;
        entry.layers = layers;
        entry.color = color;
        return;
    }
}

void FlareManager::DeleteFlare(int handle)
{
    for (std::vector<FlareEntry>::iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->handle == handle)
        {
            m_Entries.erase(it);
            return;
        }
    }
}
