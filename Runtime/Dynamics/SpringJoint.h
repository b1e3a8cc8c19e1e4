#pragma once
// Keeps a point of the rigid body of its game object within a band of distances from a point of
// its connected body, or of the world, with a spring and damper on the distance: the kit's
// distance joint, both points taken from the one anchor when the frames are set up. Setters act on
// a live kit joint at once, active or not, and never build one.
#include "Runtime/Dynamics/Joint.h"

struct KitDistanceJointDesc;

namespace Halvo
{
class SpringJoint : public Joint
{
    REGISTER_DERIVED_CLASS(SpringJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Starts with the values Reset gives.
    explicit SpringJoint(ObjectCreationMode mode);

    // The base's anchor and axis, then a band of 0 to 0.5 with a spring of 2 and a damper of 0.2.
    void Reset() override;

    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    // As set: the kit takes the smaller as its minimum and the larger as its maximum.
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;

private:
    void ResetValues();
    // The stored values into a descriptor read back from the live kit joint, then applied; false
    // where the kit joint refused them.
    bool UpdateKitJoint();
    void WriteSettings(KitDistanceJointDesc& desc) const;

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
};
}
