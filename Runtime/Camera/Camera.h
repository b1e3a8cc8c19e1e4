#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

#include <vector>

class IntermediateRenderer;

// Renders the scene from its transform.
class Camera : public Behaviour
{
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
public:
    explicit Camera(ObjectCreationMode mode) : Behaviour(mode) {}
    // Destroys the one-frame renderers still queued.
    ~Camera() override;

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; its subsystem gives it its work.
    void TransformChanged(int) {}

    // The one-frame renderers queued for this camera's next render.
    std::vector<IntermediateRenderer*>& GetIntermediateRenderers() { return m_IntermediateRenderers; }

private:
    std::vector<IntermediateRenderer*> m_IntermediateRenderers;
};
