#pragma once
// Makes the camera on its game object draw the GUI elements, after everything else the camera
// draws, and answers which element lies under a screen point.
#include "Runtime/Camera/RenderLayer.h"
#include "Runtime/Utilities/Vector2.h"

class GUIElement;

class GUILayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(GUILayer, RenderLayer)
public:
    typedef delayed_set<PPtr<GUIElement>> GUIElements;

    explicit GUILayer(ObjectCreationMode mode) : RenderLayer(mode) {}

    // The camera calls the layer itself, as its last step: it never joins the camera's render
    // layers, which would draw the elements a second time.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    void PreRender(Shader*, const std::string&) override {}
    // Draws every registered element the camera's culling mask sees, by ascending local z.
    void PostRender(Shader* replacementShader, const std::string& replacementTag) override;

    // The frontmost element under a screen point in the camera's viewport, or null. Elements on
    // the "Ignore Raycast" layer are never hit; at equal z the smaller instance ID wins.
    GUIElement* HitTest(const Vector2f& screenPoint);

    // The one registry of enabled elements that every GUI layer draws, by instance ID.
    static GUIElements& GetGUIElements();
};

// Whether a lies behind b: the smaller local z is drawn first.
bool SortGUIByDepth(GUIElement* a, GUIElement* b);
