/*
 * Builds and tears down small animated scenes for tests and drives their clock. SetUp snapshots
 * the live clips and materials and installs an event hook; a test then makes transforms,
 * components and clips, steps time and collects the recorded events with TakeEvents. TearDown
 * destroys what m_Objects lists, then the clips and materials that the snapshot lacks. The event
 * record is global because the hook is a plain function with no fixture to write to, so SetUp has
 * to clear it.
 */
#include "Tests/Animation/Support/AnimationTestSupport.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/SceneSupport.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{
std::vector<DeliveredEvent> gDelivered;

// The IDs are sorted because TearDown looks them up by binary search. Assets of other classes are
// not covered by that sweep.
std::vector<int> LiveAssets()
{
    std::vector<int> ids;
    for (int classID : {ClassID(AnimationClip), ClassID(Material)})
    {
        std::vector<Object*> objects;
        Object::FindObjectsOfType(classID, &objects);
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Copies the names and the time so that the record can outlive the event and the state; owner
// stays a raw pointer, good only while the component lives.
bool RecordDelivery(AnimationEvent& event, AnimationState& state, Animation* owner)
{
    gDelivered.push_back({event.functionName, event.time, state.GetName(), owner});
    return true;
}

// Both keys get the slope of the line between them, which makes the cubic straight: 2 to 6 over a
// length of 4 gives slope 1, so time 1 reads 3. The length divides, so it must not be zero.
AnimationCurve StraightCurve(float from, float to, float length)
{
    AnimationCurve curve;
    const float slope = (to - from) / length;
    curve.AddKey(KeyframeTpl<float>(0.0f, from, slope, slope));
    curve.AddKey(KeyframeTpl<float>(length, to, slope, slope));
    return curve;
}
} // namespace

AnimationTest::AnimationTest()
    : m_Animations(ManagerContext::kAnimationManager)
    , m_Notifications(ManagerContext::kNotificationManager)
{
}

void AnimationTest::SetUp()
{
    EnsureEngineClassesRegistered();
    EnsureMessageHandlersBuilt();
    // Static because its address is handed over and has to stay valid after SetUp returns.
    static const AnimationEventHooks kRecordDelivery = {&RecordDelivery};
    SetAnimationEventHooks(&kRecordDelivery);
    gDelivered.clear();
    m_AssetsBefore = LiveAssets();
}

void AnimationTest::TearDown()
{
    // Game objects first (their components go with them), then the clips they played.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyObject(*it);
    m_Objects.clear();
    // Runs after the loop above, so clips destroyed there are no longer listed. The list holds
    // IDs, each resolved to a pointer just before its object is destroyed.
    for (int id : LiveAssets())
    {
        if (!std::binary_search(m_AssetsBefore.begin(), m_AssetsBefore.end(), id))
            DestroyObject(Object::IDToPointer(id));
    }
    SetAnimationEventHooks(nullptr);
}

Transform& AnimationTest::NewTransform(const std::string& name, Transform* parent)
{
    Halvo::GameObject* gameObject = NewGameObject(name);
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    gameObject->AddComponent(transform);
    // Children go with their root.
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    else
        m_Objects.push_back(gameObject);
    return *transform;
}

Animation& AnimationTest::AddAnimation(Transform& transform)
{
    return static_cast<Animation&>(AddComponentOf(transform, ClassID(Animation)));
}

Halvo::Component& AnimationTest::AddComponentOf(Transform& transform, int classID)
{
    std::string error;
    Halvo::Component* component = AddComponent(transform.GetGameObject(), classID, nullptr, &error);
    EXPECT_EQ(error, "");
    return *component;
}

void AnimationTest::DestroyComponent(Halvo::Component& component)
{
    std::string error;
    // ASSERT_TRUE returns from this function on failure, so a component that is still attached is
    // not destroyed.
    ASSERT_TRUE(RemoveComponent(component, &error)) << error;
    DestroyObject(&component);
}

AnimationClip& AnimationTest::NewClip(const std::string& name)
{
    // TearDown walks m_Objects backwards, so the insertion at the front makes clips the last to be
    // destroyed there.
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
    clip->SetName(name);
    // Clips go after the components that play them.
    m_Objects.insert(m_Objects.begin(), clip);
    return *clip;
}

AnimationClip& AnimationTest::MoveClip(const std::string& name, const std::string& path, const Vector3f& from, const Vector3f& to, float length)
{
    AnimationClip& clip = NewClip(name);
    AddMove(clip, path, from, to, length);
    return clip;
}

void AnimationTest::AddMove(AnimationClip& clip, const std::string& path, const Vector3f& from, const Vector3f& to, float length)
{
    // SetCurve binds one float property at a time, hence a curve per axis; the names must keep the
    // x, y, z order that from[i] and to[i] use.
    const char* axes[] = {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z"};
    for (int i = 0; i < 3; ++i)
    {
        const AnimationCurve curve = StraightCurve(from[i], to[i], length);
        clip.SetCurve(path, ClassID(Transform), PPtr<MonoScript>(), axes[i], &curve);
    }
}

void AnimationTest::AddScale(AnimationClip& clip, const std::string& path, const Vector3f& from, const Vector3f& to, float length)
{
    const char* axes[] = {"m_LocalScale.x", "m_LocalScale.y", "m_LocalScale.z"};
    for (int i = 0; i < 3; ++i)
    {
        const AnimationCurve curve = StraightCurve(from[i], to[i], length);
        clip.SetCurve(path, ClassID(Transform), PPtr<MonoScript>(), axes[i], &curve);
    }
}

void AnimationTest::AddTurn(AnimationClip& clip, const std::string& path, float fromDegrees, float toDegrees, float length)
{
    // Linear in the quaternion's components, which is exact at both keys.
    const Quaternionf from = TurnY(fromDegrees);
    // From 0 to 90 degrees, y goes from 0 to 0.7071 and w from 1 to 0.7071; halfway the raw values
    // are 0.3536 and 0.8536, whose length is about 0.92 rather than 1.
    const Quaternionf to = TurnY(toDegrees);
    const char* axes[] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"};
    for (int i = 0; i < 4; ++i)
    {
        const AnimationCurve curve = StraightCurve(from[i], to[i], length);
        clip.SetCurve(path, ClassID(Transform), PPtr<MonoScript>(), axes[i], &curve);
    }
}

void AnimationTest::AddFloat(AnimationClip& clip, const std::string& path, int classID, const std::string& attribute, float from, float to,
    float length)
{
    const AnimationCurve curve = StraightCurve(from, to, length);
    clip.SetCurve(path, classID, PPtr<MonoScript>(), attribute, &curve);
}

void AnimationTest::AddEvent(AnimationClip& clip, float time, const std::string& function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    clip.AddEvent(event);
}

void AnimationTest::SetClips(Animation& animation, std::vector<AnimationClip*> clips)
{
    Animation::Animations references;
    for (AnimationClip* clip : clips)
        references.push_back(PPtr<AnimationClip>(clip));
    animation.SetClips(references);
}

void AnimationTest::StepTo(Animation& animation, double time)
{
    m_Time->SetTime(time);
    animation.UpdateAnimation(time);
}

void AnimationTest::FrameTo(double time)
{
    m_Time->SetTime(time);
    m_Animations->Update();
}

int AnimationTest::FixedStepsTo(double time)
{
    m_Time->SetTime(time);
    int steps = 0;
    // Each true result stands for one due step and gets its own manager update before the next is
    // asked for; the count is 0 when none is due.
    while (m_Time->StepFixedTime())
    {
        m_Animations->Update();
        ++steps;
    }
    return steps;
}

std::vector<DeliveredEvent> AnimationTest::TakeEvents()
{
    std::vector<DeliveredEvent> events;
    events.swap(gDelivered);
    return events;
}

Quaternionf TurnY(float degrees)
{
    return AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), degrees * kPI / 180.0f);
}

::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // For unit quaternions the dot is the cosine of half the angle between them, and q and -q give
    // opposite signs, hence the fabs. The default tolerance of 1e-5 admits about half a degree. A
    // NaN fails the comparison and so counts as a difference.
    const float dot = std::fabs(Dot(a, b));
    if (std::fabs(dot - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") and (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w
         << ") differ";
    return ::testing::AssertionFailure() << text.str();
}

::testing::AssertionResult NearVector(const Vector3f& a, const Vector3f& b, float tolerance)
{
    // The tolerance applies to each axis on its own, not to the distance between the points.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << "(" << a.x << ", " << a.y << ", " << a.z << ") and (" << b.x << ", " << b.y << ", " << b.z << ") differ";
    return ::testing::AssertionFailure() << text.str();
}
