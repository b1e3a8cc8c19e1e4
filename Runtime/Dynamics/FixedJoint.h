#pragma once
// Welds the rigid body of its game object to its connected body, or to the world, in the pose
// the two have when the kit joint is made: a six-way kit joint with every motion locked.
#include "Runtime/Dynamics/Joint.h"

struct KitD6JointDesc;

namespace Halvo
{
class FixedJoint : public Joint
{
    REGISTER_DERIVED_CLASS(FixedJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit FixedJoint(ObjectCreationMode mode) : Joint(mode) {}

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;
};
}
