#include "Runtime/Dynamics/SpringJoint.h"

IMPLEMENT_CLASS(SpringJoint)
