/*
 * Keeps one table of manager objects and their class IDs, indexed by slot. InitializeClasses fills
 * the IDs from the class names here; the object pointers are written from outside through
 * GetManagerContext, and both getters return what the slot holds, null until then.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/Utilities/LogAssert.h"

#include <string>

namespace
{
// Entry i names the class of enum slot i, so the two lists must change together: entry 7 is
// TimeManager, as kTimeManager is 7.
const char* const kSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "RenderManager",
    "TimeManager",
    "AnimationManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "NotificationManager",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "Scene",
    "BehaviourManager",
    "FixedBehaviourManager",
    "LateBehaviourManager",
    "UpdateManager",
    "PipelineManager",
    "RenderSettings",
    "HaloManager",
    "LightmapSettings",
};

ManagerContext gManagerContext;
}

ManagerContext::ManagerContext()
{
    for (int i = 0; i < kManagerCount; ++i)
    {
        m_Managers[i] = nullptr;
        m_ManagerClassIDs[i] = 0;
    }
}

void ManagerContext::InitializeClasses()
{
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = -1;
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = Object::StringToClassID(kSlotClassNames[i]);
}

const char* ManagerContext::GetSlotClassName(int slot)
{
    if (slot < 0 || slot >= kManagerCount)
        return "";
    return kSlotClassNames[slot];
}

ManagerContext& GetManagerContext()
{
    return gManagerContext;
}

Object* GetManagerFromContext(int slot)
{
    if (slot < 0 || slot >= ManagerContext::kManagerCount)
    {
        // A bad slot is logged and gives null, so the result alone doesn't tell it from an empty
        // slot.
        ErrorString("Manager context slot " + std::to_string(slot) + " does not exist");
        return nullptr;
    }
    return gManagerContext.m_Managers[slot];
}

Object* GetManagerPtrFromContext(int slot)
{
    return GetManagerFromContext(slot);
}
