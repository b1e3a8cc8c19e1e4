#pragma once
// The table of the 26 singleton manager slots. Loaders fill the slots; code reads them through
// one accessor per manager (GetTimeManager and so on), each declared beside its manager.
#include "Runtime/BaseClasses/BaseObject.h"

struct ManagerContext
{
    // Slots 0 to 16 hold global managers, 17 to 25 scene managers; loaders share this order.
    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kMonoManager,
        kRenderManager,
        kTimeManager,
        kAnimationManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kNotificationManager,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        kGlobalManagerCount,
        kScene = kGlobalManagerCount,
        kBehaviourManager,
        kFixedBehaviourManager,
        kLateBehaviourManager,
        kUpdateManager,
        kPipelineManager,
        kRenderSettings,
        kHaloManager,
        kLightmapSettings,
        kManagerCount,
    };

    ManagerContext();

    // Looks up the class ID expected in every slot; -1 where no class of that name exists.
    void InitializeClasses();

    static const char* GetSlotClassName(int slot);

    Object* m_Managers[kManagerCount];
    int m_ManagerClassIDs[kManagerCount];
};

ManagerContext& GetManagerContext();

// The object in a slot, or null; both return the same pointer.
Object* GetManagerFromContext(int slot);
Object* GetManagerPtrFromContext(int slot);
