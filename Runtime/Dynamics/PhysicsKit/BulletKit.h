#pragma once
// The physics kit's back end on the Bullet library: one discrete dynamics world per scene.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

KitSDK* CreateBulletSDK(KitErrorStream& errors);
