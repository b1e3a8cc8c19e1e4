#pragma once
#include "Runtime/Camera/RenderLayer.h"

// Makes the camera on its game object keep fades of the lens flares and draw them after its scene.
class FlareLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(FlareLayer, RenderLayer)
public:
    explicit FlareLayer(ObjectCreationMode mode) : RenderLayer(mode), m_CameraID(0) {}

    // A layer enabled again starts every flare faded out.
    void AddToManager() override;
    void RemoveFromManager() override;
    void PreRender(Shader*, const std::string&) override {}
    void PostRender(Shader* replacement, const std::string& tag) override;

private:
    // The camera whose fades the layer keeps: it may be gone by the time the layer leaves.
    int m_CameraID;
};
