/*
 * Draws the GUI elements for one camera and finds the element under a point. The elements sit in
 * one set shared by all GUI layers, and queued joins and leaves take effect when PostRender
 * applies them. Drawing and hit testing both filter by the camera's culling mask and compare local
 * z: drawing goes upwards, so the largest z ends on top, and the hit test picks the largest.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

IMPLEMENT_CLASS(GUILayer)

namespace
{
// The layer of game objects that rays and touches pass through.
const int kIgnoreRaycastLayer = 2;

// A live element of the registry, or null for one that has gone.
GUIElement* ResolveElement(const PPtr<GUIElement>& reference)
{
    // The registry holds IDs, not living pointers, and the class check is what makes the cast
    // valid.
    Object* object = Object::IDToPointer(reference.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(ClassID(GUIElement)) ? static_cast<GUIElement*>(object) : nullptr;
}

float LocalDepth(const GUIElement& element)
{
    const Transform* transform = element.QueryComponent<Transform>();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

bool IsSeenBy(const GUIElement& element, UInt32 mask)
{
    const Halvo::GameObject* gameObject = element.GetGameObjectPtr();
    // The mask of 31 keeps the shift within the 32 bits. An element without a game object is seen
    // by no camera.
    return gameObject != nullptr && (mask & (1u << (gameObject->GetLayer() & 31))) != 0;
}
}

GUILayer::GUIElements& GUILayer::GetGUIElements()
{
    // Allocated once and not destroyed at exit, so elements that leave late during shutdown still
    // find the set.
    static GUIElements* s_Elements = new GUIElements();
    return *s_Elements;
}

bool SortGUIByDepth(GUIElement* a, GUIElement* b)
{
    return LocalDepth(*a) < LocalDepth(*b);
}

void GUILayer::PostRender(Shader* replacementShader, const std::string& replacementTag)
{
    Camera* camera = QueryComponent<Camera>();
    if (camera == nullptr)
        return;
    const UInt32 mask = camera->GetCullingMask();
    GUIElements& registry = GetGUIElements();
    // Has to run before the set is walked, or newly enabled elements would be missing from this
    // drawing.
    registry.apply_delayed();

    // Depths are read once. A depth that is no number sorts as 0: the sort needs an order.
    std::vector<std::pair<float, GUIElement*>> elements;
    elements.reserve(registry.size());
    for (const PPtr<GUIElement>& reference : registry)
    {
        if (GUIElement* element = ResolveElement(reference))
        {
            const float z = LocalDepth(*element);
            elements.push_back(std::make_pair(std::isnan(z) ? 0.0f : z, element));
        }
    }
    std::sort(elements.begin(), elements.end(),
        [](const std::pair<float, GUIElement*>& a, const std::pair<float, GUIElement*>& b) { return a.first < b.first; });
    for (const std::pair<float, GUIElement*>& entry : elements)
    {
        if (IsSeenBy(*entry.second, mask))
            entry.second->RenderGUIElement(replacementShader, replacementTag);
    }
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
    // Written as a negated range test so that a coordinate that is no number is rejected too. The
    // right and upper edges lie outside.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    RenderManager* renderManager = GetRenderManager();
    const Rectf window = renderManager != nullptr ? renderManager->GetWindowRect() : Rectf();
    const Vector2f point(viewport.x * window.width, viewport.y * window.height);
    // Takes bit 2, the value 4, out of the camera's mask.
    const UInt32 mask = camera->GetCullingMask() & ~(1u << kIgnoreRaycastLayer);

    // The set as of the last drawing: what was enabled since is not there yet, what was
    // disabled since still is.
    GUIElement* hit = nullptr;
    float best = -std::numeric_limits<float>::infinity();
    for (const PPtr<GUIElement>& reference : GetGUIElements())
    {
        GUIElement* element = ResolveElement(reference);
        if (element == nullptr || !IsSeenBy(*element, mask) || !element->HitTest(point, camera))
            continue;
        const float z = LocalDepth(*element);
        // The strict comparison keeps the first of several equal depths. The null test lets an
        // element at minus infinity be hit when it is the first found.
        if (hit == nullptr || z > best)
        {
            hit = element;
            best = z;
        }
    }
    return hit;
}
