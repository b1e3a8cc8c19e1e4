#include "Runtime/Misc/MiscInstalls.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputScreen.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// Input turns touches, and the device sideways pictures, with the screen's own answers once the
// screen manager is made; until then with the upright screen it starts as.
bool ScreenIsVertical()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->IsVerticalOrientation() : GetDefaultInputScreenHooks().isVerticalOrientation();
}

float ScreenHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? float(screen->GetHeight()) : GetDefaultInputScreenHooks().height();
}

const InputScreenHooks kInputScreen = {&ScreenIsVertical, &ScreenHeight};
const DeviceScreenHooks kDeviceScreen = {&ScreenIsVertical};
}

void InstallMiscIntoLowerLayers()
{
    SetInputScreenHooks(&kInputScreen);
    SetDeviceScreenHooks(&kDeviceScreen);
}
