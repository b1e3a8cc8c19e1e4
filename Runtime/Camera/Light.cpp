#include "Runtime/Camera/Light.h"

IMPLEMENT_CLASS(Light)

void Light::CleanupGeneratedCubeCookies()
{
}
