/*
 * Moves a capsule character through the physics scene with a kit controller, and keeps the game
 * object's Transform in step with it. Create builds the kit controller from the stored settings;
 * Move sweeps it, records flags and velocity, and writes the position back; SimpleMove adds
 * gravity on top. During a move the hit report sends messages that may ask for a rebuild or a
 * release, so m_Moving makes Create and Cleanup wait until the move ends. UpdateControllers later
 * copies the filtered positions of the live controllers to their Transforms.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Dynamics/PhysicsKit/KitController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(CharacterController, CharacterController, false, &CharacterController::InitializeClass, nullptr)

// Tells the controller's game object about each shape a move touches, while the move runs.
class ControllerHitReport : public KitControllerHitReport
{
public:
    int onShapeHit(const KitControllerShapeHit& hit) override;
    // One controller running into another tells nobody.
    int onControllerHit(const KitControllersHit&) override { return kKitActionNone; }
};

namespace
{
const float kMinControllerSize = 0.00001f;

void* MakeNoRecord(const ControllerColliderHit&)
{
    return nullptr;
}

int ReadNoPush(void*)
{
    return 0;
}

// The hooks used until others are installed. They make no script record, so the message carries
// null and the push is read from the native record, where it is 0.
const ControllerHitScriptHooks kNoScripts = {&MakeNoRecord, &ReadNoPush};
LayerHook<ControllerHitScriptHooks> gControllerHitScriptHooks(kNoScripts);
ControllerHitReport gControllerHitReport;

// Made once and never torn down: controllers live in scenes, which the kit releases on its own
// schedule, so nothing may release them from a static destructor at exit.
KitControllerManager& GetControllerManager()
{
    static KitControllerManager* manager = new KitControllerManager();
    return *manager;
}

// The live controllers, in the order they were made (a controller made anew goes to the end).
List<CharacterController>& GetControllers()
{
    static List<CharacterController>* controllers = new List<CharacterController>();
    return *controllers;
}
}

void SetControllerHitScriptHooks(const ControllerHitScriptHooks* hooks)
{
    gControllerHitScriptHooks.Install(hooks);
}

const ControllerHitScriptHooks& GetControllerHitScriptHooks()
{
    return gControllerHitScriptHooks.Get();
}

int ControllerHitReport::onShapeHit(const KitControllerShapeHit& hit)
{
    // The controller's user data is the component, put there through the description in Create.
    CharacterController* controller = hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->GetUserData()) : nullptr;
    Halvo::GameObject* gameObject = controller != nullptr ? controller->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        return kKitActionNone;
    ControllerColliderHit record;
    record.controller = controller;
    record.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->GetUserData()) : nullptr;
    record.point = hit.worldPos;
    record.normal = hit.worldNormal;
    record.moveDirection = hit.dir;
    record.moveLength = hit.length;
    record.push = 0;
    void* script = gControllerHitScriptHooks->makeRecord(record);
    MessageData data;
    data.SetData(script, kControllerColliderHit.parameterClassName);
    // The record names colliders: nothing may be destroyed while it is delivered.
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    gameObject->SendMessageAny(kControllerColliderHit, data);
    // Puts back the earlier setting, not simply false, so that a caller who had already disabled
    // destruction keeps it disabled.
    SetDisableImmediateDestruction(wasDisabled);
    // Read after delivery, because the message handlers are the ones who may change it.
    const int push = script != nullptr ? gControllerHitScriptHooks->readPush(script) : record.push;
    return push != 0 ? kKitActionPush : kKitActionNone;
}

CharacterController::CharacterController(ObjectCreationMode mode)
    : Collider(mode)
    , m_Controller(nullptr)
    , m_MinMoveDistance(0.0f)
    , m_SkinWidth(0.08f)
    , m_SlopeLimit(90.0f)
    , m_StepOffset(0.3f)
    , m_Height(2.0f)
    , m_Radius(0.3f)
    , m_Center(0.0f, 0.0f, 0.0f)
    , m_DetectCollision(true)
    , m_VerticalSpeed(0.0f)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_LastSimpleVelocity(0.0f, 0.0f, 0.0f)
    , m_LastCollisionFlags(0)
    , m_ControllerNode(this)
    , m_Moving(false)
    , m_CreatePending(false)
    , m_CleanupPending(false)
{
}

CharacterController::~CharacterController()
{
    // The kit controller and its actor go here: the base class would release the actor alone.
    CharacterController::Cleanup();
    // Cleanup only takes a note while a move is running and does not unlink the node, so the node
    // is removed here in any case.
    m_ControllerNode.RemoveFromList();
}

template <class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // A controller stores no material and no trigger flag: its fields follow the component's.
    Halvo::Component::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height", kDontAnimate);
    transfer.Transfer(m_Radius, "m_Radius", kDontAnimate);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kDontAnimate);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kDontAnimate);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kDontAnimate);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

void CharacterController::InitializeClass()
{
    REGISTER_MESSAGE(CharacterController, kTransformChanged, TransformChanged, int);
}

void CharacterController::Reset()
{
    Super::Reset();
    // Only the skin width follows the bounds; every size ends where a new controller starts.
    float boundsRadius = 0.5f;
    AABB bounds;
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        boundsRadius = std::max(c.x + e.x, c.z + e.z);
    }
    m_MinMoveDistance = 0.0f;
    // Bounds centred on the origin with an extent of 0.5 give 0.08, the same as a new controller;
    // small bounds stop at 0.01.
    m_SkinWidth = std::max(boundsRadius * 0.16f, 0.01f);
    // Through the setters, so that a live controller takes the values the component stores.
    SetRadius(0.3f);
    SetHeight(2.0f);
    SetStepOffset(0.3f);
    // This setter and SetCenter rebuild a live controller, which is also how the new skin width
    // and centre reach the kit.
    SetSlopeLimit(90.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

// Stops at the first value that is not finite, so the later ones are not checked.
bool CharacterController::HasFiniteSettings() const
{
    return CheckFinite(IsFinite(m_Radius), "a radius") && CheckFinite(IsFinite(m_Height), "a height") && CheckFinite(IsFinite(m_Center), "a centre")
        && CheckFinite(IsFinite(m_SlopeLimit), "a slope limit") && CheckFinite(IsFinite(m_StepOffset), "a step offset")
        && CheckFinite(IsFinite(m_SkinWidth), "a skin width") && CheckFinite(IsFinite(m_MinMoveDistance), "a minimum move distance");
}

void CharacterController::GetGlobalExtents(float& radius, float& height) const
{
    const Vector3f scale = GetWorldScale();
    const float h = std::max(std::fabs(m_Height * scale.y), kMinControllerSize);
    // The height handed out is the cylinder between the caps, not the total: height 2 and radius
    // 0.3 at unit scale give 1.4. Under scale (2, 1, 1) the radius becomes 0.6 and the cylinder
    // 0.8.
    const float r = std::max(std::fabs(scale.x), std::fabs(scale.z)) * m_Radius;
    radius = r < kMinControllerSize ? kMinControllerSize : r;
    const float cylinder = h - 2.0f * r;
    height = cylinder < kMinControllerSize ? kMinControllerSize : cylinder;
}

Vector3f CharacterController::ScaledCenter() const
{
    // Scaled but not rotated: the offset stays along the world axes however the Transform is
    // turned. Adding it leads from the Transform to the capsule's centre, and subtracting it leads
    // back.
    const Vector3f scale = GetWorldScale();
    return Vector3f(scale.x * m_Center.x, scale.y * m_Center.y, scale.z * m_Center.z);
}

Vector3f CharacterController::GetWorldCenterPosition() const
{
    Transform* transform = QueryComponent<Transform>();
    return (transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f)) + ScaledCenter();
}

void CharacterController::Create()
{
    if (m_Moving)
    {
        // Replacing the kit controller now would pull it out from under the move that is using it.
        // The latest request wins, so a waiting release is dropped.
        m_CreatePending = true;
        m_CleanupPending = false;
        return;
    }
    if (!HasFiniteSettings())
    {
        // Settings that are not finite also take away the controller built from earlier ones.
        Cleanup();
        return;
    }
    KitScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    KitCapsuleControllerDesc desc;
    // The limit goes from degrees to radians to a cosine: 60 degrees becomes 0.5, and 90 degrees
    // about 0.
    desc.slopeLimit = std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.1415927f);
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &gControllerHitReport;
    desc.interactionFlag = kKitInteractionUseFilter;
    desc.userData = this;
    GetGlobalExtents(desc.radius, desc.height);
    desc.position = GetWorldCenterPosition();
    if (m_Controller != nullptr)
    {
        // The old controller goes before the new one is made, and the shape pointer with it, so
        // neither dangles if the creation below fails.
        GetControllerManager().ReleaseController(*m_Controller);
        m_Controller = nullptr;
        m_Shape = nullptr;
    }
    m_Controller = GetControllerManager().CreateController(*scene, desc);
    if (m_Controller == nullptr)
    {
        // A rebuild that fails may still have its node in the list from the controller before.
        m_ControllerNode.RemoveFromList();
        return;
    }
    KitActor* actor = m_Controller->GetActor();
    m_Shape = actor->GetShapes()[0];
    // Contacts and queries find the component through its shape; the actor stays without a body.
    m_Shape->SetUserData(this);
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    const unsigned layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    // A layer beyond the kit's groups falls back to group 0; the comparison comes before the
    // narrowing to 16 bits.
    m_Shape->SetGroup(uint16_t(layer < unsigned(kKitShapeGroupCount) ? layer : 0));
    // The description does not carry this flag, so it is applied again to each new controller.
    m_Controller->SetCollision(m_DetectCollision);
    m_ControllerNode.RemoveFromList();
    GetControllers().push_back(m_ControllerNode);
}

void CharacterController::Cleanup()
{
    if (m_Moving)
    {
        // A release asked for during a move cancels a rebuild asked for earlier in it.
        m_CleanupPending = true;
        m_CreatePending = false;
        return;
    }
    // The kit may be gone already at shut-down, and the controller with it.
    if (m_Controller != nullptr && GetDynamicsSDK() != nullptr)
        GetControllerManager().ReleaseController(*m_Controller);
    m_Controller = nullptr;
    m_ControllerNode.RemoveFromList();
    // The manager released the actor: the base class must not.
    m_Shape = nullptr;
}

void CharacterController::ScaleChanged()
{
    ResizeKitController();
}

void CharacterController::ResizeKitController()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    // Both values are sent even when one setting changed, because the cylinder height depends on
    // the radius too.
    GetGlobalExtents(radius, height);
    m_Controller->SetRadius(radius);
    m_Controller->SetHeight(height);
}

void CharacterController::TransformChanged(int mask)
{
    if (m_Controller == nullptr)
        return;
    if (mask & Transform::kScaleChanged)
        ScaleChanged();
    // A teleport: the capsule goes with the Transform and forgets its fall.
    if (mask & Transform::kPositionChanged)
    {
        m_Controller->SetPosition(GetWorldCenterPosition());
        m_VerticalSpeed = 0.0f;
    }
}

unsigned CharacterController::Move(const Vector3f& displacement)
{
    if (m_Moving)
    {
        ErrorStringObject(Format("The CharacterController of '%s' was asked to move from within its own move's "
                                 "\"OnControllerColliderHit\"; the inner move is ignored",
                              EscapeForLog(GetName()).c_str()),
            this);
        return 0;
    }
    if (m_Controller == nullptr)
        return 0;
    TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // From here until the flag drops, Create and Cleanup only take notes, so m_Controller stays
    // valid through the messages sent from within the kit's move.
    m_Moving = true;
    const Vector3f before = m_Controller->GetDebugPosition();
    m_Controller->ReportSceneChanged();
    uint32_t flags = 0;
    m_Controller->Move(displacement, 0xFFFFFFFFu, m_MinMoveDistance, flags, 1.0f, deltaTime);
    m_LastCollisionFlags = flags;
    // Landing ends the fall; otherwise gravity would keep adding to the speed while the character
    // stands. An upward speed is kept.
    if ((flags & kCollidedBelow) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const Vector3f after = m_Controller->GetDebugPosition();
    // The velocity comes from the distance really covered, not the one asked for: 0.1 in 0.02
    // seconds is 5. With almost no time passed, the distance itself is used, which avoids a
    // division by zero.
    m_Velocity = (after - before) * (deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f);
    // A notification would come back to TransformChanged, which would treat the move as a teleport
    // and clear the vertical speed.
    if (Transform* transform = QueryComponent<Transform>())
        transform->SetPositionWithoutNotification(after - ScaledCenter());
    // Cleared before the waiting work is done, or Cleanup and Create would only put it off again.
    m_Moving = false;
    // What the hit delivery asked of the controller happens now the move is over.
    if (m_CleanupPending)
    {
        m_CleanupPending = false;
        Cleanup();
    }
    else if (m_CreatePending)
    {
        m_CreatePending = false;
        Create();
    }
    return flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* physics = GetPhysicsManager();
    const Vector3f gravity = physics != nullptr ? physics->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    // Gravity is added on the ground as well, so a standing character still presses down: 0.02
    // seconds at -9.81 adds about -0.196 to the speed. Only the Y part of gravity counts.
    m_VerticalSpeed += deltaTime * gravity.y;
    float x, z;
    // These flags come from the previous move, as this one has not been made yet.
    if ((m_LastCollisionFlags & kCollidedBelow) != 0)
    {
        x = speed.x;
        z = speed.z;
        m_LastSimpleVelocity = Vector3f(speed.x, m_VerticalSpeed, speed.z);
    }
    else
    {
        // In the air the character keeps the speed it left the ground with.
        x = m_LastSimpleVelocity.x;
        z = m_LastSimpleVelocity.z;
    }
    Move(Vector3f(deltaTime * x, deltaTime * m_VerticalSpeed, deltaTime * z));
    return IsGrounded();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    SetDirty();
    ResizeKitController();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    SetDirty();
    ResizeKitController();
}

void CharacterController::SetSlopeLimit(float limit)
{
    m_SlopeLimit = limit;
    SetDirty();
    // The slope limit reaches the kit through the description in Create, so a live controller is
    // made anew. Without one, the value waits for the next Create.
    if (m_Controller != nullptr)
        Create();
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    SetDirty();
    if (m_Controller != nullptr)
        m_Controller->SetStepOffset(offset);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // Create reads m_Center for the start position, so the new centre must be stored first.
    if (m_Controller != nullptr)
        Create();
    SetDirty();
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Not marked dirty, because Transfer does not store this flag.
    m_DetectCollision = detect;
    if (m_Controller != nullptr)
        m_Controller->SetCollision(detect);
}

void CharacterController::UpdateControllers()
{
    MessageHandler& handler = Halvo::GameObject::GetMessageHandler();
    const int message = kTransformChanged.messageID;
    const int classID = ClassID(CharacterController);
    // Writing a position back must not teleport the controller that wrote it, nor any other.
    const bool wasEnabled = handler.HasMessageCallback(classID, message);
    // The callback is switched off for the whole class, and switched on again at the end only if
    // it was on before.
    if (wasEnabled)
        handler.SetMessageEnabled(classID, message, false);
    GetControllerManager().UpdateControllers();
    List<CharacterController>& controllers = GetControllers();
    for (List<CharacterController>::iterator it = controllers.begin(); it != controllers.end();)
    {
        // The iterator steps on before the body runs, so the walk survives if setting the position
        // leads to this node being unlinked.
        CharacterController& controller = *(it++)->GetData();
        if (controller.m_Controller == nullptr)
            continue;
        // Unlike the write in Move, this one does notify, so other components can hear of the new
        // position.
        if (Transform* transform = controller.QueryComponent<Transform>())
            transform->SetPosition(controller.m_Controller->GetFilteredPosition() - controller.ScaledCenter());
    }
    if (wasEnabled)
        handler.SetMessageEnabled(classID, message, true);
}
