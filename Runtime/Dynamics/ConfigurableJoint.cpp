#include "Runtime/Dynamics/ConfigurableJoint.h"

IMPLEMENT_CLASS(ConfigurableJoint)
