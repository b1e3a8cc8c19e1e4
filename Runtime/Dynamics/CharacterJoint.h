#pragma once
#include "Runtime/Dynamics/Joint.h"

// A ragdoll joint with twist and swing limits.
class CharacterJoint : public Joint
{
    REGISTER_DERIVED_CLASS(CharacterJoint, Joint)
public:
    explicit CharacterJoint(ObjectCreationMode mode) : Joint(mode) {}
};
