#pragma once
// What a contact between two bodies looks like to the components and scripts that receive
// "OnCollisionEnter", "OnCollisionExit" and "OnCollisionStay".
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <utility>
#include <vector>

class Collider;
class Rigidbody;

// One point of a contact, seen from the first side of its record.
struct ContactPoint
{
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
};

// One contact pair of a fixed step. The receiver on side true sees the other body, collider and
// each point from the second side: the fields swapped, the velocity and the normals negated.
class Collision
{
public:
    // The step's events: 2 touch started, 4 touch ended, 8 touching.
    uint32_t flags = 0;
    bool side = false;
    Rigidbody* rigidbodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f impactForceSum = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f frictionForceSum = Vector3f(0.0f, 0.0f, 0.0f);
    // Velocity of body 0 minus velocity of body 1; a static side counts as still.
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<ContactPoint> contacts;

    // The record as the receiver of the message being delivered sees it.
    Rigidbody* GetOtherRigidbody() const { return rigidbodies[side ? 0 : 1]; }
    Collider* GetOtherCollider() const { return colliders[side ? 0 : 1]; }
    // The other side's velocity minus the receiver's.
    Vector3f GetRelativeVelocity() const { return side ? relativeVelocity : -relativeVelocity; }
    // The receiver's touching collider first, and the normal turned towards the receiver.
    ContactPoint GetContact(size_t index) const
    {
        ContactPoint contact = contacts[index];
        if (side)
        {
            std::swap(contact.colliders[0], contact.colliders[1]);
            contact.normal = -contact.normal;
        }
        return contact;
    }
};
