#include "Runtime/Dynamics/PhysicMaterial.h"

IMPLEMENT_CLASS(PhysicMaterial)
