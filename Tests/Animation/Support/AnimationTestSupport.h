#pragma once
// A small animated hierarchy for the animation component's tests: the time, animation and
// notification managers in their slots, game objects with transforms, an animation component,
// clips made by the engine's own setters, and the clip events the component fires, recorded.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/BaseClasses/Support/FrameServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One clip event as the component delivered it.
struct DeliveredEvent
{
    std::string function;
    float time;
    std::string state;
    Animation* owner;
};

class AnimationTest : public testing::Test
{
protected:
    AnimationTest();
    void SetUp() override;
    void TearDown() override;

    // A game object of that name with a transform, below the parent when given.
    Transform& NewTransform(const std::string& name, Transform* parent = nullptr);
    // An animation component added to the transform's game object as scripts add one.
    Animation& AddAnimation(Transform& transform);
    // A component of the class added to the transform's game object.
    Halvo::Component& AddComponentOf(Transform& transform, int classID);
    // Detaches the component from its game object and destroys it, as scripts destroy one.
    static void DestroyComponent(Halvo::Component& component);
    // An empty clip of that name, destroyed with the test.
    AnimationClip& NewClip(const std::string& name);
    // A clip moving the transform at the path in a straight line from one point to another over
    // the length, and one turning it about y from one angle to another (degrees).
    AnimationClip& MoveClip(const std::string& name, const std::string& path, const Vector3f& from, const Vector3f& to, float length = 1.0f);
    static void AddMove(AnimationClip& clip, const std::string& path, const Vector3f& from, const Vector3f& to, float length);
    static void AddTurn(AnimationClip& clip, const std::string& path, float fromDegrees, float toDegrees, float length);
    static void AddScale(AnimationClip& clip, const std::string& path, const Vector3f& from, const Vector3f& to, float length);
    // A float curve of the class's attribute from one value to another over the length.
    static void AddFloat(AnimationClip& clip, const std::string& path, int classID, const std::string& attribute, float from, float to,
        float length);
    static void AddEvent(AnimationClip& clip, float time, const std::string& function);
    // Lists the clips on the component (states are built from them on first use).
    static void SetClips(Animation& animation, std::vector<AnimationClip*> clips);

    // Moves the time manager's clock and steps the component to it.
    void StepTo(Animation& animation, double time);
    // Moves the clock and runs the manager's frame step.
    void FrameTo(double time);
    // Runs the fixed steps that are due once the clock reads the time, each with the manager's
    // fixed step; the number run.
    int FixedStepsTo(double time);

    // The events delivered since the last call.
    std::vector<DeliveredEvent> TakeEvents();

    // The clips and materials alive before the test: those the engine made for it (copies of
    // clips, renderers' material copies) go with it.
    std::vector<int> m_AssetsBefore;
    ScopedTimeManager m_Time;
    ScopedManager<AnimationManager> m_Animations;
    ScopedManager<NotificationManager> m_Notifications;
    std::vector<Object*> m_Objects;
};

// A rotation about y by the angle in degrees.
Quaternionf TurnY(float degrees);
// Rotations are equal when they turn the same way (either sign).
::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-5f);
::testing::AssertionResult NearVector(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f);
