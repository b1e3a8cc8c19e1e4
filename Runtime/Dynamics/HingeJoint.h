#pragma once
#include "Runtime/Dynamics/Joint.h"

// Lets its body turn about one axis. Until it is built it keeps what it is given and makes no kit joint.
class HingeJoint : public Halvo::Joint
{
    REGISTER_DERIVED_CLASS(HingeJoint, Halvo::Joint)
public:
    explicit HingeJoint(ObjectCreationMode mode) : Halvo::Joint(mode) {}

    void SetAxis(const Vector3f& axis) override { SetDirty(); m_Axis = axis; }
    void SetAnchor(const Vector3f& anchor) override { SetDirty(); m_Anchor = anchor; }
    void Create() override {}
};
