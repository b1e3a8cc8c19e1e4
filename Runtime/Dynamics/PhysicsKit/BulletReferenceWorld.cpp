#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"

#include "Runtime/Dynamics/PhysicsKit/BulletJoints.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

struct BulletReferenceWorld::Impl
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape* groundShape = nullptr;
    btBoxShape* boxShape = nullptr;
    std::vector<btRigidBody*> bodies;
    std::vector<btBoxShape*> triggerShapes;
    std::vector<btCollisionObject*> triggers;
    bool keepAwake = true;
    std::vector<btBoxShape*> bodyShapes;
    std::vector<btTypedConstraint*> constraints;
    std::vector<btGeneric6DofSpring2Constraint*> sliders;
    struct Spring
    {
        btRigidBody* body;
        btVector3 hook;
        float spring, damper;
    };
    std::vector<Spring> springs;

    btRigidBody& Body(int index) { return index < 0 ? btTypedConstraint::getFixedBody() : *bodies[size_t(index) + 1]; }
    void Add(btTypedConstraint* constraint)
    {
        world.addConstraint(constraint, true);
        constraints.push_back(constraint);
    }
};

BulletReferenceWorld::BulletReferenceWorld(const Settings& settings, const Vector3f& groundCentre, const Vector3f& groundHalfExtents,
    const std::vector<Vector3f>& boxPositions, const Vector3f& boxHalfExtents)
    : m_Impl(new Impl())
{
    Impl& impl = *m_Impl;
    impl.keepAwake = settings.keepAwake;
    impl.world.setGravity(btVector3(settings.gravity.x, settings.gravity.y, settings.gravity.z));
    btContactSolverInfo& info = impl.world.getSolverInfo();
    info.m_numIterations = settings.solverIterations;
    if (settings.twoFrictionDirections)
        info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    info.m_linearSlop = settings.linearSlop;
    info.m_restitutionVelocityThreshold = settings.restitutionThreshold;
    // Each side gets the square root, so that the library's product is the friction asked for.
    const float friction = std::sqrt(settings.friction);

    impl.groundShape = new btBoxShape(btVector3(groundHalfExtents.x, groundHalfExtents.y, groundHalfExtents.z));
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0.0f, nullptr, impl.groundShape);
    groundInfo.m_friction = friction;
    btRigidBody* ground = new btRigidBody(groundInfo);
    ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(groundCentre.x, groundCentre.y, groundCentre.z)));
    impl.world.addRigidBody(ground);
    impl.bodies.push_back(ground);

    impl.boxShape = new btBoxShape(btVector3(boxHalfExtents.x, boxHalfExtents.y, boxHalfExtents.z));
    btVector3 inertia;
    impl.boxShape->calculateLocalInertia(1.0f, inertia);
    for (const Vector3f& position : boxPositions)
    {
        btRigidBody::btRigidBodyConstructionInfo boxInfo(1.0f, nullptr, impl.boxShape, inertia);
        boxInfo.m_friction = friction;
        btRigidBody* body = new btRigidBody(boxInfo);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z)));
        if (settings.keepAwake)
            body->setSleepingThresholds(0.0f, 0.0f);
        impl.world.addRigidBody(body);
        impl.bodies.push_back(body);
    }
}

void BulletReferenceWorld::AddTrigger(const Vector3f& centre, const Vector3f& halfExtents)
{
    btBoxShape* shape = new btBoxShape(btVector3(halfExtents.x, halfExtents.y, halfExtents.z));
    btCollisionObject* trigger = new btCollisionObject();
    trigger->setCollisionShape(shape);
    trigger->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    trigger->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(centre.x, centre.y, centre.z)));
    m_Impl->world.addCollisionObject(trigger);
    m_Impl->triggerShapes.push_back(shape);
    m_Impl->triggers.push_back(trigger);
}

int BulletReferenceWorld::AddBody(const Vector3f& position, const Vector3f& halfExtents, float mass)
{
    Impl& impl = *m_Impl;
    btBoxShape* shape = new btBoxShape(btVector3(halfExtents.x, halfExtents.y, halfExtents.z));
    impl.bodyShapes.push_back(shape);
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    btRigidBody* body = new btRigidBody(info);
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z)));
    if (impl.keepAwake)
        body->setSleepingThresholds(0.0f, 0.0f);
    impl.world.addRigidBody(body);
    impl.bodies.push_back(body);
    return int(impl.bodies.size()) - 2;
}

namespace
{
// The frame at the world point with x along the world axis, in the body's frame.
btTransform ReferenceFrame(const btRigidBody& body, const btVector3& anchor, const btVector3& axis)
{
    btVector3 y, z;
    btPlaneSpace1(axis.normalized(), y, z);
    const btVector3 x = axis.normalized();
    const btTransform world(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), anchor);
    return body.getWorldTransform().inverse() * world;
}
}

void BulletReferenceWorld::AddHinge(int body, int other, const Vector3f& anchor, const Vector3f& axis, float low, float high, float speed, float force)
{
    Impl& impl = *m_Impl;
    btRigidBody& a = impl.Body(other);
    btRigidBody& b = impl.Body(body);
    const btVector3 at(anchor.x, anchor.y, anchor.z), along(axis.x, axis.y, axis.z);
    btGeneric6DofSpring2Constraint* hinge = new btGeneric6DofSpring2Constraint(a, b, ReferenceFrame(a, at, along), ReferenceFrame(b, at, along));
    for (int i = 0; i < 6; ++i)
        hinge->setLimit(i, 0.0f, 0.0f);
    hinge->setLimit(3, -high, -low);
    hinge->enableMotor(3, true);
    hinge->setTargetVelocity(3, -speed);
    hinge->setMaxMotorForce(3, force);
    impl.Add(hinge);
}

void BulletReferenceWorld::AddSpring(int body, const Vector3f& hook, float minDistance, float maxDistance, float spring, float damper)
{
    Impl& impl = *m_Impl;
    btRigidBody& b = impl.Body(body);
    const btVector3 at(hook.x, hook.y, hook.z);
    impl.Add(NewBulletDistanceBand(b, btTypedConstraint::getFixedBody(), btTransform::getIdentity(), btTransform(btQuaternion::getIdentity(), at),
        minDistance, maxDistance));
    impl.springs.push_back({&b, at, spring, damper});
}

void BulletReferenceWorld::AddSlider(int body, float target, float spring, float damper)
{
    Impl& impl = *m_Impl;
    btRigidBody& b = impl.Body(body);
    const btVector3 at = b.getCenterOfMassPosition();
    btRigidBody& world = btTypedConstraint::getFixedBody();
    btGeneric6DofSpring2Constraint* slider = new btGeneric6DofSpring2Constraint(world, b, ReferenceFrame(world, at, btVector3(1, 0, 0)),
        ReferenceFrame(b, at, btVector3(1, 0, 0)));
    for (int i = 1; i < 6; ++i)
        slider->setLimit(i, 0.0f, 0.0f);
    slider->setLimit(0, 1.0f, -1.0f);
    slider->enableSpring(0, true);
    slider->setStiffness(0, spring);
    slider->setDamping(0, damper);
    slider->setEquilibriumPoint(0, target);
    impl.Add(slider);
    impl.sliders.push_back(slider);
}

void BulletReferenceWorld::SetSliderTarget(int slider, float target)
{
    m_Impl->sliders[size_t(slider)]->setEquilibriumPoint(0, target);
    m_Impl->sliders[size_t(slider)]->getRigidBodyB().activate();
}

BulletReferenceWorld::~BulletReferenceWorld()
{
    for (btTypedConstraint* constraint : m_Impl->constraints)
    {
        m_Impl->world.removeConstraint(constraint);
        delete constraint;
    }
    for (size_t i = 0; i < m_Impl->triggers.size(); ++i)
    {
        m_Impl->world.removeCollisionObject(m_Impl->triggers[i]);
        delete m_Impl->triggers[i];
        delete m_Impl->triggerShapes[i];
    }
    for (btRigidBody* body : m_Impl->bodies)
    {
        m_Impl->world.removeRigidBody(body);
        delete body;
    }
    for (btBoxShape* shape : m_Impl->bodyShapes)
        delete shape;
    delete m_Impl->boxShape;
    delete m_Impl->groundShape;
}

void BulletReferenceWorld::Step(float dt)
{
    // The springs pull along the line to their hooks, as forces of this step.
    for (const Impl::Spring& spring : m_Impl->springs)
    {
        const btVector3 separation = spring.body->getCenterOfMassPosition() - spring.hook;
        const btScalar length = separation.length();
        if (length <= 1e-5f)
            continue;
        const btVector3 direction = separation / length;
        const btScalar speed = spring.body->getLinearVelocity().dot(direction);
        spring.body->applyCentralForce(direction * -(spring.spring * length + spring.damper * speed));
    }
    m_Impl->world.stepSimulation(dt, 0, dt);
}

Vector3f BulletReferenceWorld::GetPosition(int box) const
{
    const btVector3& p = m_Impl->bodies[size_t(box) + 1]->getWorldTransform().getOrigin();
    return Vector3f(p.x(), p.y(), p.z());
}

int BulletReferenceWorld::GetBoxCount() const { return int(m_Impl->bodies.size()) - 1; }

bool BulletReferenceWorld::RayTest(const Vector3f& from, const Vector3f& to) const
{
    const btVector3 start(from.x, from.y, from.z);
    const btVector3 end(to.x, to.y, to.z);
    btCollisionWorld::ClosestRayResultCallback result(start, end);
    m_Impl->world.rayTest(start, end, result);
    return result.hasHit();
}
