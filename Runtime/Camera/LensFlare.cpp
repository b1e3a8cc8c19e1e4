#include "Runtime/Camera/LensFlare.h"

IMPLEMENT_OBJECT_CLASS_FULL(LensFlare, LensFlare, false, &LensFlare::InitializeClass, nullptr)

void LensFlare::InitializeClass()
{
    REGISTER_MESSAGE(LensFlare, kTransformChanged, TransformChanged, int);
}
