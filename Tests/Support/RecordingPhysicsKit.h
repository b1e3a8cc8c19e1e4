#pragma once
// A physics kit back end that simulates nothing: it keeps what it is given and records every
// call that reaches it, so that tests can check the descriptors and calls the engine makes.
// Poses, velocities and sleep are plain values a test may set; contact pairs a test queues are
// reported by the next FetchResults.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

#include <string>
#include <vector>

namespace RecordingKit
{
// Every call that reached the back end, in order: "createScene", "createActor", "simulate 0.02",
// "wakeUp 0.39999998", "force 1 (0, 2, 0) (0, 0, 0)" (mode, world force, world torque), a live
// joint's settings as they change ("revoluteLimits -0.52359879 0 0 0.52359879 0 0" (each stop's
// angle, restitution and hardness), "revoluteMotor 1.5707964 10 freeSpin", "revoluteSpring 2 0.5
// 0.7853982", "revoluteFlags 7", "driveTargets (position) (orientation) (linear velocity)
// (angular velocity)"), a live wheel's settings as they change ("wheelRadius 0.8", "wheelTravel 0.4",
// "wheelSuspension 1 0 0" (spring, damper, target), "wheelLongitudal 1 20000 2 10000 1" and
// "wheelLateral ..." (the curve's five values), "wheelInverseMass 1", "wheelMotorTorque 10",
// "wheelBrakeTorque 0", "wheelSteer 0.52359879" (radians)), ...
std::vector<std::string>& Calls();
// The calls that start with the prefix.
std::vector<std::string> CallsStartingWith(const std::string& prefix);

// The back-end factory, for TestSeams::SetKitBackEnd.
KitSDK* Create(KitErrorStream& errors);
// A back end that cannot start.
KitSDK* CreateFailing(KitErrorStream& errors);

// A pair for the scene to report at its next FetchResults.
void QueueContact(KitScene& scene, const KitContactPair& pair, uint32_t events);
// A trigger event for the trigger's scene to report at its next FetchResults.
void QueueTrigger(KitShape& trigger, KitShape& other, uint32_t status);
// A break of the joint for its scene to report, and release if told to, at its next FetchResults.
void QueueJointBreak(KitJoint& joint, float breakForce);
// Changes the pose of a body the way a step would.
void SetSimulatedPose(KitActor& actor, const KitPose& pose);
void SetSimulatedVelocity(KitActor& actor, const Vector3f& linear, const Vector3f& angular);
void SetSleeping(KitActor& actor, bool sleeping);
// What a step would leave a wheel with: its spin, and the shape it stands on (null for none) with
// the touch's data.
void SetWheelState(KitShape& wheel, float axleSpeed, KitShape* touched, const KitWheelContactData& contact);
// What a revolute joint answers for its angle and speed while it simulates.
void SetJointMotion(KitJoint& joint, float angle, float velocity);
}

// While it lives, the physics kit runs on the given back end: the kit is shut down and started
// again on it, and again on the previous back end afterwards. The kit's start-up and shut-down are
// the physics manager's class callbacks.
class ScopedPhysicsBackEnd
{
public:
    explicit ScopedPhysicsBackEnd(KitBackEndFactory* factory);
    ~ScopedPhysicsBackEnd();
    ScopedPhysicsBackEnd(const ScopedPhysicsBackEnd&) = delete;
    ScopedPhysicsBackEnd& operator=(const ScopedPhysicsBackEnd&) = delete;

private:
    KitBackEndFactory* m_Previous;
};
