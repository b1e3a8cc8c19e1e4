#include "Runtime/Dynamics/MeshCollider.h"

IMPLEMENT_CLASS(MeshCollider)
