#pragma once
// The base of the screen elements (GUI textures and GUI texts): placed by their transform in
// viewport units, drawn by the GUI layer of every camera that sees their game object's layer,
// and hit-tested by their screen rectangle. Enabled elements join the GUI layers' one registry.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <string>

class Camera;
class Shader;

class GUIElement : public Behaviour
{
    REGISTER_DERIVED_CLASS(GUIElement, Behaviour)
public:
    explicit GUIElement(ObjectCreationMode mode) : Behaviour(mode) {}

    // Draws the element into the camera being rendered.
    virtual void RenderGUIElement(Shader* replacementShader, const std::string& replacementTag) = 0;
    // The element's rectangle in pixels, y up from the lower left: in the camera's viewport, or
    // in the window when the camera is null.
    virtual Rectf GetScreenRect(Camera* camera) = 0;

    // Whether the point lies in the screen rectangle, lower edges in and upper edges out.
    bool HitTest(const Vector2f& point, Camera* camera);

    // Queue the element's joining and leaving of the registry; the GUI layers apply the queue
    // when they next draw.
    void AddToManager() override;
    void RemoveFromManager() override;
};
