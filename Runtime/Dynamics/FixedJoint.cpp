#include "Runtime/Dynamics/FixedJoint.h"

IMPLEMENT_CLASS(FixedJoint)
