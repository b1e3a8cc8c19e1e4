#pragma once
#include "Runtime/Dynamics/Joint.h"

// A joint whose every axis can be locked, limited or free.
class ConfigurableJoint : public Joint
{
    REGISTER_DERIVED_CLASS(ConfigurableJoint, Joint)
public:
    explicit ConfigurableJoint(ObjectCreationMode mode) : Joint(mode) {}
};
