#include "Runtime/Dynamics/CharacterJoint.h"

IMPLEMENT_CLASS(CharacterJoint)
