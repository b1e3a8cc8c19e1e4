#pragma once
// What the benchmarks drawing on the recording backend share: the device they hand to the
// platform, and the managers their scenes need, each installed in its slot of the manager context.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <vector>

// For TestSeams::SetGfxDeviceFactory: the recording backend's device.
inline GfxDevice* MakeDevice()
{
    return new GfxDevice();
}

// A manager of the class, reset and put in its slot; the benchmark deletes it when done.
template <class T>
T* NewManager(int classID, ManagerContext::Slot slot)
{
    T* manager = static_cast<T*>(Object::Produce(classID));
    manager->Reset();
    GetManagerContext().m_Managers[slot] = manager;
    return manager;
}

// The managers made by NewManager taken out of their slots and destroyed.
inline void DeleteManagers(const std::vector<Object*>& managers)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        for (Object* manager : managers)
        {
            if (GetManagerContext().m_Managers[slot] == manager)
                GetManagerContext().m_Managers[slot] = nullptr;
        }
    }
    for (Object* manager : managers)
        DestroyObject(manager);
}
