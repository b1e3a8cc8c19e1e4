#pragma once
// What the operating system says about the device the player runs on, and its idle dimming.
// On this platform: the kernel's name and release, the host name, the machine's model from the
// firmware tables, and an identifier derived from the machine's own identifier.
#include <string>

enum DeviceProperty
{
    kDeviceUniqueIdentifier = 0,
    kDeviceName,
    kDeviceModel,
    kDeviceSystemName,
    kDeviceSystemVersion,
    kDevicePropertyCount,
};

// The property's text in UTF-8; empty when the system gives no answer.
std::string GetPlatformDeviceProperty(DeviceProperty property);

// The unique identifier made from a machine identifier: 40 lower-case hexadecimal digits that
// stay the same for that machine but do not reveal its identifier. Empty for an empty input.
std::string MakeDeviceUniqueIdentifier(const std::string& machineIdentifier);

// Whether the screen may dim and lock while nobody touches it. The host applies the choice
// to its window system; until it does, only the choice is kept.
bool IsPlatformIdleTimerDisabled();
void SetPlatformIdleTimerDisabled(bool disabled);
