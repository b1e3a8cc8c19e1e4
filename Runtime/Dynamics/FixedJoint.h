#pragma once
#include "Runtime/Dynamics/Joint.h"

// Holds its body fast to another.
class FixedJoint : public Joint
{
    REGISTER_DERIVED_CLASS(FixedJoint, Joint)
public:
    explicit FixedJoint(ObjectCreationMode mode) : Joint(mode) {}
};
