#pragma once
#include "Runtime/Dynamics/Joint.h"

// Pulls its body towards an anchor like a spring.
class SpringJoint : public Joint
{
    REGISTER_DERIVED_CLASS(SpringJoint, Joint)
public:
    explicit SpringJoint(ObjectCreationMode mode) : Joint(mode) {}
};
