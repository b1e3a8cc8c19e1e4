#pragma once
// The component that plays animation clips on its game object and the hierarchy below it: it
// keeps its clips as states, plays, cross-fades, blends and queues them, and each update advances
// the states and writes the blended curves into the transforms, fields and material properties
// they bind.
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <vector>

class AnimationState;

class Animation : public Behaviour
{
    REGISTER_DERIVED_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Play modes; bit 2 makes a play or cross-fade affect every layer.
    enum
    {
        kPlayStopLayer = 0,
        kPlayEnqueue = 1,
        kPlayStopEverything = 4,
    };
    // Queue modes: any non-zero value starts the queued clone at once.
    enum
    {
        kQueueAfterCurrent = 0,
        kQueueStartNow = 1,
    };
    // Bits of m_DirtyMask.
    enum
    {
        kRebindDirtyMask = 1 << 0,
        kLayersDirtyMask = 1 << 1,
    };

    struct QueuedAnimation
    {
        int playOption;
        int queueOption;
        float fadeSeconds;
        AnimationState* state;
    };

    typedef std::vector<AnimationState*> AnimationStates;
    typedef std::vector<PPtr<AnimationClip>> Animations;
    typedef std::vector<QueuedAnimation> QueuedAnimations;
    typedef std::vector<int> SyncLayers;

    explicit Animation(ObjectCreationMode mode);
    ~Animation() override;

    // Links clips to the states that play them.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The default clip and the list of clips.
    AnimationClip* GetClip() const { return m_Animation; }
    void SetClip(PPtr<AnimationClip> clip);
    const Animations& GetClips() const { return m_Animations; }
    void SetClips(const Animations& clips);
    int GetClipCount() const { return int(m_Animations.size()); }

    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);

    // States come into being the first time anything asks for them.
    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* GetState(AnimationClip* clip);
    AnimationState* GetState(AnimationState* state);
    int GetAnimationStateCount();
    // The state at an index of the built states; null outside them.
    AnimationState* GetStateAtIndex(int index);
    const AnimationStates& GetStates() const { return m_AnimationStates; }

    // Plays the default clip; false without one, or when no state plays it.
    bool Play(int mode);
    // False (after logging why) when no state has the name.
    bool Play(const std::string& name, int mode);
    void Play(AnimationState& state, int mode);
    void CrossFade(const std::string& name, float fadeSeconds, int mode);
    void CrossFade(AnimationState& state, float fadeSeconds, int mode);
    void Blend(const std::string& name, float targetWeight, float fadeSeconds);
    void Blend(AnimationState& state, float targetWeight, float fadeSeconds);
    // The clone that plays (or will play) the state; null when there is none to play.
    AnimationState* QueueCrossFade(const std::string& name, float fadeSeconds, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeSeconds, int queueMode, int playMode);
    void Stop();
    void Stop(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    bool IsPlayingLayer(int layer);
    // Adds the clip under the name (cut to the frames, with a loop frame, when asked); a clip of
    // that name already listed is replaced.
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip& clip) { AddClip(clip, clip.GetName(), kNoCutFrom, kNoCutTo, false); }
    void RemoveClip(const std::string& name);
    void RemoveClip(AnimationClip& clip);
    void SyncLayer(int layer);
    const SyncLayers& GetSyncLayers() const { return m_SyncLayers; }
    const QueuedAnimations& GetQueued() const { return m_Queued; }

    // Visibility culling for the skinned mesh renderers that name this component.
    void SetUseVisibilityCulling();
    void SetVisible(bool visible);
    int GetVisibleRendererCount() const { return m_VisibleRendererCount; }

    // One step: advance the enabled states to the time, start what the queue allows, sample.
    void UpdateAnimation(double time);
    // Writes the current states into their targets without advancing time.
    void Sample();
    // Aligns the normalized time and speed of the layer's enabled states.
    void SyncLayerTime(int layer);
    // Drops the bindings; they are made again at the next sample.
    void CleanupBoundCurves();

    // Observer callback: the user data is the animation component whose bound target died.
    static void DidDestroyObjectNotification(Object* destroyed, void* userData);

    // What the blend works on, for tools and tests.
    const BoundCurves& GetBoundCurves() const { return m_BoundCurves; }
    const BoundMaterials& GetBoundMaterials() const { return m_BoundMaterials; }
    const AffectedRootTransforms& GetAffectedRootTransforms() const { return m_AffectedRootTransforms; }
    int GetTransformChangedMask() const { return m_TransformChangedMask; }
    int GetDirtyMask() const { return m_DirtyMask; }
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }
    // Linked into the manager's fixed-step list.
    bool IsInFixedUpdateList() const { return m_ManagerNode.IsInList() && m_LinkedToFixedList; }
    ListNode_<Animation>& GetManagerNode() { return m_ManagerNode; }

    // The frame range that asks for no cut.
    static const int kNoCutFrom;
    static const int kNoCutTo;

private:
    friend class AnimationManager;
    // The updates under way, innermost first: a script that an event reaches may destroy the
    // component whose update delivered it.
    struct UpdateGuard
    {
        Animation* animation;
        bool destroyed;
        UpdateGuard* outer;
    };
    static UpdateGuard* s_UpdateGuards;

    AnimationState* NewState(const std::string& name, AnimationClip* clip, int wrapMode);
    AnimationState* CloneAnimation(AnimationState& state);
    // Releases the component's reference, after dropping any queued entry that would start it.
    void ReleaseState(AnimationState* state);
    void ReleaseAnimationStates();
    bool OwnsState(const AnimationState* state) const;
    void ReportWrongState(const AnimationState& state);
    void ReportNotFound(const std::string& name);
    void StartQueuedAnimations(bool& someStateInUse);

    // Binding and blending.
    void RebuildStateForEverything();
    void SortStates();
    void GatherStateDirtyMasks();
    void BlendOptimized();
    void BlendGeneric();
    void BlendAdditive();
    void ObserveBoundTargets();
    void StopObservingBoundTargets();

    int m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    int m_VisibleRendererCount;
    AffectedRootTransforms m_AffectedRootTransforms;
    int m_TransformChangedMask;
    BoundCurves m_BoundCurves;
    BoundMaterials m_BoundMaterials;
    AnimationStates m_AnimationStates;
    UInt32 m_ActiveStateMask;
    int m_DirtyMask;
    ListNode_<Animation> m_ManagerNode;
    SyncLayers m_SyncLayers;
    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    QueuedAnimations m_Queued;
    // Counts every change of m_AnimationStates, so that a walk over them notices what the scripts
    // its events reach did to the list.
    unsigned m_StatesVersion;
    // Whether the component observes the destruction of bound targets.
    bool m_ObservesTargets;
    // Which of the manager's lists the node was last linked into.
    bool m_LinkedToFixedList;
    // The float and bool targets the last sample wrote, one entry per run of curves, heard from
    // once the sample is done. Kept to spare the frame an allocation.
    std::vector<int> m_WrittenFieldTargets;
};

// Writes one clip at one time into the hierarchy below the game object, without a component:
// no blending, no events, no transform-changed notification.
void SampleAnimation(Halvo::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);
