#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(PhysicsManager)

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode)
{
}

void PhysicsManager::DynamicUpdate()
{
}

void PhysicsManager::FixedUpdate()
{
}

void PhysicsManager::RecreateScene()
{
}

void PhysicsManager::ResetInterpolatedTransformPosition()
{
}

void PhysicsManager::SetTransformMessageEnabled(bool)
{
}

PhysicsManager* GetPhysicsManager()
{
    return static_cast<PhysicsManager*>(GetManagerFromContext(ManagerContext::kPhysicsManager));
}
