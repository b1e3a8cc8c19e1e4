#pragma once
// Where tests put a physics back end of their own (a recording one, one that cannot start) in
// place of Bullet's. Not a layer hook: the player never sets it.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

namespace TestSeams
{
// The back end later KitCreateSDK calls use; null restores the Bullet one.
void SetKitBackEnd(KitBackEndFactory* factory);
KitBackEndFactory* GetKitBackEnd();
// Whether a scene of the Bullet back end sweeps its fast bodies over their steps (they all do
// unless told here): off, a test sees what the step's own contacts do to such a body.
void SetBulletSweeps(KitScene& scene, bool on);
}
