#include "Runtime/Camera/Scene.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Scene, Scene, false, nullptr, nullptr)

namespace Halvo
{
void Scene::ClearIntermediateRenderers()
{
}
}

namespace Halvo
{
Scene* GetScene()
{
    return static_cast<Scene*>(GetManagerFromContext(ManagerContext::kScene));
}
}
