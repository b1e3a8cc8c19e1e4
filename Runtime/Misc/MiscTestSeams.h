#pragma once
// Where tests put a device of their own in place of the platform's. Not a layer hook: the player
// never sets it.
#include "Runtime/Misc/PlatformDevice.h"

#include <string>

namespace TestSeams
{
// Where the device settings ask for an identity string they do not have yet; null restores the
// platform.
typedef std::string DevicePropertySource(DeviceProperty property);
void SetDevicePropertySource(DevicePropertySource* source);
}
