#pragma once
// Where tests put a device of their own in place of the platform's. Not a layer hook: the player
// never sets it.
class GfxDevice;

namespace TestSeams
{
// InitializeGfxDevice creates its device through `create` instead of the platform's hooks (a
// function that returns null leaves no device); null puts the platform's back.
void SetGfxDeviceFactory(GfxDevice* (*create)());
}
