#include "Runtime/Dynamics/CapsuleCollider.h"

IMPLEMENT_CLASS(CapsuleCollider)
