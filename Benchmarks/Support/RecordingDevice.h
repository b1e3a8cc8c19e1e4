#pragma once
// What the benchmarks drawing on the recording backend share: the device they hand to the
// platform, and the managers their scenes need, each installed in its slot of the manager context.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// For SetGfxDevicePlatform: the recording backend's device.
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
