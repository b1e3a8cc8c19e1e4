/*
 * Passes orientation and idle timer calls on to the screen manager or the platform each time,
 * while the identity strings go through one cache. Each string getter pairs a field of the shared
 * gDeviceSettings with a platform property.
 */
#include "Runtime/Misc/DeviceSettings.h"

#include "Runtime/Misc/MiscTestSeams.h"
#include "Runtime/Misc/ScreenManager.h"

namespace iphone
{
DeviceSettings gDeviceSettings;

namespace
{
TestSeams::DevicePropertySource* gPropertySource = &GetPlatformDeviceProperty;

// An empty answer is not kept, so the platform is asked again next time.
std::string Cached(std::string& cache, DeviceProperty property)
{
    if (cache.empty())
        cache = gPropertySource(property);
    return cache;
}
}

bool IsVerticalOrientation()
{
    return GetScreenManager().IsVerticalOrientation();
}

void SetVerticalOrientation(bool vertical)
{
    ScreenManager& screen = GetScreenManager();
    if (vertical == screen.IsVerticalOrientation())
        return;
    // Width and height trade places, so 320 by 480 becomes 480 by 320. The early return matters
    // because the swap is relative: repeated, it would turn the screen back.
    screen.SetResolution(screen.GetHeight(), screen.GetWidth(), true, 0);
}

bool IsIdleTimerEnabled()
{
    return !IsPlatformIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    SetPlatformIdleTimerDisabled(!enabled);
}

std::string GetDeviceUniqueIdentifier()
{
    return Cached(gDeviceSettings.uniqueIdentifier, kDeviceUniqueIdentifier);
}

std::string GetDeviceName()
{
    return Cached(gDeviceSettings.name, kDeviceName);
}

std::string GetDeviceModel()
{
    return Cached(gDeviceSettings.model, kDeviceModel);
}

std::string GetDeviceSystemName()
{
    return Cached(gDeviceSettings.systemName, kDeviceSystemName);
}

std::string GetDeviceSystemVersion()
{
    return Cached(gDeviceSettings.systemVersion, kDeviceSystemVersion);
}

}

void TestSeams::SetDevicePropertySource(DevicePropertySource* source)
{
    // Null brings the platform back. Strings already cached stay, so a new source is asked only
    // for the empty ones.
    iphone::gPropertySource = source != nullptr ? source : &GetPlatformDeviceProperty;
}
