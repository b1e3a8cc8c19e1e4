#include "Runtime/Dynamics/PhysicsKit/BulletReferenceWorld.h"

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
};

BulletReferenceWorld::BulletReferenceWorld(const Settings& settings, const Vector3f& groundCentre, const Vector3f& groundHalfExtents,
    const std::vector<Vector3f>& boxPositions, const Vector3f& boxHalfExtents)
    : m_Impl(new Impl())
{
    Impl& impl = *m_Impl;
    impl.world.setGravity(btVector3(settings.gravity.x, settings.gravity.y, settings.gravity.z));
    btContactSolverInfo& info = impl.world.getSolverInfo();
    info.m_numIterations = settings.solverIterations;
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

BulletReferenceWorld::~BulletReferenceWorld()
{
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
    delete m_Impl->boxShape;
    delete m_Impl->groundShape;
}

void BulletReferenceWorld::Step(float dt) { m_Impl->world.stepSimulation(dt, 0, dt); }

Vector3f BulletReferenceWorld::GetPosition(int box) const
{
    const btVector3& p = m_Impl->bodies[size_t(box) + 1]->getWorldTransform().getOrigin();
    return Vector3f(p.x(), p.y(), p.z());
}

int BulletReferenceWorld::GetBoxCount() const { return int(m_Impl->bodies.size()) - 1; }
