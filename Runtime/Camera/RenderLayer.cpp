/*
 * Looks up the sibling camera afresh on joining and on leaving, so the layer stores no camera
 * pointer.
 */
#include "Runtime/Camera/RenderLayer.h"

#include "Runtime/Camera/Camera.h"

IMPLEMENT_ABSTRACT_CLASS(RenderLayer)

void RenderLayer::AddToManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        camera->AddRenderable(this);
}

void RenderLayer::RemoveFromManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        camera->RemoveRenderable(this);
}
