#include "Runtime/Dynamics/WheelCollider.h"

IMPLEMENT_CLASS(WheelCollider)
