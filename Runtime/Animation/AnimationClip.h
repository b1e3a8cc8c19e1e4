#pragma once
// The asset that holds one animation: keyframe curves addressed by path to the transforms and
// component properties below the animated object, the frame rate of its frame grid, and timed
// events. The states that play a clip link themselves into its list of users, which it tells of
// every change through one installed callback.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <utility>
#include <vector>

class AnimationState;
// The script class of a script property's curve; the script host defines it.
class MonoScript;

// A clip event: at `time`, the scripts of the animated object receive the message
// `functionName` with the event as argument.
struct AnimationEvent
{
    float time;
    std::string functionName;
    // Text handed to the scripts with the event.
    std::string data;
    // Stored and shown to scripts; delivery does not read it.
    int messageOptions;
    // The state firing the event, only while it is delivered.
    AnimationState* stateSender;

    AnimationEvent() : time(0.0f), messageOptions(0), stateSender(nullptr) {}

    DECLARE_SERIALIZE(AnimationEvent)
};

class AnimationClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AnimationClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct QuaternionCurve
    {
        std::string path;
        AnimationCurveQuat curve;
        DECLARE_SERIALIZE(QuaternionCurve)
    };
    struct Vector3Curve
    {
        std::string path;
        AnimationCurveVec3 curve;
        DECLARE_SERIALIZE(Vector3Curve)
    };
    struct FloatCurve
    {
        std::string path;
        std::string attribute;
        // Of the animated component: 4 for a transform, 114 for a script.
        int classID;
        PPtr<MonoScript> script;
        AnimationCurve curve;

        FloatCurve() : classID(0) {}
        DECLARE_SERIALIZE(FloatCurve)
    };
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<AnimationEvent> Events;
    typedef List<AnimationState> StateList;

    explicit AnimationClip(ObjectCreationMode mode);
    ~AnimationClip() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Adds, replaces or (with a null curve) removes one curve. Transform position, rotation and
    // scale are kept as whole vector and rotation curves, into which a component curve is
    // combined; every other property is a float curve of its own.
    void SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& attribute,
        const AnimationCurve* curve);
    void ClearCurves();
    // Inserts a copy before the first event not earlier than it.
    void AddEvent(const AnimationEvent& event);
    void EnsureQuaternionContinuity();

    // The union of the curves' key ranges and the events' times; (+infinity, -infinity) when the
    // clip holds neither.
    std::pair<float, float> GetRange() const;
    std::pair<float, float> GetPlayableRange() const;

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    const Events& GetEvents() const { return m_Events; }
    Events& GetEvents() { return m_Events; }
    StateList& GetStateList() { return m_StateList; }

private:
    void NotifyUsers();
    // A stored clip whose curves cannot be evaluated loses them all; keys out of order are sorted.
    template <class TransferFunction>
    void CheckStoredCurves(TransferFunction& transfer);
    void EmptyRefusedClip();

    StateList m_StateList;
    float m_SampleRate;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
};

// Cuts every curve of a fresh clip to the frames between first and last (either order), and with
// loop set closes each curve with a key one frame after the cut.
void ClipAnimation(AnimationClip& clip, int firstFrame, int lastFrame, bool loop);
