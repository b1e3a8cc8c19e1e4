#pragma once
#include "Runtime/Dynamics/Joint.h"

// A ragdoll joint with twist and swing limits. Until it is built it keeps what it is given and makes no kit joint.
class CharacterJoint : public Halvo::Joint
{
    REGISTER_DERIVED_CLASS(CharacterJoint, Halvo::Joint)
public:
    explicit CharacterJoint(ObjectCreationMode mode) : Halvo::Joint(mode) {}

    void SetAxis(const Vector3f& axis) override { SetDirty(); m_Axis = axis; }
    void SetAnchor(const Vector3f& anchor) override { SetDirty(); m_Anchor = anchor; }
    void Create() override {}
};
