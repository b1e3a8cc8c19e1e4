#pragma once
// The device functions beside the screen manager: turning the screen, its idle dimming, and
// the device's identity strings, each asked of the platform once and then kept.
#include "Runtime/Misc/PlatformDevice.h"

#include <string>

namespace iphone
{
// The identity strings as the platform last answered them; empty until asked.
struct DeviceSettings
{
    std::string uniqueIdentifier;
    std::string name;
    std::string model;
    std::string systemName;
    std::string systemVersion;
};

extern DeviceSettings gDeviceSettings;

bool IsVerticalOrientation();
// Turns the screen to the other orientation when vertical differs from the current one.
void SetVerticalOrientation(bool vertical);

bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

std::string GetDeviceUniqueIdentifier();
std::string GetDeviceName();
std::string GetDeviceModel();
std::string GetDeviceSystemName();
std::string GetDeviceSystemVersion();
}
