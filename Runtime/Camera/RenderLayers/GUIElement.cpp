/*
 * Queues elements for the GUI layers' registry and tests points against their screen rectangles.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include "Runtime/Camera/RenderLayers/GUILayer.h"

IMPLEMENT_ABSTRACT_CLASS(GUIElement)

bool GUIElement::HitTest(const Vector2f& point, Camera* camera)
{
    const Rectf rect = GetScreenRect(camera);
    // With x 10 and width 5, 10 hits and 15 misses.
    return rect.x <= point.x && point.x < rect.x + rect.width && rect.y <= point.y && point.y < rect.y + rect.height;
}

void GUIElement::AddToManager()
{
    GUILayer::GetGUIElements().add_delayed(PPtr<GUIElement>(this));
}

void GUIElement::RemoveFromManager()
{
    GUILayer::GetGUIElements().remove_delayed(PPtr<GUIElement>(this));
}
