#include "Runtime/Input/InputInstalls.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// Delayed calls fall due by the time manager of the manager context, whichever that is; without
// one the clock stands still, as the default's does.
double GameClockTime()
{
    TimeManager* timeManager = GetTimeManager();
    return timeManager != nullptr ? timeManager->GetCurTime() : 0.0;
}

int GameClockFrame()
{
    TimeManager* timeManager = GetTimeManager();
    return timeManager != nullptr ? timeManager->GetFrameCount() : 0;
}

const DelayedCallClockHooks kGameClock = {&GameClockTime, &GameClockFrame};
}

void InstallInputIntoLowerLayers()
{
    SetDelayedCallClockHooks(&kGameClock);
}
