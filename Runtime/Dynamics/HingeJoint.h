#pragma once
#include "Runtime/Dynamics/Joint.h"

// Lets its body turn about one axis.
class HingeJoint : public Joint
{
    REGISTER_DERIVED_CLASS(HingeJoint, Joint)
public:
    explicit HingeJoint(ObjectCreationMode mode) : Joint(mode) {}
};
