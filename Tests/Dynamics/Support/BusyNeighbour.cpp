/*
 * Builds a walled-off-from-nothing yard of boxes, a hinged door and a wheeled car around one
 * point, then feeds them forces and motor speeds one step at a time. The constructor makes the
 * ground, boxes, door and car as separate roots and lists their instance identifiers, and the
 * destructor works from that list. The pointers to the pushed bodies and the door are kept for
 * Drive, which sets inputs but steps nothing itself, so its effect shows when the caller next
 * steps the world.
 */
#include "Tests/Dynamics/Support/BusyNeighbour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"

namespace
{
const int kTurnSteps = 50;

Rigidbody* NewBox(const char* name, const Vector3f& position, const Vector3f& size, std::vector<int>& roots)
{
    Transform* transform = NewPlacedTransform(name, position, nullptr);
    roots.push_back(transform->GetGameObject().GetInstanceID());
    Rigidbody* body = ScopedPhysics::AddBody(*transform);
    AddComponentTo<BoxCollider>(*transform)->SetSize(size);
    return body;
}
}

BusyNeighbour::BusyNeighbour(const Vector3f& at)
{
    Transform* yard = NewPlacedTransform("Yard", at + Vector3f(0, -0.5f, 0), nullptr);
    m_Roots.push_back(yard->GetGameObject().GetInstanceID());
    AddComponentTo<BoxCollider>(*yard)->SetSize(Vector3f(60, 1, 60));
    // The centres run from x -9 to 9 in steps of two, leaving a gap of one between unit cubes, and
    // half a unit up sets them on the ground's top.
    for (int i = 0; i < 10; ++i)
        m_Pushed.push_back(NewBox("Pushed", at + Vector3f(-9.0f + 2.0f * float(i), 0.5f, 10), Vector3f(1, 1, 1), m_Roots));
    // One asks for more solver sweeps and sleeps at other speeds than the rest of the world:
    // settings of its own, which must leave every other scene as it is.
    m_Pushed[0]->SetSolverIterationCount(20);
    m_Pushed[0]->SetSleepVelocity(0.5f);
    m_Pushed[0]->SetSleepAngularVelocity(0.6f);

    // The door's hinge is set up before it joins, so that its first kit joint is its only one.
    Rigidbody* door = NewBox("Door", at + Vector3f(0.5f, 1.05f, -10), Vector3f(1, 2, 0.1f), m_Roots);
    door->SetMass(10.0f);
    Halvo::GameObject& doorObject = door->GetGameObject();
    m_Door = static_cast<Halvo::HingeJoint*>(Object::Produce(Halvo::HingeJoint::GetClassIDStatic()));
    m_Door->Reset();
    JointLimits limits;
    limits.min = -80.0f;
    limits.max = 80.0f;
    m_Door->SetLimits(limits);
    m_Door->SetUseLimits(true);
    m_Door->SetUseMotor(true);
    // The door is one wide and centred 0.5 to the side, so an anchor at -0.5 puts the hinge on its
    // edge, right at the point's x. Centred at 1.05 and two high, it clears the ground by 0.05.
    m_Door->SetAnchor(Vector3f(-0.5f, 0, 0));
    m_Door->SetAxis(Vector3f(0, 1, 0));
    doorObject.Deactivate(Halvo::kNormalDeactivate);
    doorObject.AddComponent(m_Door);
    doorObject.Activate();

    // Its front wheels steered, every wheel driven.
    Rigidbody* car = NewBox("Car", at + Vector3f(0, 0.9f, 0), Vector3f(2, 0.5f, 4), m_Roots);
    car->SetMass(10.0f);
    Transform& body = *car->GetGameObject().QueryComponent<Transform>();
    const Vector3f places[4] = {{-0.9f, -0.25f, 1.5f}, {0.9f, -0.25f, 1.5f}, {-0.9f, -0.25f, -1.5f}, {0.9f, -0.25f, -1.5f}};
    for (int i = 0; i < 4; ++i)
    {
        WheelCollider* wheel = AddComponentTo<WheelCollider>(*NewPlacedTransform("Wheel", body.GetPosition() + places[i], &body));
        wheel->SetRadius(0.3f);
        wheel->SetSuspensionDistance(0.3f);
        JointSpring spring;
        spring.spring = 200.0f;
        spring.damper = 20.0f;
        wheel->SetSuspensionSpring(spring);
        wheel->SetMotorTorque(3.0f);
        if (i < 2)
            wheel->SetSteerAngle(20.0f);
    }
}

BusyNeighbour::~BusyNeighbour()
{
    // The wheels have no entry here, being children of the car's transform.
    for (int id : m_Roots)
        DestroyObject(Object::IDToPointer(id));
}

void BusyNeighbour::Drive(int step)
{
    // Whole-number division makes the turns: steps 0 to 49 give 0 and push forwards, 50 to 99 give
    // 1 and push back, and 100 starts forwards again.
    const float way = (step / kTurnSteps) % 2 == 0 ? 1.0f : -1.0f;
    for (Rigidbody* box : m_Pushed)
        box->AddForce(Vector3f(20.0f * way, 0, 0));
    JointMotor motor;
    motor.targetVelocity = 90.0f * way;
    motor.force = 100.0f;
    m_Door->SetMotor(motor);
}
