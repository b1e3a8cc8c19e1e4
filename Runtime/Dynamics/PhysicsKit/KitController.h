#pragma once
// The kit's character controllers: upright capsules moved by explicit displacements that are swept
// through the scene, sliding along what they meet, climbing steps up to a height and refusing
// slopes steeper than a limit. Each controller stands in its scene as a kinematic body of one
// capsule shape (its actor carries no user data), so that bodies collide with it and queries
// find it; a manager makes, keeps and releases them.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

#include <cstdint>
#include <string>
#include <vector>

class KitController;

// Flags of a move: what the controller touched, as the kit numbers them.
enum KitControllerCollisionFlags
{
    kKitCollisionSides = 0x1,
    kKitCollisionUp = 0x2,
    kKitCollisionDown = 0x4,
};

// What the controller does with a shape it touched, as the hit report answers.
enum KitControllerAction
{
    kKitActionNone = 0,
    kKitActionPush = 1,
};

// A shape a move touched: where (world), the shape's normal there, and the motion that met it.
struct KitControllerShapeHit
{
    KitController* controller = nullptr;
    KitShape* shape = nullptr;
    Vector3f worldPos = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f worldNormal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f dir = Vector3f(0.0f, 0.0f, 0.0f);
    float length = 0.0f;
    uint32_t faceID = 0;
};

// Another controller a move ran into.
struct KitControllersHit
{
    KitController* controller = nullptr;
    KitController* other = nullptr;
};

// Hears, during a move, each shape and each other controller the move touches, once each.
class KitControllerHitReport
{
public:
    virtual ~KitControllerHitReport() {}
    // A KitControllerAction: push asks the controller to shove a moving body it touched.
    virtual int onShapeHit(const KitControllerShapeHit& hit) = 0;
    virtual int onControllerHit(const KitControllersHit& hit) = 0;
};

// How a controller meets others' filtering, as the kit numbers it; kept, not used.
enum KitControllerInteraction
{
    kKitInteractionInclude = 0,
    kKitInteractionExclude = 1,
    kKitInteractionUseFilter = 2,
};

struct KitCapsuleControllerDesc
{
    // The capsule's centre in the world.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    // The distance between the centres of the capsule's caps.
    float height = 0.0f;
    // The cosine of the steepest slope walked up.
    float slopeLimit = 0.707f;
    // The gap the controller keeps from everything it touches.
    float skinWidth = 0.1f;
    // The highest step climbed.
    float stepOffset = 0.5f;
    KitControllerHitReport* callback = nullptr;
    int interactionFlag = kKitInteractionInclude;
    void* userData = nullptr;

    bool IsValid(std::string* why = nullptr) const;
};

class KitController
{
public:
    KitScene& GetScene() const { return *m_Scene; }
    KitActor* GetActor() const { return m_Actor; }
    void* GetUserData() const { return m_Desc.userData; }
    const KitCapsuleControllerDesc& GetDesc() const { return m_Desc; }

    // Sweeps the capsule along the displacement: up, then sideways sliding along what it meets,
    // then down, stepping onto what it can climb. Touched shapes reach the hit report during the
    // call, each once. Only shapes of the active groups (bit n for group n) are met; motions
    // shorter than the minimum distance are dropped. Sharpness 1 leaves the filtered position on the
    // new one. A pushed body gets an impulse of its mass times the motion's length over the elapsed
    // time, along the motion. Returns the collision flags.
    uint32_t Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags, float sharpness = 1.0f,
        float elapsedTime = 0.0f);
    // The scene may have changed since the last move: nothing of it is assumed.
    void ReportSceneChanged() { m_SceneChanged = true; }

    // The capsule's centre after the last move; the filtered one follows it by the sharpness.
    const Vector3f& GetDebugPosition() const { return m_Position; }
    const Vector3f& GetFilteredPosition() const { return m_FilteredPosition; }
    // Puts the capsule's centre there at once; false, after a report, for a position not finite.
    bool SetPosition(const Vector3f& position);

    // Each setter refuses a value the kit cannot take and keeps the old one.
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetStepOffset(float offset);
    float GetStepOffset() const { return m_Desc.stepOffset; }
    float GetSlopeLimit() const { return m_Desc.slopeLimit; }
    float GetSkinWidth() const { return m_Desc.skinWidth; }
    // Whether bodies and other controllers collide with the controller's capsule.
    void SetCollision(bool enabled);
    bool GetCollision() const { return m_Collision; }
    // The collision flags of the last move.
    uint32_t GetLastCollisionFlags() const { return m_LastFlags; }
    bool IsMoving() const { return m_Moving; }

private:
    friend class KitControllerManager;
    KitController(class KitControllerManager& manager, KitScene& scene, const KitCapsuleControllerDesc& desc, KitActor& actor);
    ~KitController() {}

    struct MoveState;
    void Recover(MoveState& state);
    // One sweep of the capsule from the state's position; false when nothing was met.
    bool Sweep(MoveState& state, const Vector3f& motion, KitSweepHit& hit);
    void Touched(MoveState& state, const KitSweepHit& hit, const Vector3f& motion);
    // Sweeps straight up (distance above 0) or down; true, with the hit, when something stopped it.
    bool VerticalPass(MoveState& state, float distance, float& travelled, KitSweepHit& hit);
    bool Walkable(const Vector3f& normal) const;
    // Whether a sideways sweep met the edge of something above the capsule's feet rather than a
    // surface going on as it met it.
    bool IsEdgeAboveFeet(MoveState& state, const KitSweepHit& hit, const Vector3f& direction);
    bool GroundBeyond(MoveState& state, const KitSweepHit& landing);
    bool SidePass(MoveState& state, const Vector3f& motion);
    void RunPasses(MoveState& state, const Vector3f& displacement);

    class KitControllerManager* m_Manager;
    KitScene* m_Scene;
    KitCapsuleControllerDesc m_Desc;
    KitActor* m_Actor;
    Vector3f m_Position;
    Vector3f m_FilteredPosition;
    bool m_Collision;
    bool m_SceneChanged;
    bool m_Moving;
    uint32_t m_LastFlags;
    // Where the controller last stood: the point of the ground its last downward sweep met.
    Vector3f m_GroundPoint;
};

class KitControllerManager
{
public:
    KitControllerManager() {}
    // Releases the controllers left.
    ~KitControllerManager();
    KitControllerManager(const KitControllerManager&) = delete;
    KitControllerManager& operator=(const KitControllerManager&) = delete;

    // A new controller standing in the scene; null, after a report on the scene's error stream, for
    // a descriptor the kit refuses.
    KitController* CreateController(KitScene& scene, const KitCapsuleControllerDesc& desc);
    // The controller and its actor go. Refused, after a report, while the controller is moving.
    void ReleaseController(KitController& controller);
    // Every controller's actor is brought to its filtered position, for the scene's next step.
    void UpdateControllers();
    int GetNbControllers() const { return int(m_Controllers.size()); }
    // The controller standing in the scene as this actor; null for other actors.
    KitController* ControllerOfActor(const KitActor* actor) const;
    // Every controller of the scene goes; for a scene about to be released.
    void ReleaseControllersOf(KitScene& scene);

private:
    std::vector<KitController*> m_Controllers;
};
