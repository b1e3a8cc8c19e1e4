#include "Runtime/Dynamics/PhysicsKit/KitController.h"

#include <algorithm>
#include <cmath>

namespace
{
// The gap a sweep stops short of what it meets, so that the next sweep starts clear of it.
const float kContactOffset = 0.001f;
const int kMaxSlides = 6;
const int kMaxRecoveries = 4;
// Overlaps shallower than this are the contact offset's rounding, not something to get out of.
const float kRecoverDepth = 0.0002f;
// Heights and distances this close count as equal.
const float kTolerance = 0.001f;
// The probe for the ground past the edge a step landed on: a tiny sphere dropped this far past the
// edge from this high above it.
const float kProbeReach = 0.02f;
const float kProbeHeight = 0.05f;
const float kProbeRadius = 0.005f;
// Normals of a surface and of what lies just past it this close (within about 5 degrees) are one
// surface's.
const float kSameSurfaceCosine = 0.996f;

bool RefuseController(std::string* why, const char* reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}

bool ControllerPositive(float value) { return IsFinite(value) && value > 0.0f && IsWithinReach(value); }
bool ControllerNonNegative(float value) { return IsFinite(value) && value >= 0.0f && IsWithinReach(value); }

float HorizontalLength(const Vector3f& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
}

// What a move meets: solid shapes of the active groups that the controller's own shape may collide
// with, on other actors that take part in collisions. The controller's own switch for collisions
// only keeps others from meeting it.
class KitControllerMoveFilter : public KitShapeFilter
{
public:
    KitControllerMoveFilter(const KitActor& actor, uint32_t groups) : m_Actor(&actor), m_Own(actor.GetShapes().empty() ? nullptr : actor.GetShapes()[0]), m_Groups(groups) {}

    bool Accepts(const KitShape& shape) const override
    {
        const KitActor& other = shape.GetActor();
        if (&other == m_Actor || shape.IsTrigger() || (m_Groups & (1u << shape.GetGroup())) == 0)
            return false;
        if (other.ReadActorFlag(kKitActorDisableCollision))
            return false;
        if (m_Own == nullptr)
            return true;
        const KitScene& scene = other.GetScene();
        return scene.GetGroupCollisionFlag(m_Own->GetGroup(), shape.GetGroup()) && (scene.GetShapePairFlags(*m_Own, shape) & kKitIgnorePair) == 0;
    }

private:
    const KitActor* m_Actor;
    const KitShape* m_Own;
    uint32_t m_Groups;
};

namespace
{
// Whether the shape is still in the scene: a hit report may have released it.
bool IsLiveShape(const KitScene& scene, const KitShape* shape)
{
    for (const KitActor* actor : scene.GetActors())
    {
        const std::vector<KitShape*>& shapes = actor->GetShapes();
        if (std::find(shapes.begin(), shapes.end(), shape) != shapes.end())
            return true;
    }
    return false;
}
}

bool KitCapsuleControllerDesc::IsValid(std::string* why) const
{
    if (!IsFinite(position) || !IsWithinReach(position))
        return RefuseController(why, "the controller's position is not finite or lies beyond the kit's reach");
    if (!ControllerPositive(radius) || !ControllerPositive(height))
        return RefuseController(why, "a capsule controller's radius and height must be finite, above 0 and within the kit's reach");
    if (!IsFinite(slopeLimit) || slopeLimit < -1.0f || slopeLimit > 1.0f)
        return RefuseController(why, "the slope limit is the cosine of an angle");
    if (!ControllerNonNegative(skinWidth) || !ControllerNonNegative(stepOffset))
        return RefuseController(why, "the skin width and step offset must be finite, not negative and within the kit's reach");
    return true;
}

// Everything one move works on.
struct KitController::MoveState
{
    MoveState(const KitActor& actor, uint32_t groups) : filter(actor, groups) {}

    KitControllerMoveFilter filter;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    float halfHeight = 0.0f;
    float minDistance = 0.0f;
    float elapsed = 0.0f;
    // Shapes and controllers already reported during this move.
    std::vector<const void*> reported;
};

KitController::KitController(KitControllerManager& manager, KitScene& scene, const KitCapsuleControllerDesc& desc, KitActor& actor)
    : m_Manager(&manager)
    , m_Scene(&scene)
    , m_Desc(desc)
    , m_Actor(&actor)
    , m_Position(desc.position)
    , m_FilteredPosition(desc.position)
    , m_Collision(true)
    , m_SceneChanged(true)
    , m_Moving(false)
    , m_LastFlags(0)
    , m_GroundPoint(desc.position)
{
}

bool KitController::Sweep(MoveState& state, const Vector3f& motion, KitSweepHit& hit)
{
    return m_Scene->SweepCapsule(state.position, state.radius, state.halfHeight, motion, state.filter, hit);
}

void KitController::Touched(MoveState& state, const KitSweepHit& hit, const Vector3f& motion)
{
    if (std::find(state.reported.begin(), state.reported.end(), hit.shape) != state.reported.end())
        return;
    if (KitController* other = m_Manager->ControllerOfActor(&hit.shape->GetActor()))
    {
        if (std::find(state.reported.begin(), state.reported.end(), other) != state.reported.end())
            return;
        state.reported.push_back(other);
        if (m_Desc.callback != nullptr)
        {
            KitControllersHit report;
            report.controller = this;
            report.other = other;
            m_Desc.callback->onControllerHit(report);
        }
        return;
    }
    state.reported.push_back(hit.shape);
    if (m_Desc.callback == nullptr)
        return;
    const float length = Magnitude(motion);
    KitControllerShapeHit report;
    report.controller = this;
    report.shape = hit.shape;
    report.worldPos = hit.point;
    report.worldNormal = hit.normal;
    report.dir = length > 0.0f ? motion / length : motion;
    report.length = length;
    report.faceID = hit.faceID;
    KitShape* shape = hit.shape;
    const int action = m_Desc.callback->onShapeHit(report);
    // The report may have released the shape, or its whole actor.
    if (action != kKitActionPush || !(state.elapsed > 0.0f) || !IsLiveShape(*m_Scene, shape))
        return;
    KitActor& actor = shape->GetActor();
    if (actor.IsDynamic() && !actor.IsKinematic())
        actor.AddForce(report.dir * (actor.GetMass() * length / state.elapsed), kKitImpulse);
}

bool KitController::VerticalPass(MoveState& state, float distance, float& travelled, KitSweepHit& hit)
{
    travelled = 0.0f;
    const float length = std::fabs(distance);
    if (length == 0.0f || length <= state.minDistance)
        return false;
    const Vector3f motion(0.0f, distance, 0.0f);
    if (!Sweep(state, motion, hit))
    {
        state.position += motion;
        travelled = length;
        return false;
    }
    const float facing = std::max(std::fabs(hit.normal.y), 0.05f);
    travelled = std::max(0.0f, hit.fraction * length - std::min(hit.fraction * length, kContactOffset / facing));
    state.position.y += distance > 0.0f ? travelled : -travelled;
    Touched(state, hit, motion);
    return true;
}

bool KitController::SidePass(MoveState& state, const Vector3f& motion)
{
    bool blocked = false;
    Vector3f remaining = motion;
    Vector3f previous(0.0f, 0.0f, 0.0f);
    bool havePrevious = false;
    for (int slide = 0; slide < kMaxSlides; ++slide)
    {
        const float length = Magnitude(remaining);
        if (length <= std::max(state.minDistance, 1e-6f))
            break;
        KitSweepHit hit;
        if (!Sweep(state, remaining, hit))
        {
            state.position += remaining;
            break;
        }
        const Vector3f direction = remaining / length;
        const float facing = std::max(-Dot(direction, hit.normal), 0.05f);
        const float travelled = std::max(0.0f, hit.fraction * length - std::min(hit.fraction * length, kContactOffset / facing));
        state.position += direction * travelled;
        Touched(state, hit, remaining);
        remaining -= direction * travelled;

        // A surface too steep to walk on, or one facing down, is a wall: the motion slides along it
        // but never climbs it. So is an edge above the feet, which the capsule's round end meets
        // with a normal leaning as a slope's would: a step is climbed by the step offset alone.
        Vector3f normal = hit.normal;
        const bool walkable = normal.y >= m_Desc.slopeLimit && normal.y >= 0.0f && !IsEdgeAboveFeet(state, hit, direction);
        if (!walkable)
        {
            blocked = true;
            const Vector3f flat(normal.x, 0.0f, normal.z);
            if (SqrMagnitude(flat) > 1e-8f)
                normal = Normalize(flat);
        }
        const float into = Dot(remaining, normal);
        if (into < 0.0f)
            remaining -= normal * into;
        // Between two planes the motion follows their crease.
        if (havePrevious && Dot(remaining, previous) < 0.0f)
        {
            const Vector3f crease = Cross(previous, normal);
            const float creaseLength = Magnitude(crease);
            remaining = creaseLength > 1e-4f ? crease * (Dot(remaining, crease) / (creaseLength * creaseLength)) : Vector3f(0.0f, 0.0f, 0.0f);
        }
        previous = normal;
        havePrevious = true;
    }
    return blocked;
}

void KitController::Recover(MoveState& state)
{
    std::vector<KitOverlapContact> contacts;
    for (int attempt = 0; attempt < kMaxRecoveries; ++attempt)
    {
        m_Scene->CapsuleContacts(state.position, state.radius, state.halfHeight, state.filter, contacts);
        const KitOverlapContact* deepest = nullptr;
        for (const KitOverlapContact& contact : contacts)
        {
            if (contact.depth > kRecoverDepth && (deepest == nullptr || contact.depth > deepest->depth))
                deepest = &contact;
        }
        if (deepest == nullptr)
            return;
        state.position += deepest->normal * (deepest->depth + kContactOffset);
    }
}

bool KitController::IsEdgeAboveFeet(MoveState& state, const KitSweepHit& hit, const Vector3f& direction)
{
    const float feet = state.position.y - state.halfHeight - state.radius;
    if (hit.point.y <= feet + kTolerance)
        return false;
    // The surface just past the point the capsule met, along the way it goes: a slope goes on as
    // the surface it met, the top of a step lies flatter.
    Vector3f outward(direction.x, 0.0f, direction.z);
    const float length = Magnitude(outward);
    if (length < 1e-4f)
        return false;
    outward *= kProbeReach / length;
    KitSweepHit beyond;
    const Vector3f origin = hit.point + outward + Vector3f(0.0f, kProbeHeight, 0.0f);
    if (!m_Scene->SweepCapsule(origin, kProbeRadius, 0.0f, Vector3f(0.0f, -2.0f * kProbeHeight, 0.0f), state.filter, beyond))
        return true;
    return Dot(beyond.normal, hit.normal) < kSameSurfaceCosine;
}

bool KitController::Walkable(const Vector3f& normal) const { return normal.y >= m_Desc.slopeLimit && normal.y > 0.0f; }

bool KitController::GroundBeyond(MoveState& state, const KitSweepHit& landing)
{
    // A capsule's round end lands on the edge of a step with a slanted normal, however flat the
    // step's top: what counts is the surface just past the edge, away from the capsule's axis.
    Vector3f outward(landing.point.x - state.position.x, 0.0f, landing.point.z - state.position.z);
    const float length = Magnitude(outward);
    if (length < 1e-4f)
        return false;
    outward *= kProbeReach / length;
    const Vector3f origin = landing.point + outward + Vector3f(0.0f, kProbeHeight, 0.0f);
    KitSweepHit ground;
    if (!m_Scene->SweepCapsule(origin, kProbeRadius, 0.0f, Vector3f(0.0f, -2.0f * kProbeHeight, 0.0f), state.filter, ground))
        return false;
    return std::fabs(ground.point.y - landing.point.y) <= kProbeReach && Walkable(ground.normal);
}

void KitController::RunPasses(MoveState& state, const Vector3f& displacement)
{
    const bool wasGrounded = (m_LastFlags & kKitCollisionDown) != 0;
    uint32_t flags = 0;
    float travelled;
    KitSweepHit hit;

    // Up.
    if (displacement.y > 0.0f && VerticalPass(state, displacement.y, travelled, hit))
        flags |= kKitCollisionUp;

    // Sideways. A side blocked by something too steep is a step when the controller, lifted by the
    // step offset, gets further and lands on ground it can walk on no higher than the offset above
    // the ground it stood on.
    const Vector3f side(displacement.x, 0.0f, displacement.z);
    if (HorizontalLength(side) > state.minDistance && SqrMagnitude(side) > 0.0f)
    {
        const Vector3f before = state.position;
        const bool blocked = SidePass(state, side);
        bool stepped = false;
        if (blocked && wasGrounded && m_Desc.stepOffset > 0.0f)
        {
            MoveState step = state;
            step.position = before;
            float lifted = 0.0f;
            VerticalPass(step, m_Desc.stepOffset, lifted, hit);
            const bool stepBlocked = SidePass(step, side);
            KitSweepHit landing;
            const bool landed = lifted > 0.0f && VerticalPass(step, -lifted, travelled, landing);
            // Further along the way by a tenth of the motion at least, however short the motion.
            const float along = HorizontalLength(side);
            const float gained = Dot(step.position - state.position, side) / along;
            if (landed && landing.point.y - m_GroundPoint.y <= m_Desc.stepOffset + kTolerance && gained > std::min(kTolerance, 0.1f * along)
                && (Walkable(landing.normal) || GroundBeyond(step, landing)))
            {
                state.position = step.position;
                stepped = true;
                if (stepBlocked)
                    flags |= kKitCollisionSides;
                m_GroundPoint = landing.point;
            }
            state.reported = step.reported;
        }
        if (blocked && !stepped)
            flags |= kKitCollisionSides;
    }

    // Down. A grounded controller that does not move up follows the ground down by up to a step,
    // so that it walks down stairs and slopes instead of leaving them.
    const float down = displacement.y < 0.0f ? -displacement.y : 0.0f;
    const float reach = down + (wasGrounded && displacement.y <= 0.0f && SqrMagnitude(side) > 0.0f ? m_Desc.stepOffset : 0.0f);
    if (reach > 0.0f && reach > state.minDistance)
    {
        const Vector3f motion(0.0f, -reach, 0.0f);
        KitSweepHit found;
        if (!Sweep(state, motion, found))
            state.position.y -= down;
        else
        {
            const float facing = std::max(std::fabs(found.normal.y), 0.05f);
            const float distance = std::max(0.0f, found.fraction * reach - std::min(found.fraction * reach, kContactOffset / facing));
            if (found.fraction * reach <= down + kTolerance || Walkable(found.normal))
            {
                state.position.y -= distance;
                flags |= kKitCollisionDown;
                // The edge of a step the capsule leans on is no ground to measure the next step from.
                if (!IsEdgeAboveFeet(state, found, found.point - state.position))
                    m_GroundPoint = found.point;
                Touched(state, found, motion);
            }
            else
                state.position.y -= down;
        }
    }
    m_LastFlags = flags;
}

uint32_t KitController::Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags, float sharpness, float elapsedTime)
{
    collisionFlags = 0;
    if (m_Moving)
    {
        KitReportInvalid(m_Scene->Errors(), "KitController::Move", "the controller is moving already");
        return 0;
    }
    if (!IsFinite(displacement) || !IsWithinReach(displacement) || !IsFinite(minDistance) || !IsFinite(sharpness))
    {
        KitReportInvalid(m_Scene->Errors(), "KitController::Move", "the displacement is not finite or goes beyond the kit's reach");
        return 0;
    }
    m_Moving = true;
    MoveState state(*m_Actor, activeGroups);
    state.position = m_Position;
    state.radius = m_Desc.radius + m_Desc.skinWidth;
    state.halfHeight = m_Desc.height * 0.5f;
    state.minDistance = std::max(minDistance, 0.0f);
    state.elapsed = elapsedTime;
    if (m_SceneChanged)
        Recover(state);
    m_SceneChanged = false;
    RunPasses(state, displacement);
    m_Position = state.position;
    const float s = std::min(std::max(sharpness, 0.0f), 1.0f);
    m_FilteredPosition = m_FilteredPosition + (m_Position - m_FilteredPosition) * s;
    m_Moving = false;
    collisionFlags = m_LastFlags;
    return m_LastFlags;
}

bool KitController::SetPosition(const Vector3f& position)
{
    if (!IsFinite(position) || !IsWithinReach(position))
    {
        KitReportInvalid(m_Scene->Errors(), "KitController::SetPosition", "the position is not finite or lies beyond the kit's reach");
        return false;
    }
    m_Position = m_FilteredPosition = position;
    m_SceneChanged = true;
    m_Actor->SetGlobalPosition(position);
    return true;
}

void KitController::SetRadius(float radius)
{
    if (!ControllerPositive(radius))
    {
        KitReportInvalid(m_Scene->Errors(), "KitController::SetRadius", "the radius must be finite, above 0 and within the kit's reach");
        return;
    }
    m_Desc.radius = radius;
    if (!m_Actor->GetShapes().empty())
        m_Actor->GetShapes()[0]->SetRadius(radius);
}

void KitController::SetHeight(float height)
{
    if (!ControllerPositive(height))
    {
        KitReportInvalid(m_Scene->Errors(), "KitController::SetHeight", "the height must be finite, above 0 and within the kit's reach");
        return;
    }
    m_Desc.height = height;
    if (!m_Actor->GetShapes().empty())
        m_Actor->GetShapes()[0]->SetHeight(height);
}

void KitController::SetStepOffset(float offset)
{
    if (!ControllerNonNegative(offset))
    {
        KitReportInvalid(m_Scene->Errors(), "KitController::SetStepOffset", "the step offset must be finite, not negative and within the kit's reach");
        return;
    }
    m_Desc.stepOffset = offset;
}

void KitController::SetCollision(bool enabled)
{
    m_Collision = enabled;
    if (enabled)
        m_Actor->ClearActorFlag(kKitActorDisableCollision);
    else
        m_Actor->RaiseActorFlag(kKitActorDisableCollision);
}

// Manager

KitControllerManager::~KitControllerManager()
{
    while (!m_Controllers.empty())
        ReleaseController(*m_Controllers.back());
}

KitController* KitControllerManager::CreateController(KitScene& scene, const KitCapsuleControllerDesc& desc)
{
    std::string why;
    if (!desc.IsValid(&why))
    {
        KitReportInvalid(scene.Errors(), "KitControllerManager::CreateController", why);
        return nullptr;
    }
    // A kinematic body of one upright capsule stands for the controller; it carries no user data,
    // so that nothing takes it for a rigid body.
    KitBodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
    body.flags = kKitBodyKinematic;
    KitActorDesc actorDesc;
    actorDesc.body = &body;
    actorDesc.globalPose = KitPose(desc.position, Quaternionf::identity());
    actorDesc.shapes.push_back(KitShapeDesc::Capsule(desc.radius, desc.height));
    KitActor* actor = scene.CreateActor(actorDesc);
    if (actor == nullptr)
        return nullptr;
    KitController* controller = new KitController(*this, scene, desc, *actor);
    m_Controllers.push_back(controller);
    return controller;
}

void KitControllerManager::ReleaseController(KitController& controller)
{
    std::vector<KitController*>::iterator it = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
    if (it == m_Controllers.end())
        return;
    if (controller.m_Moving)
    {
        KitReportInvalid(controller.m_Scene->Errors(), "KitControllerManager::ReleaseController", "the controller is moving");
        return;
    }
    m_Controllers.erase(it);
    controller.m_Scene->ReleaseActor(*controller.m_Actor);
    delete &controller;
}

void KitControllerManager::UpdateControllers()
{
    for (KitController* controller : m_Controllers)
    {
        if (controller->m_Actor->GetGlobalPosition() != controller->m_FilteredPosition)
            controller->m_Actor->MoveGlobalPosition(controller->m_FilteredPosition);
    }
}

KitController* KitControllerManager::ControllerOfActor(const KitActor* actor) const
{
    if (actor == nullptr || actor->GetUserData() != nullptr)
        return nullptr;
    for (KitController* controller : m_Controllers)
    {
        if (controller->m_Actor == actor)
            return controller;
    }
    return nullptr;
}

void KitControllerManager::ReleaseControllersOf(KitScene& scene)
{
    for (size_t i = m_Controllers.size(); i-- > 0;)
    {
        if (i < m_Controllers.size() && m_Controllers[i]->m_Scene == &scene)
            ReleaseController(*m_Controllers[i]);
    }
}
