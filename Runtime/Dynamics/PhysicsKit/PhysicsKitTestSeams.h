#pragma once
// Where tests put a physics back end of their own (a recording one, one that cannot start) in
// place of Bullet's. Not a layer hook: the player never sets it.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

namespace TestSeams
{
// The back end later KitCreateSDK calls use; null restores the Bullet one.
void SetKitBackEnd(KitBackEndFactory* factory);
KitBackEndFactory* GetKitBackEnd();
}
