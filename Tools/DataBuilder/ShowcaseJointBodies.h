#pragma once
// The showcase's jointed bodies (SampleBundle.h) as bodies, colliders and joints, without their
// looks or scripts: the data builder dresses and stores them behind the crate; the stored-joint
// fuzz program's seeds start from the same bodies.
#include <functional>
#include <vector>

namespace Halvo
{
class GameObject;
class ConfigurableJoint;
}

// The built-in primitive a body's collider is fitted to.
enum ShowcaseJointShape
{
    kShowcaseJointCube,
    kShowcaseJointSphere,
    kShowcaseJointCapsule,
};

struct ShowcaseJointBodies
{
    Halvo::GameObject* paddle;
    Halvo::GameObject* weight;
    Halvo::GameObject* upperLimb;
    // Jointed to the upper limb's body.
    Halvo::GameObject* lowerLimb;
    Halvo::GameObject* block;
    // The block's joint, whose drive target the showcase's script flips.
    Halvo::ConfigurableJoint* slide;

    // In the order the showcase stores them.
    std::vector<Halvo::GameObject*> All() const { return {paddle, weight, upperLimb, lowerLimb, block}; }
};

// Makes the five game objects. `dress`, when given, runs on each right after its Transform is
// placed, before its body, collider and joint are added, with the shape the collider fits.
ShowcaseJointBodies NewShowcaseJointBodies(const std::function<void(Halvo::GameObject&, ShowcaseJointShape)>& dress = nullptr);
