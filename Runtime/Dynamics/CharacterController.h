#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class CharacterController;
class KitController;

// A shape a controller's move touched, as "OnControllerColliderHit" hands it on: the controller,
// the collider of the touched shape (null when it has none), the world point and normal, the
// direction and length of the motion that met it, and whether to push it (set by the receivers).
struct ControllerColliderHit
{
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f moveDirection = Vector3f(0.0f, 0.0f, 0.0f);
    float moveLength = 0.0f;
    int16_t push = 0;
};

// How a hit reaches scripts: the scripting bindings install a maker of the record scripts receive
// (which travels as the message's data) and a reader of the push a script set in it. By default
// the message carries no record (null) and the hit's own push stands.
struct ControllerHitScriptHooks
{
    void* (*makeRecord)(const ControllerColliderHit& hit);
    int (*readPush)(void* record);
};
// Null puts the default back.
void SetControllerHitScriptHooks(const ControllerHitScriptHooks* hooks);
const ControllerHitScriptHooks& GetControllerHitScriptHooks();

// Moves a game object the way a walking character moves: by displacements swept through the scene
// by a kit capsule controller, which slides along walls, climbs steps up to a height and refuses
// slopes steeper than a limit. Moves write the Transform at once; once a frame every controller's
// position is written back. The capsule stands upright whatever the Transform's rotation.
class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Bits of the collision flags of a move.
    enum
    {
        kCollidedSides = 1,
        kCollidedAbove = 2,
        kCollidedBelow = 4,
    };

    explicit CharacterController(ObjectCreationMode mode);
    ~CharacterController() override;

    // Registers the class's message handler.
    static void InitializeClass();

    // Radius 0.3, height 2, slope limit 90, step offset 0.3, no minimum move, centre at the
    // Transform; the skin width follows the game object's bounds (0.08 without any).
    void Reset() override;
    // Makes a new kit controller for the current settings and scale; stored sizes or a centre that
    // are not finite leave the component without one, after a line naming it.
    void Create() override;
    void ScaleChanged() override;
    void Cleanup() override;

    // Sweeps the capsule along the displacement (world units) and puts the Transform where it ends;
    // returns the collision flags. Shapes it touches reach "OnControllerColliderHit" before it
    // returns. 0 without a controller, and from within the controller's own hit delivery.
    unsigned Move(const Vector3f& displacement);
    // Walks at the speed (its y ignored) with gravity added; keeps the speed it had on leaving the
    // ground while in the air. True when grounded afterwards.
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_LastCollisionFlags & kCollidedBelow) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    unsigned GetCollisionFlags() const { return m_LastCollisionFlags; }

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    // Degrees; a live controller is made anew.
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float limit);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    // Relative to the Transform's position, scaled but not rotated; a live controller is made anew.
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    bool GetDetectCollisions() const { return m_DetectCollision; }
    void SetDetectCollisions(bool detect);
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }

    // The capsule's radius and the height between its caps' centres in world units, each at least
    // 0.00001.
    void GetGlobalExtents(float& radius, float& height) const;
    // The capsule's centre in the world.
    Vector3f GetWorldCenterPosition() const;
    // The live kit controller; null without one.
    KitController* GetKitController() const { return m_Controller; }

    // Writes every controller's position back to its Transform, in the order the controllers were
    // made; the player loop calls it once a frame.
    static void UpdateControllers();

    // Message handler.
    void TransformChanged(int mask);

private:
    friend class ControllerHitReport;
    // The scaled centre offset the Transform keeps from the capsule's centre.
    Vector3f ScaledCenter() const;
    // Gives the kit's capsule the scaled radius and height; nothing without a kit controller.
    void ResizeKitController();
    bool HasFiniteSettings() const;

    KitController* m_Controller;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollision;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    Vector3f m_LastSimpleVelocity;
    uint32_t m_LastCollisionFlags;
    ListNode_<CharacterController> m_ControllerNode;
    // While its move runs: a move asked for from within it is refused, and a new controller or its
    // release waits until the move is over.
    bool m_Moving;
    bool m_CreatePending;
    bool m_CleanupPending;
};
