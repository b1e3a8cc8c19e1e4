#include "Runtime/Dynamics/HingeJoint.h"

IMPLEMENT_CLASS(HingeJoint)
