#pragma once
#include "Runtime/Dynamics/Joint.h"

// A joint whose every axis can be locked, limited or free. Until it is built it keeps what it is given and makes no kit joint.
class ConfigurableJoint : public Halvo::Joint
{
    REGISTER_DERIVED_CLASS(ConfigurableJoint, Halvo::Joint)
public:
    explicit ConfigurableJoint(ObjectCreationMode mode) : Halvo::Joint(mode) {}

    void SetAxis(const Vector3f& axis) override { SetDirty(); m_Axis = axis; }
    void SetAnchor(const Vector3f& anchor) override { SetDirty(); m_Anchor = anchor; }
    void Create() override {}
};
