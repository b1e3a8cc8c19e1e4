// One frame of the animation manager: a component on a root with 100 child transforms, each
// moved and turned by the curves of two clips that cross-fade (every state advanced, every curve
// evaluated for both and blended, every transform written and told). Reports the mean and the
// 99th percentile in microseconds of the thread's processor time, and the heap allocations made
// in the frames measured, which must be none. Run with Release builds on one core.
#include "Benchmarks/Support/AllocationCounter.h"
#include "Benchmarks/Support/EngineSetUp.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace
{
const int kAnimatedTransforms = 100;
const int kKeys = 8;
const double kFrame = 1.0 / 60.0;
const float kClipLength = 2.0f;

double ThreadMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) * 1e-3;
}

template <class T>
T* Attach(Halvo::GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    component->Reset();
    gameObject.AddComponent(component);
    component->AwakeFromLoad(kDefaultAwakeFromLoad);
    return component;
}

Transform& NewTransform(const std::string& name, Transform* parent)
{
    Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform = Attach<Transform>(*gameObject);
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    return *transform;
}

// A clip moving and turning every bone over its length, each bone a little out of step.
AnimationClip* NewBoneClip(const std::string& name, float amplitude)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
    clip->SetName(name);
    for (int bone = 0; bone < kAnimatedTransforms; ++bone)
    {
        const std::string path = "Bone" + std::to_string(bone);
        AnimationClip::Vector3Curve position;
        AnimationClip::QuaternionCurve rotation;
        position.path = rotation.path = path;
        for (int k = 0; k < kKeys; ++k)
        {
            const float time = kClipLength * float(k) / float(kKeys - 1);
            const float phase = 0.7f * float(k) + 0.1f * float(bone);
            position.curve.AddKey(KeyframeTpl<Vector3f>(time, Vector3f(amplitude * std::sin(phase), float(bone), amplitude * std::cos(phase))));
            rotation.curve.AddKey(KeyframeTpl<Quaternionf>(time, AxisAngleToQuaternion(Vector3f(0, 1, 0), amplitude * phase)));
        }
        clip->GetPositionCurves().push_back(position);
        clip->GetRotationCurves().push_back(rotation);
    }
    clip->AwakeFromLoad(kDefaultAwakeFromLoad);
    return clip;
}

struct CrossFadingBones
{
    CrossFadingBones()
    {
        SetUpEngineClassesAndMessages();
        ManagerContext& context = GetManagerContext();
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->ResetTime();
        context.m_Managers[ManagerContext::kTimeManager] = time;
        manager = static_cast<AnimationManager*>(Object::Produce(ClassID(AnimationManager)));
        context.m_Managers[ManagerContext::kAnimationManager] = manager;
        notifications = static_cast<NotificationManager*>(Object::Produce(ClassID(NotificationManager)));
        context.m_Managers[ManagerContext::kNotificationManager] = notifications;

        Transform& root = NewTransform("Body", nullptr);
        body = &root.GetGameObject();
        for (int bone = 0; bone < kAnimatedTransforms; ++bone)
            NewTransform("Bone" + std::to_string(bone), &root);
        walk = NewBoneClip("walk", 1.0f);
        run = NewBoneClip("run", 2.0f);
        animation = Attach<Animation>(*body);
        animation->SetClips({PPtr<AnimationClip>(walk), PPtr<AnimationClip>(run)});
        animation->SetWrapMode(kWrapRepeat);
        animation->Play("walk", Animation::kPlayStopLayer);
        CrossFadeTo("run");
        // The bindings and curve tables are made once, on the first frames.
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    ~CrossFadingBones()
    {
        DestroyObject(body);
        DestroyObject(walk);
        DestroyObject(run);
        ManagerContext& context = GetManagerContext();
        for (int slot : {int(ManagerContext::kAnimationManager), int(ManagerContext::kNotificationManager), int(ManagerContext::kTimeManager)})
        {
            DestroyObject(context.m_Managers[slot]);
            context.m_Managers[slot] = nullptr;
        }
    }

    // A fade of a thousand seconds (a much slower one would end at once): the frame loop turns it
    // round every 10,000 frames, so that both clips play throughout.
    void CrossFadeTo(const char* name) { animation->CrossFade(name, 1000.0f, Animation::kPlayStopLayer); }

    void Frame()
    {
        now += kFrame;
        time->SetTime(now);
        manager->Update();
    }

    TimeManager* time = nullptr;
    AnimationManager* manager = nullptr;
    NotificationManager* notifications = nullptr;
    Halvo::GameObject* body = nullptr;
    AnimationClip* walk = nullptr;
    AnimationClip* run = nullptr;
    Animation* animation = nullptr;
    double now = 0.0;
};
} // namespace

static void BM_AnimationManagerFrameCrossFading100Transforms(benchmark::State& state)
{
    CrossFadingBones scene;
    std::vector<double> samples;
    samples.reserve(1 << 20);
    const long allocationsBefore = gAllocations.load();
    long frames = 0;
    for (auto _ : state)
    {
        if (frames % 20000 == 10000)
            scene.CrossFadeTo(frames % 40000 == 10000 ? "walk" : "run");
        const double start = ThreadMicroseconds();
        scene.Frame();
        samples.push_back(ThreadMicroseconds() - start);
        ++frames;
        if (samples.size() == samples.capacity())
            samples.clear();
    }
    const long allocations = gAllocations.load() - allocationsBefore;
    double sum = 0.0;
    for (double sample : samples)
        sum += sample;
    std::sort(samples.begin(), samples.end());
    state.counters["mean_us"] = samples.empty() ? 0.0 : sum / double(samples.size());
    state.counters["p99_us"] = samples.empty() ? 0.0 : samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.99))];
    state.counters["allocations_per_frame"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
    const bool blending = scene.animation->GetState("walk")->GetEnabled() && scene.animation->GetState("run")->GetEnabled()
        && scene.animation->GetBoundCurves().size() == size_t(2 * kAnimatedTransforms);
    if (!blending)
        state.SkipWithError("the two clips do not both play all 200 curves");
}
BENCHMARK(BM_AnimationManagerFrameCrossFading100Transforms)->Unit(benchmark::kMicrosecond);
