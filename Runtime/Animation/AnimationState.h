#pragma once
// One clip's playback inside an animation component: the playhead, speed, weight and its fades,
// layer, wrap mode, blend mode, the transforms it may animate and the cursor of the clip events it
// fires. The component holds it; scripts may hold it too, and a state they still hold outlives
// the component's reference as a detached husk.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/Utilities/LinkedList.h"

#include <map>
#include <string>
#include <utility>

class Animation;
class Transform;
class AnimationState;

// Delivers one clip event to the scripts of the animated game object; true when it was delivered.
// The script host installs the delivery; by default events go nowhere.
struct AnimationEventHooks
{
    bool (*fireEvent)(AnimationEvent& event, AnimationState& state, Animation* owner);
};
// Null puts the default back.
void SetAnimationEventHooks(const AnimationEventHooks* hooks);

// The wrapped time of a playhead: repeat and ping-pong fold it into the range, stop-at-end and
// hold-last hold it at the ends, every other mode lets it run on.
float WrapTime(float time, const std::pair<float, float>& range, int wrapMode);

enum AnimationBlendMode
{
    kStateBlendMix = 0,
    kStateBlendAdd = 1,
};

class AnimationState : public RefCounted
{
public:
    // Bits of m_DirtyMask: work a state asks of its component.
    enum
    {
        kRebindDirtyMask = 1 << 0,
        kLayersDirtyMask = 1 << 1,
    };
    // One entry per bound curve of the component: the clip curve of the target's kind this state
    // contributes, or null.
    typedef const void* StateCurve;

    AnimationState();
    ~AnimationState() override;

    // A clip that changed (or, null, goes away) tells its states.
    static void DidModifyAnimationClip(AnimationClip* clip, AnimationClip::StateList& states);

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode);
    void Cleanup() override;

    void SetTime(float time);
    void SetSpeed(float speed);
    void SetWrapMode(int wrapMode);
    void SetEnabled(bool enabled);
    // Fades the weight towards the target over the length (in seconds of real time).
    void SetWeightTarget(float target, float length, bool stopWhenFaded);
    void SetWeightTargetImmediate(float weight, bool stopWhenFaded);
    void SetupFadeout(float length) { m_FadeOutLength = length; }
    void Stop();
    bool ShouldUse() const { return m_Clip != nullptr && m_Enabled && m_Weight > 0.0001f; }

    void AddMixingTransform(Transform& transform, bool recursive);
    bool ShouldMixTransform(Transform& transform) const;

    void AllocateCurves(int count);
    void SetClonedCurves(AnimationState& other);
    void CleanupCurves();

    // Advances the state to the global time, firing the events it passes; true when a finished
    // fade stopped it.
    bool UpdateAnimationState(double globalTime, Animation* owner);
    // Fires the clip's events up to the time in the direction, from the cursor on.
    void FireEvents(float time, bool forward, Animation* owner);

    // The final pose of a state that a fade stopped: shown for one sample at full weight at the
    // time it stopped, then put back as it was.
    void BeginFinalPose();
    void EndFinalPose();

    // Fields the component, the blend and the scripts read and write.
    bool GetEnabled() const { return m_Enabled; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    // The normalized speed: written without touching the event cursor.
    void SetSpeedKeepingEvents(float speed) { m_Speed = m_SyncedSpeed = speed; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kLayersDirtyMask;
    }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetStopTime() const { return m_StopTime; }
    float GetLength() const { return m_Range.second; }
    const std::pair<float, float>& GetRange() const { return m_Range; }
    const std::pair<float, float>& GetPlayableRange() const { return m_PlayableRange; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    int GetNextEventIndex() const { return m_NextEventIndex; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    bool IsFading() const { return m_Fading; }
    float GetWeightTarget() const { return m_WeightTarget; }
    float GetWeightDelta() const { return m_WeightDelta; }
    bool GetStopWhenFaded() const { return m_StopWhenFaded; }
    bool GetAutoCleanup() const { return m_AutoCleanup; }
    void SetAutoCleanup() { m_AutoCleanup = true; }
    bool IsMarkedForDestroy() const { return m_MarkedForDestroy; }
    float GetStoppedWrappedTime() const { return m_StoppedWrappedTime; }
    float GetSavedWeight() const { return m_SavedWeight; }
    void SetSavedWeight(float weight) { m_SavedWeight = weight; }
    StateCurve* GetCurves() const { return m_Curves; }
    int GetCurveCount() const { return m_CurveCount; }
    bool OwnsCurves() const { return m_OwnsCurves; }
    const std::map<PPtr<Transform>, bool>& GetMixingTransforms() const { return m_MixingTransforms; }

private:
    void UpdateStopTime();
    void FireUpTo(float time, bool forward, Animation* owner);
    void SetWrappedTime(double time);

    StateCurve* m_Curves;
    int m_CurveCount;
    float m_Weight;
    float m_WrappedTime;
    // The wrapped time as the playhead reaches it, in the double precision of m_Time: summed
    // frame after frame in floats it fell short of a clip's end while m_Time had passed it.
    double m_PreciseWrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int m_Layer;
    float m_Speed;
    float m_SyncedSpeed;
    float m_StopTime;
    float m_FadeOutLength;
    float m_WeightTarget;
    bool m_Fading : 1;
    bool m_Enabled : 1;
    bool m_StopWhenFaded : 1;
    bool m_AutoCleanup : 1;
    bool m_OwnsCurves : 1;
    bool m_AutoFadeOutStarted : 1;
    bool m_MarkedForDestroy : 1;
    bool m_HasEvents : 1;
    int m_NextEventIndex;
    int m_DirtyMask;
    int m_WrapMode;
    int m_BlendMode;
    float m_WeightDelta;
    float m_StoppedWrappedTime;
    float m_SavedWeight;
    std::pair<float, float> m_Range;
    std::pair<float, float> m_PlayableRange;
    AnimationClip* m_Clip;
    ListNode_<AnimationState> m_ClipNode;
    std::string m_Name;
    std::map<PPtr<Transform>, bool> m_MixingTransforms;
};
