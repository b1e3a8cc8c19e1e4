#include "Runtime/Dynamics/RaycastCollider.h"

IMPLEMENT_CLASS(RaycastCollider)
