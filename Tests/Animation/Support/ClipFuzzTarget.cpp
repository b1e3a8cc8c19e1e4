/*
 * Turns a byte string into an animation clip, checks what the reader kept and plays it.
 * ReadClipInput takes the reader from the first byte, has Read fill a clip from the rest, wakes
 * it, runs CheckCurve on its curves and PlayClip on the whole, then compares two generations of
 * written bytes. ClipSeeds makes inputs of the same layout from clips built in code. Both sides
 * share the type tree from ClipCodeTree: it describes the stream to the converting reader and
 * guides the byte swapping of the seeds.
 */
#include "Tests/Animation/Support/ClipFuzzTarget.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Animation/Support/ClipTestSupport.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <cmath>

namespace
{
// The values are what the input's first byte selects, so reordering them changes what stored
// inputs mean; the count stays last because it serves as the modulus.
enum ClipReader
{
    kClipStreamed,
    kClipStreamedSwapped,
    kClipConverting,
    kClipConvertingSwapped,
    kClipReaderCount,
};

const TypeTree& ClipCodeTree()
{
    static TypeTree tree;
    static bool built = false;
    if (!built)
    {
        AnimationClip clip(kCreateObjectFromNonMainThread);
        GenerateTypeTree(clip, tree);
        built = true;
    }
    return tree;
}

#define Check(condition) FuzzCheckAt(condition, "clip", #condition)

template <class T>
bool IsNumber(const T& value)
{
    for (int k = 0; k < CurveValue<T>::kComponents; ++k)
    {
        if (std::isnan(CurveValue<T>::Component(value, k)))
            return false;
    }
    return true;
}

// A kept curve is sorted and finite; it answers every time across its keys and far past them on
// either side, cached and not, through all its wrap codes.
template <class T>
void CheckCurve(AnimationCurveTpl<T>& curve)
{
    Check(FindNonFiniteKey(curve).empty());
    Check(AreKeysSorted(curve));
    const std::pair<float, float> range = curve.GetRange();
    if (curve.IsEmpty())
    {
        Check(curve.Evaluate(0.0f) == CurveValue<T>::Empty());
        return;
    }
    const float length = range.second - range.first;
    // A curve whose keys span no time, such as one with a single key, has length 0; a span of 1
    // still spreads the probes around it.
    const float span = length > 0.0f ? length : 1.0f;
    const int steps = 16;
    // Probes from two spans before the first key to three after it: keys from 0 to 2 are asked
    // from -4 to 6 in steps of 0.125.
    for (int i = -2 * steps; i <= 3 * steps; ++i)
    {
        const float time = range.first + span * float(i) / float(steps);
        curve.Evaluate(time);
        curve.EvaluateWithoutCache(time);
    }
    // The largest offsets swallow an ordinary key time in rounding, and 3e38 lies near the top of
    // the float range, about 3.4e38.
    for (float far : {1e3f, 1e7f, 1e20f, 3e38f})
    {
        curve.Evaluate(range.second + far);
        curve.Evaluate(range.first - far);
        curve.EvaluateWithoutCache(range.second + far);
        curve.EvaluateWithoutCache(range.first - far);
    }
    // The keys themselves, where clamped curves answer exactly.
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        curve.Evaluate(curve.GetKey(i).time);
    // The modes are set on the caller's own curve and not put back, so a curve with keys leaves
    // here with kWrapStopAtEnd, and the playing and writing that follow work with that.
    for (int mode : {kWrapRepeat, kWrapBounce, kWrapStopAtEnd})
    {
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        // With keys from 0 to 2 this wraps time 7, and the answer must lie from 0 to 2; NaN is let
        // through.
        const float wrapped = curve.WrapTime(range.second + span * 2.5f);
        Check(std::isnan(wrapped) || (wrapped >= range.first && wrapped <= range.second));
        curve.Evaluate(range.first - span * 0.5f);
        curve.Evaluate(range.second + span * 7.25f);
    }
}

template <class T>
T* AttachNew(Halvo::GameObject& gameObject)
{
    // The component is awakened only once attached, so it already has its game object when
    // AwakeFromLoad runs.
    T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    component->Reset();
    gameObject.AddComponent(component);
    component->AwakeFromLoad(kDefaultAwakeFromLoad);
    return component;
}

Transform& NewNode(const char* name, Transform* parent)
{
    Halvo::GameObject* gameObject = NewGameObject(name);
    Transform* transform = AttachNew<Transform>(*gameObject);
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    return *transform;
}

// The clip bound to a small hierarchy with the paths and components the fixture clips name, played
// by every wrap mode, blended, queued and sampled at times across and far past its range, and
// sampled on its own: whatever the clip holds, nothing reads or writes outside what it binds.
void PlayClip(AnimationClip& clip)
{
    EnsureMessageHandlersBuilt();
    Transform& root = NewNode("Fuzzed", nullptr);
    Transform& body = NewNode("Body", &root);
    NewNode("Head", &body);
    AttachNew<Light>(NewNode("Lamp", &root).GetGameObject());
    Animation* animation = AttachNew<Animation>(root.GetGameObject());
    // Listed twice so that there can be a second state to layer and blend with the first; the null
    // test below covers a component that has just one.
    animation->SetClips({PPtr<AnimationClip>(&clip), PPtr<AnimationClip>(&clip)});
    const double times[] = {0.0, 0.1, 0.5, 1.0, 2.5, 7.25, 1000.0, 1e7};
    double now = 0.0;
    for (int mode : {int(kWrapInherit), int(kWrapStopAtEnd), int(kWrapRepeat), int(kWrapBounce), int(kWrapHoldLast), 3})
    {
        animation->SetWrapMode(mode);
        animation->Play(clip.GetName(), Animation::kPlayStopEverything);
        if (AnimationState* second = animation->GetStateAtIndex(1))
        {
            second->SetLayer(1);
            second->SetBlendMode(mode == kWrapRepeat ? kStateBlendAdd : kStateBlendMix);
            animation->Blend(*second, 0.5f, 0.25f);
        }
        animation->QueueCrossFade(clip.GetName(), 0.1f, Animation::kQueueAfterCurrent, Animation::kPlayStopLayer);
        for (double time : times)
        {
            // Here the times are increments: one pass moves the clock on by about 10,001,011, and
            // it keeps rising across the modes. The sampling loop further down takes the same
            // numbers as absolute times.
            now += time;
            animation->UpdateAnimation(now);
        }
        animation->Sample();
    }
    for (int mode : {int(kWrapStopAtEnd), int(kWrapRepeat), int(kWrapBounce)})
    {
        for (double time : times)
            SampleAnimation(root.GetGameObject(), clip, float(time), mode);
    }
    // Destroying the root takes the child nodes with it; the clip is left alone because the caller
    // still writes it out.
    DestroyObject(&root.GetGameObject());
}

void Read(AnimationClip& clip, int reader, const std::vector<UInt8>& bytes)
{
    const int length = int(bytes.size());
    MemoryCacherRead cacher(bytes.data(), length);
    if (reader == kClipStreamed)
    {
        // Byte order is a template argument for the streamed reader but a flag for the converting
        // one, which also needs a type tree describing the stream.
        StreamedBinaryRead<false> read;
        read.Init(0).InitRead(cacher, 0, length);
        clip.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else if (reader == kClipStreamedSwapped)
    {
        StreamedBinaryRead<true> read;
        read.Init(0).InitRead(cacher, 0, length);
        clip.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
    else
    {
        SafeBinaryRead read;
        read.Init(ClipCodeTree(), 0, length, reader == kClipConvertingSwapped ? kSwapEndianess : 0).InitRead(cacher, 0, length);
        clip.VirtualRedirectTransfer(read);
        read.GetCache().End();
    }
}
} // namespace

namespace ClipFuzz
{
void ReadClipInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    EnsureEngineClassesRegistered();
    // The modulus gives any byte a reader: 0xFF is 255, and 255 % 4 is 3.
    const int reader = data[0] % kClipReaderCount;
    const std::vector<UInt8> bytes(data + 1, data + size);
    AnimationClip* clip = ClipTest::NewClip("");
    Read(*clip, reader, bytes);
    clip->AwakeFromLoad(kDidLoadFromDisk);

    for (AnimationClip::QuaternionCurve& record : clip->GetRotationCurves())
        CheckCurve(record.curve);
    for (AnimationClip::Vector3Curve& record : clip->GetPositionCurves())
        CheckCurve(record.curve);
    for (AnimationClip::Vector3Curve& record : clip->GetScaleCurves())
        CheckCurve(record.curve);
    for (AnimationClip::FloatCurve& record : clip->GetFloatCurves())
        CheckCurve(record.curve);
    const std::pair<float, float> range = clip->GetRange();
    // Only NaN is refused here; an infinite end would pass.
    Check(!std::isnan(range.first) && !std::isnan(range.second));
    PlayClip(*clip);

    // What was kept writes and reads back to the same stream.
    const std::vector<UInt8> written = WriteObjectToBytes(*clip);
    // The second writing is compared with the first rather than with the input, because a damaged
    // input need not equal what the reader kept.
    AnimationClip* again = ClipTest::NewClip("");
    ReadObjectFromBytes(*again, written);
    Check(WriteObjectToBytes(*again) == written);
    DestroyObject(again);
    DestroyObject(clip);
}

std::vector<std::vector<uint8_t>> ClipSeeds()
{
    EnsureEngineClassesRegistered();
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<AnimationClip*> clips = {ClipTest::NewFixtureClip("Fixture"), ClipTest::NewClip("Empty")};
    AnimationClip* events = ClipTest::NewClip("Events only");
    AnimationEvent event;
    event.time = 2.5f;
    event.functionName = "Land";
    events->AddEvent(event);
    clips.push_back(events);
    for (AnimationClip* clip : clips)
    {
        // Three clips in four reader forms give twelve seeds; readers 1 and 3 get the swapped
        // copy, and a leading byte names the reader.
        const std::vector<UInt8> native = WriteObjectToBytes(*clip);
        std::vector<UInt8> swapped = native;
        SwapStreamToBigEndian(ClipCodeTree(), swapped, 0, clip);
        for (int reader = kClipStreamed; reader < kClipReaderCount; ++reader)
        {
            const std::vector<UInt8>& stream = reader == kClipStreamedSwapped || reader == kClipConvertingSwapped ? swapped : native;
            std::vector<uint8_t> seed(1, uint8_t(reader));
            seed.insert(seed.end(), stream.begin(), stream.end());
            seeds.push_back(seed);
        }
        DestroyObject(clip);
    }
    return seeds;
}
}
