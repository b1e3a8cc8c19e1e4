#pragma once
#include "Runtime/Dynamics/Joint.h"

// Pulls its body towards an anchor like a spring. Until it is built it keeps what it is given and makes no kit joint.
class SpringJoint : public Halvo::Joint
{
    REGISTER_DERIVED_CLASS(SpringJoint, Halvo::Joint)
public:
    explicit SpringJoint(ObjectCreationMode mode) : Halvo::Joint(mode) {}

    void SetAxis(const Vector3f& axis) override { SetDirty(); m_Axis = axis; }
    void SetAnchor(const Vector3f& anchor) override { SetDirty(); m_Anchor = anchor; }
    void Create() override {}
};
