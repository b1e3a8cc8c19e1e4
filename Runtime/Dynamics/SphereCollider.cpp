#include "Runtime/Dynamics/SphereCollider.h"

IMPLEMENT_CLASS(SphereCollider)
