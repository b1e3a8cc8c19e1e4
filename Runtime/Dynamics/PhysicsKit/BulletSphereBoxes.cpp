// The library's exact test of a ball against a box, for every pair of the two shapes.
#include "Runtime/Dynamics/PhysicsKit/BulletSphereBoxes.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

void RegisterBulletSphereBoxContacts(btCollisionDispatcher& dispatcher)
{
    static btSphereBoxCollisionAlgorithm::CreateFunc s_SphereFirst, s_BoxFirst;
    s_BoxFirst.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &s_SphereFirst);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &s_BoxFirst);
}
