#pragma once
// The Bullet back end's small helpers at the bottom of its files: the kit's vectors, turns and
// poses as the library's and back, and which kit shape, actor or trigger a library object stands
// for.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

inline btVector3 ToBullet(const Vector3f& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBullet(const Quaternionf& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBullet(const KitPose& pose) { return btTransform(ToBullet(pose.rotation), ToBullet(pose.position)); }
inline Vector3f FromBullet(const btVector3& v) { return Vector3f(v.x(), v.y(), v.z()); }
inline Quaternionf FromBullet(const btQuaternion& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
inline KitPose FromBullet(const btTransform& t) { return KitPose(FromBullet(t.getOrigin()), FromBullet(t.getRotation())); }

inline bool IsFiniteVector(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// The user index that marks the collision object of a trigger shape; actors' bodies keep the
// library's default.
const int kTriggerObjectIndex = 1;

inline KitShape* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<KitShape*>(shape->getUserPointer()) : nullptr;
}

// The kit shape a wrapper of the library's collision search stands for: a triangle of a mesh, or a
// child of a compound, is the shape of the wrapper it came from.
inline KitShape* ShapeOf(const btCollisionObjectWrapper* wrapper)
{
    for (; wrapper != nullptr; wrapper = wrapper->m_parent)
    {
        if (KitShape* shape = ShapeOf(wrapper->getCollisionShape()))
            return shape;
    }
    return nullptr;
}

// The kit shape that a contact point's or a hit's child index names on an actor's body: the body's
// lone shape, or a child of its compound; a part of 0 or more marks a triangle of a mesh, whose
// index the library gives in place of the child's (a body holds its meshes one at a time in
// practice, so the first is the one).
inline KitShape* ChildShapeOf(const btCollisionObject& object, int index, int part = -1)
{
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape == nullptr || !shape->isCompound())
        return ShapeOf(shape);
    const btCompoundShape& compound = *static_cast<const btCompoundShape*>(shape);
    if (part >= 0)
    {
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
        {
            if (compound.getChildShape(i)->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
                return ShapeOf(compound.getChildShape(i));
        }
    }
    return index >= 0 && index < compound.getNumChildShapes() ? ShapeOf(compound.getChildShape(index)) : nullptr;
}

inline KitActor* ActorOf(const btCollisionObject* object)
{
    return object != nullptr && object->getUserIndex() != kTriggerObjectIndex ? static_cast<KitActor*>(object->getUserPointer()) : nullptr;
}

// The solver sweeps a moving body asks for; none for the world, a kinematic body or a trigger.
inline int SolverSweepsOf(const btCollisionObject* object)
{
    const KitActor* actor = object != nullptr && !object->isStaticOrKinematicObject() ? ActorOf(object) : nullptr;
    return actor != nullptr ? actor->GetSolverIterationCount() : 0;
}

inline KitShape* TriggerOf(const btCollisionObject* object)
{
    return object != nullptr && object->getUserIndex() == kTriggerObjectIndex ? static_cast<KitShape*>(object->getUserPointer()) : nullptr;
}
