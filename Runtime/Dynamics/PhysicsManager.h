#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Drives the physics scene and holds the physics settings.
class PhysicsManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PhysicsManager, GlobalGameManager)
public:
    explicit PhysicsManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Places the transforms of moving bodies between physics steps.
    void DynamicUpdate();
    // One physics step with the delivery of its contacts, triggers and joint breaks.
    void FixedUpdate();
    void RecreateScene();
    void ResetInterpolatedTransformPosition();
    void SetTransformMessageEnabled(bool enabled);
};

PhysicsManager* GetPhysicsManager();
