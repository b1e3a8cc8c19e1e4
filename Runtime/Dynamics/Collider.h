#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class KitShape;

// The base of every collision shape.
class Collider : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Collider, Halvo::Component)
public:
    explicit Collider(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handlers; the physics subsystem gives them their work.
    void TransformChanged(int) {}
    void LayerChanged() {}
    void RecreateCollider() {}

    void SupportedMessagesDidChange(int mask) override;
    void Reset() override;

    // The kit shape while the collider is built; null otherwise.
    KitShape* GetShape() const { return m_Shape; }

protected:
    KitShape* m_Shape = nullptr;
};
