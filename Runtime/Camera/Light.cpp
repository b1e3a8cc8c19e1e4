#include "Runtime/Camera/Light.h"

IMPLEMENT_OBJECT_CLASS_FULL(Light, Light, false, &Light::InitializeClass, nullptr)

void Light::CleanupGeneratedCubeCookies()
{
}

void Light::InitializeClass()
{
    REGISTER_MESSAGE(Light, kTransformChanged, TransformChanged, int);
}
