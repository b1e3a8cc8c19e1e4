#include "Runtime/Dynamics/DynamicsInstalls.h"

#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Dynamics/CollisionMeshes.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
// Lens flares ask whether a collider stands between the camera and the light.
bool FlareRaycast(const Ray& ray, float distance, int layerMask)
{
    PhysicsManager* physics = GetPhysicsManager();
    return physics != nullptr && physics->RaycastTest(ray, distance, layerMask);
}

// Meshes that colliders will need cook their kit meshes while they load.
const MeshPhysicsHooks kMeshCooking = {&MeshAwakeFromLoadThreaded, &MeshAwakeFromLoad};
const FlareRaycastHooks kFlareRaycast = {&FlareRaycast};
}

void InstallDynamicsIntoLowerLayers()
{
    SetMeshPhysicsHooks(&kMeshCooking);
    SetFlareRaycastHooks(&kFlareRaycast);
}
