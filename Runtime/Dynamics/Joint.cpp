#include "Runtime/Dynamics/Joint.h"

IMPLEMENT_ABSTRACT_CLASS(Joint)
