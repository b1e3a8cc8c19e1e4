#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Graphics/Transform.h"

IMPLEMENT_OBJECT_CLASS_FULL(Rigidbody, Rigidbody, false, &Rigidbody::InitializeClass, nullptr)

Rigidbody::Rigidbody(ObjectCreationMode mode)
    : Halvo::Component(mode)
    , m_DepthNode(this)
    , m_Actor(nullptr)
    , m_Mass(1.0f)
    , m_Drag(0.0f)
    , m_AngularDrag(0.05f)
    , m_InActiveScene(false)
    , m_UseGravity(true)
    , m_IsKinematic(false)
    , m_FreezeRotation(false)
    , m_CleaningUp(false)
    , m_Interpolate(kNoInterpolation)
    , m_TransformDriven(0)
    , m_InterpolationInfo(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    Cleanup();
    m_DepthNode.RemoveFromList();
}

void Rigidbody::Create(bool active)
{
    if (m_Actor != nullptr && m_InActiveScene == active)
        return;
    KitScene* scene = active ? GetDynamicsScene() : GetInactiveDynamicsScene();
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManager();

    KitBodyDesc body;
    body.solverIterationCount = manager != nullptr ? manager->GetSolverIterationCount() : 6;
    if (m_Actor == nullptr)
    {
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        body.flags = (m_UseGravity ? 0 : kKitBodyDisableGravity) | (m_IsKinematic ? kKitBodyKinematic : 0) | (m_FreezeRotation ? kKitBodyFrozenRot : 0);
    }
    else
    {
        m_Actor->SaveBodyToDesc(body);
        Cleanup();
    }

    KitActorDesc desc;
    desc.body = &body;
    desc.userData = this;
    if (Transform* transform = QueryComponent<Transform>())
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        desc.globalPose = KitPose(position, rotation);
    }
    m_Actor = scene->CreateActor(desc);
    m_InActiveScene = active;
    if (m_Actor != nullptr && active && GetGameObjectPtr() != nullptr)
        SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    UpdateInterpolationNode();
}

void Rigidbody::Cleanup()
{
    if (m_Actor != nullptr)
    {
        m_CleaningUp = true;
        // The kit may be gone already at shut-down, and its actors with it.
        if (GetDynamicsSDK() != nullptr)
            m_Actor->GetScene().ReleaseActor(*m_Actor);
        m_Actor = nullptr;
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
        m_CleaningUp = false;
    }
    m_DepthNode.RemoveFromList();
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation interpolation)
{
    m_Interpolate = UInt8(interpolation);
    UpdateInterpolationNode();
}

void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManager();
    if (m_Interpolate == kNoInterpolation || !IsInActiveScene() || manager == nullptr)
    {
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
        return;
    }
    if (m_InterpolationInfo != nullptr)
        return;
    m_InterpolationInfo = new PhysicsManager::InterpolationInfo();
    m_InterpolationInfo->body = this;
    manager->GetInterpolatedBodies().push_back(m_InterpolationInfo->node);
}

void Rigidbody::UpdateSortedBody()
{
    m_DepthNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManager();
    Transform* transform = QueryComponent<Transform>();
    if (IsInActiveScene() && manager != nullptr && transform != nullptr)
        manager->AddBody(GetTransformDepth(*transform), m_DepthNode);
}

void Rigidbody::SupportedMessagesDidChange(int supported)
{
    if (m_Actor == nullptr)
        return;
    if (supported & Halvo::kHasCollisionStay)
        m_Actor->SetGroup(2);
    else if (supported & Halvo::kHasCollisionEnterExit)
        m_Actor->SetGroup(1);
    else
        m_Actor->SetGroup(0);
}

void Rigidbody::Activate()
{
}

void Rigidbody::InitializeClass()
{
    REGISTER_MESSAGE(Rigidbody, kTransformChanged, TransformChanged, int);
}
