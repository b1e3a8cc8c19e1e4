#pragma once
// What the physics benchmarks' scenes of game objects stand on: the engine brought up without a
// window, a time manager and a physics manager made and put in their slots, and both taken out and
// destroyed again once the scene that derives from this has destroyed its own objects.
#include "PlatformDependent/iPhonePlayer/PlayerInstalls.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"

struct PhysicsManagers
{
    // The scene's clock is set before the physics manager wakes, as the player makes them.
    explicit PhysicsManagers(void (*setClock)(TimeManager& time))
    {
        static const bool engine = (InstallEngineLayers(), InitializeEngineNoGraphics()) && InitializeEngineGraphics(false);
        (void)engine;
        ManagerContext& context = GetManagerContext();
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->ResetTime();
        setClock(*time);
        context.m_Managers[ManagerContext::kTimeManager] = time;
        physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        context.m_Managers[ManagerContext::kPhysicsManager] = physics;
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ~PhysicsManagers()
    {
        GetManagerContext().m_Managers[ManagerContext::kPhysicsManager] = nullptr;
        GetManagerContext().m_Managers[ManagerContext::kTimeManager] = nullptr;
        DestroyObject(physics);
        DestroyObject(time);
    }
    PhysicsManagers(const PhysicsManagers&) = delete;
    PhysicsManagers& operator=(const PhysicsManagers&) = delete;

    TimeManager* time;
    PhysicsManager* physics;
};
