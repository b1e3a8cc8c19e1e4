#include "Runtime/Dynamics/BoxCollider.h"

IMPLEMENT_CLASS(BoxCollider)
