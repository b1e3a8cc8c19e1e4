#include "Runtime/Camera/Halo.h"

IMPLEMENT_OBJECT_CLASS_FULL(Halo, Halo, false, &Halo::InitializeClass, nullptr)

void Halo::InitializeClass()
{
    REGISTER_MESSAGE(Halo, kTransformChanged, TransformChanged, int);
}
