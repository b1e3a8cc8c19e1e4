#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Renderable.h"

// The base of the per-camera layers (flares, halos, skybox, GUI) that hook into the rendering of
// the camera on their game object, before and after the scene.
class RenderLayer : public Behaviour, public CameraRenderable
{
    REGISTER_DERIVED_CLASS(RenderLayer, Behaviour)
public:
    explicit RenderLayer(ObjectCreationMode mode) : Behaviour(mode) {}

    // Join and leave the layers of the camera on the game object; without one nothing happens.
    void AddToManager() override;
    void RemoveFromManager() override;
};
