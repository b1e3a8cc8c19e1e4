/*
 * Checks what OpenAL is told about the listener: its position, orientation and velocity, and which
 * of several listeners supplies them. A test changes a listener or its transform, lets time pass
 * with Frame, or with a fixed step for one on a rigid body, and reads the values back from
 * OpenALState. Engine and OpenAL have opposite z axes, so the expected vectors have z negated.
 * Velocity comes from the change of position between two updates, so a starting position must have
 * been seen before a motion can be measured.
 */
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AudioTest;

namespace
{
class Listeners : public AudioScene
{
protected:
    static Transform& TransformOf(AudioListener& listener) { return *listener.QueryComponent<Transform>(); }
};

// Allows a small difference, because the rotated vectors come from float quaternions and a rounded
// pi.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 0.0001f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.0001f) << what;
    EXPECT_NEAR(actual.z, expected.z, 0.0001f) << what;
}
}

TEST_F(Listeners, PositionAndOrientationReachOpenALWithZNegated)
{
    AudioListener& listener = NewListener("ears", Vector3f(1.0f, 2.0f, 3.0f));
    const float quarter = float(M_PI) / 2.0f;
    const struct
    {
        const char* name;
        Quaternionf rotation;
        Vector3f at;
        Vector3f up;
    } cases[] = {
        {"facing +z", Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 1.0f, 0.0f)},
        {"facing +x", AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), quarter), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)},
        {"facing -z", AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 2.0f * quarter), Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f)},
        {"facing up", AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), -quarter), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)},
    };
    // In the last case the listener tips back by a quarter turn: its forward axis becomes +y and
    // its up axis -z, which OpenAL receives as +z. The position stays the same throughout, so
    // turning must not disturb it.
    for (const auto& c : cases)
    {
        TransformOf(listener).SetRotation(c.rotation);
        Frame();
        Vector3f at, up;
        OpenALState::GetListenerOrientation(at, up);
        ExpectNear(at, c.at, c.name);
        ExpectNear(up, c.up, c.name);
        ExpectNear(OpenALState::GetListenerPosition(), Vector3f(1.0f, 2.0f, -3.0f), c.name);
    }
}

TEST_F(Listeners, OnlyTheListenerEnabledLastIsHeardThrough)
{
    AudioListener& first = NewListener("first", Vector3f(1.0f, 0.0f, 0.0f));
    // Joining, a listener takes over at once.
    EXPECT_EQ(OpenALState::GetListenerPosition(), Vector3f(1.0f, 0.0f, 0.0f));
    AudioListener& second = NewListener("second", Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(OpenALState::GetListenerPosition(), Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Audio->GetActiveListener(), &second);

    // Moving the listener that is not in use changes nothing yet. Its new position shows once it
    // takes over.
    TransformOf(first).SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Frame();
    EXPECT_EQ(OpenALState::GetListenerPosition(), Vector3f(2.0f, 0.0f, 0.0f));

    // Disabled, the last one hands over to the one before it.
    second.SetEnabled(false);
    Frame();
    EXPECT_EQ(m_Audio->GetActiveListener(), &first);
    EXPECT_EQ(OpenALState::GetListenerPosition(), Vector3f(5.0f, 0.0f, 0.0f));

    // Enabled again, it is the last one again.
    second.SetEnabled(true);
    Frame();
    EXPECT_EQ(m_Audio->GetActiveListener(), &second);

    // A destroyed listener leaves the list.
    Halvo::GameObject* gameObject = second.GetGameObjectPtr();
    // Destroying the game object destroys its listener, so the reference second is dead from here
    // on. The active listener is right at once, without a frame in between.
    DestroyObject(gameObject);
    EXPECT_EQ(m_Audio->GetActiveListener(), &first);
}

TEST_F(Listeners, VelocityIsTheStepsMotionAndAJumpIsNoMotion)
{
    AudioListener& listener = NewListener("moving", Vector3f(0.0f, 0.0f, 0.0f));
    // Lets the listener record its starting point, from which the first step is measured.
    Frame();
    const struct
    {
        Vector3f step;
        Vector3f velocity;
    } cases[] = {
        {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, -60.0f)},
        {Vector3f(0.0f, -0.25f, 0.0f), Vector3f(0.0f, -15.0f, 0.0f)},
        // 50 units in a sixtieth of a second.
        {Vector3f(50.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    // A frame lasts a sixtieth of a second, so one unit along z is 60 units per second, negated to
    // -60, and -0.25 along y is -15. The 50 units of the last step would be 3000 per second; that
    // counts as a jump and gives zero.
    for (const auto& c : cases)
    {
        Transform& transform = TransformOf(listener);
        transform.SetPosition(transform.GetPosition() + c.step);
        Frame();
        ExpectNear(OpenALState::GetListenerVelocity(), c.velocity, "velocity");
    }
}

// A rigid body moves in the fixed step, so its listener is sampled there as well. The frame must
// leave the old position in place, and only FixedUpdate brings the new one.
TEST_F(Listeners, UnderARigidBodyTheListenerMovesInTheFixedStep)
{
    Halvo::GameObject& body = NewObject("body", Vector3f(0.0f, 0.0f, 0.0f), {"Rigidbody", "AudioListener"});
    AudioListener& listener = *body.QueryComponent<AudioListener>();
    EXPECT_EQ(listener.GetVelocityUpdateMode(), AudioManager::kVelocityUpdateFixed);
    body.QueryComponent<Transform>()->SetPosition(Vector3f(0.1f, 0.0f, 0.0f));
    Frame();
    EXPECT_EQ(OpenALState::GetListenerPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    // The fixed clock has to advance before FixedUpdate, since the velocity is the 0.1 units
    // divided by the time step then in force.
    ASSERT_TRUE(m_Time->StepFixedTime());
    m_Audio->FixedUpdate();
    EXPECT_EQ(OpenALState::GetListenerPosition(), Vector3f(0.1f, 0.0f, 0.0f));
    EXPECT_NEAR(OpenALState::GetListenerVelocity().x, 0.1f * m_Time->GetInvDeltaTime(), 0.001f);
}

TEST_F(Listeners, AListenerReadFromAFileReportsNoMotionAtFirst)
{
    Halvo::GameObject& gameObject = NewObject("loaded", Vector3f(4.0f, 0.0f, 8.0f));
    AudioListener* listener = static_cast<AudioListener*>(Object::Produce(ClassID(AudioListener)));
    // Disabled before it is added, so that it is the stored enabled byte, read below, that brings
    // it into use.
    listener->SetEnabled(false);
    gameObject.AddComponent(listener);
    // As the loader brings it: read, then awoken from disk.
    const std::vector<UInt8> stored = StreamBuilder().Reference(gameObject.GetInstanceID()).Byte(1).Byte(0).Byte(0).Byte(0).bytes;
    EXPECT_EQ(WriteObjectToBytes(*listener).size(), stored.size()) << "the listener stores the behaviour's fields alone";
    ReadObjectFromBytes(*listener, stored);
    listener->AwakeFromLoad(kDidLoadFromDisk);
    Frame();
    // The object stands about 9 units from the origin. Measured from there, the first frame would
    // show a speed of over 500 units per second, so the loaded position itself has to be the
    // starting point.
    ExpectNear(OpenALState::GetListenerVelocity(), Vector3f(0.0f, 0.0f, 0.0f), "velocity");
    ExpectNear(OpenALState::GetListenerPosition(), Vector3f(4.0f, 0.0f, -8.0f), "position");
}
