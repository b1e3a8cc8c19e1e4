/*
 * Turns the component's clips into reference-counted playable states and starts, fades, queues and
 * stops them. The states are built from m_Animations on the first request; Play, CrossFade and the
 * queue all end in the CrossFade that works on a state, while Blend changes one state alone. A
 * queued play works on a clone of its state, which waits in m_Queued until StartQueuedAnimations
 * finds its layer, or the whole component, idle. Changes to the state list raise m_StatesVersion,
 * and those that call for new bindings or a new layer order also set bits in m_DirtyMask.
 * AddToManager decides whether the component is linked for updates, so code that changes its
 * conditions has to call it again.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Time.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <climits>

IMPLEMENT_CLASS_HAS_INIT(Animation)

const int Animation::kNoCutFrom = INT_MIN;
const int Animation::kNoCutTo = INT_MAX;

namespace
{
// Both placeholders take the state's name, so Format must be given it twice.
const char kAnimationNotFoundError[] =
    "The animation state %s could not be played because it couldn't be found!\nPlease attach the an animation clip with name %s or "
    "call this function only for existing animations.";
const char kWrongStateError[] =
    "The animation state %s could not be played because it is not attached to the animation component!\nYou have to provide an "
    "animation state that is attached to the same animation component.";
const char kDefaultClipNotFound[] = "Default clip could not be found in attached animations list.";
const char kQueuedCloneSuffix[] = " - Queued Clone";

// The start time for new states; 0 when there is no time manager, so that states can be made
// without one.
double CurrentTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}
} // namespace

// A renderer count of -1 means visibility culling is off, so AddToManager does not hold the
// component back. The dirty mask can start at 0 because building the states sets the rebind bit.
Animation::Animation(ObjectCreationMode mode)
    : Behaviour(mode)
    , m_WrapMode(kWrapInherit)
    , m_PlayAutomatically(true)
    , m_AnimatePhysics(false)
    , m_VisibleRendererCount(-1)
    , m_TransformChangedMask(0)
    , m_ActiveStateMask(0)
    , m_DirtyMask(0)
    , m_ManagerNode(this)
    , m_StatesVersion(0)
    , m_ObservesTargets(false)
    , m_LinkedToFixedList(false)
{
}

Animation::UpdateGuard* Animation::s_UpdateGuards = nullptr;

Animation::~Animation()
{
    // Updates can nest, and more than one on the stack may belong to this component, so the walk
    // marks every matching guard instead of stopping at the first. The flag sits in the guard
    // because an update that resumes afterwards can no longer read the component's own members.
    for (UpdateGuard* guard = s_UpdateGuards; guard != nullptr; guard = guard->outer)
    {
        if (guard->animation == this)
            guard->destroyed = true;
    }
    ReleaseAnimationStates();
    CleanupBoundCurves();
    // CleanupBoundCurves returns early when no curve is bound, so the observer is dropped by a
    // call of its own. After a full cleanup m_ObservesTargets is already false and this returns at
    // once.
    StopObservingBoundTargets();
    m_Queued.clear();
    m_ManagerNode.RemoveFromList();
}

void Animation::InitializeClass()
{
    // Lets data that stores the value as m_PlayFixedFrameRate load into m_AnimatePhysics.
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
}

void Animation::CleanupClass()
{
    // The binder serves the class as a whole, so it goes here and not in the destructor of a
    // single component.
    ReleaseAnimationBinder();
}

// The quoted names identify the fields in saved data. Changing one breaks the match with existing
// data unless a conversion is registered, as InitializeClass does for m_AnimatePhysics.
template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Animation, "m_Animation", kDontAnimate);
    transfer.Transfer(m_Animations, "m_Animations", kDontAnimate);
    transfer.Transfer(m_WrapMode, "m_WrapMode", kDontAnimate);
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kDontAnimate);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Covers a component that is already active when it is loaded from disk; other kinds of awake
    // do not restart playback. Activate starts it in the remaining case.
    if (m_PlayAutomatically && (mode & kDidLoadFromDisk) != 0 && IsActive())
        Play(kPlayStopEverything);
}

void Animation::Activate()
{
    Super::Activate();
    if (m_PlayAutomatically)
        Play(kPlayStopEverything);
}

void Animation::Deactivate(Halvo::DeactivateOperation operation)
{
    // The objects of a level being replaced are destroyed next; what plays stays as it is.
    if (operation == Halvo::kDeactivateForLevelLoad)
        return;
    Super::Deactivate(operation);
    // Drops the states with their times and weights, and the queue with them. The next activation
    // or request builds fresh states from m_Animations.
    ReleaseAnimationStates();
    CleanupBoundCurves();
}

void Animation::AddToManager()
{
    // Unlinking first makes this a full re-evaluation: a component that no longer meets the
    // conditions below ends up out of the list, which SetVisible relies on when the last renderer
    // disappears.
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr)
        return;
    if (IsWorldPlaying())
    {
        // A count of -1 (culling off) passes this test as well as a positive one; only 0 keeps the
        // component out. With no states there is nothing to advance, so BuildAnimationStates calls
        // this method again once it has made some.
        if (GetEnabled() && m_VisibleRendererCount != 0 && IsActive() && !m_AnimationStates.empty())
            manager->Link(*this, m_AnimatePhysics);
    }
    else if (IsActive())
        manager->Link(*this, false);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetClip(PPtr<AnimationClip> clip)
{
    m_Animation = clip;
    SetDirty();
}

void Animation::SetClips(const Animations& clips)
{
    m_Animations = clips;
    SetDirty();
}

void Animation::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    // Overwrites the mode of each existing state, queued clones included, even where a state had
    // been given its own. States made later take m_WrapMode from NewState's callers.
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(wrapMode);
    SetDirty();
}

void Animation::SetPlayAutomatically(bool play)
{
    m_PlayAutomatically = play;
    SetDirty();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    SetDirty();
    // Linking again moves the component to the list that fits the new setting. If it is not linked
    // now, the next AddToManager reads the flag.
    if (m_ManagerNode.IsInList())
    {
        if (AnimationManager* manager = GetAnimationManager())
            manager->Link(*this, m_AnimatePhysics);
    }
}

// The returned state carries one reference owned by the component. The caller must put it in
// m_AnimationStates, and ReleaseState gives the reference back.
AnimationState* Animation::NewState(const std::string& name, AnimationClip* clip, int wrapMode)
{
    AnimationState* state = new AnimationState();
    state->Retain();
    state->Init(name, clip, CurrentTime(), wrapMode);
    return state;
}

void Animation::BuildAnimationStates()
{
    // Does nothing once a single state exists, so a list assigned through SetClips is not read
    // until the states have been released. AddClip and RemoveClip keep both lists in step
    // themselves.
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    m_AnimationStates.reserve(m_Animations.size());
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        // A clip that cannot be found is left out; the others still play.
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        m_AnimationStates.push_back(NewState(clip->GetName(), clip, m_WrapMode));
    }
    ++m_StatesVersion;
    m_DirtyMask |= kRebindDirtyMask;
    AddToManager();
}

// Names are compared exactly and the first match wins. A queued clone has the suffix in its name,
// so asking for "Walk" does not return "Walk - Queued Clone".
AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetName() == name)
            return state;
    }
    return nullptr;
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetClip() == clip)
            return state;
    }
    return nullptr;
}

// Checks that a state still belongs to this component. The pointer is only compared with the list
// and not followed, so one that is no longer listed gives null.
AnimationState* Animation::GetState(AnimationState* state)
{
    BuildAnimationStates();
    return OwnsState(state) ? state : nullptr;
}

int Animation::GetAnimationStateCount()
{
    BuildAnimationStates();
    return int(m_AnimationStates.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= int(m_AnimationStates.size()))
        return nullptr;
    return m_AnimationStates[size_t(index)];
}

bool Animation::OwnsState(const AnimationState* state) const
{
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state) != m_AnimationStates.end();
}

void Animation::ReportWrongState(const AnimationState& state)
{
    ErrorStringObject(Format(kWrongStateError, state.GetName().c_str()), this);
}

void Animation::ReportNotFound(const std::string& name)
{
    ErrorStringObject(Format(kAnimationNotFoundError, name.c_str(), name.c_str()), this);
}

// Having no default clip is an ordinary case and returns false without a message; a default clip
// that no state plays is logged.
bool Animation::Play(int mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    AnimationState* state = GetState(clip);
    if (state == nullptr)
    {
        LogStringObject(kDefaultClipNotFound, this);
        return false;
    }
    Play(*state, mode);
    return true;
}

bool Animation::Play(const std::string& name, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return false;
    }
    Play(*state, mode);
    return true;
}

void Animation::Play(AnimationState& state, int mode)
{
    // Compares the whole value and not a bit: mode 1 queues, while 5 (4 + 1) goes to CrossFade
    // and, through bit 4, affects every layer. A queued play waits for its own layer only.
    if (mode == kPlayEnqueue)
        QueueCrossFade(state, 0.0f, kQueueAfterCurrent, kPlayStopLayer);
    else
        CrossFade(state, 0.0f, mode);
}

void Animation::CrossFade(const std::string& name, float fadeSeconds, int mode)
{
    if (AnimationState* state = GetState(name))
        CrossFade(*state, fadeSeconds, mode);
    else
        ReportNotFound(name);
}

// Raises the target to full weight and takes the others down, in the target's layer or, with bit 4
// set in the mode, in all layers. For example, a target on layer 1 with mode 0 leaves the states
// of layer 0 untouched; with mode 4 they go down too.
void Animation::CrossFade(AnimationState& target, float fadeSeconds, int mode)
{
    const bool everyLayer = (mode & kPlayStopEverything) != 0;
    // Fades of a millisecond or less count as immediate: the target gets full weight at once and
    // the others are stopped with weight 0. Play depends on this by passing 0.
    const bool fades = fadeSeconds > 0.001f;
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!everyLayer && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fades)
                state->SetWeightTarget(1.0f, fadeSeconds, false);
            else
                state->SetWeightTargetImmediate(1.0f, false);
            state->SetupFadeout(fadeSeconds);
            found = true;
        }
        else if (fades)
            state->SetWeightTarget(0.0f, fadeSeconds, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    if (!found)
        ReportWrongState(target);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeSeconds)
{
    if (AnimationState* state = GetState(name))
        Blend(*state, targetWeight, fadeSeconds);
    else
        ReportNotFound(name);
}

// Other states keep their weights, so several can be blended together. Ownership is checked first,
// which leaves a state of another component unchanged.
void Animation::Blend(AnimationState& state, float targetWeight, float fadeSeconds)
{
    if (!OwnsState(&state))
    {
        ReportWrongState(state);
        return;
    }
    state.SetEnabled(true);
    state.SetWeightTarget(targetWeight, fadeSeconds, false);
    state.SetupFadeout(fadeSeconds);
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeSeconds, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeSeconds, queueMode, playMode);
}

// Plays a clone so that the same clip can run again while its original state is still playing. The
// clone joins the state list immediately, even if it has to wait. The play mode is kept with the
// entry because it later decides both what the clone waits for and which layers it fades.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeSeconds, int queueMode, int playMode)
{
    AnimationState* clone = CloneAnimation(state);
    if (clone == nullptr)
    {
        ReportWrongState(state);
        return nullptr;
    }
    // Once it has played and stopped, the clone goes at the next update.
    clone->SetAutoCleanup();
    if (queueMode == kQueueAfterCurrent)
        m_Queued.push_back(QueuedAnimation{playMode, queueMode, fadeSeconds, clone});
    else
        CrossFade(*clone, fadeSeconds, playMode);
    return clone;
}

AnimationState* Animation::CloneAnimation(AnimationState& state)
{
    if (!OwnsState(&state))
        return nullptr;
    // Wrap mode and layer come from the source state, not from the component, since either may
    // have been changed on the state.
    AnimationState* clone = NewState(state.GetName() + kQueuedCloneSuffix, state.GetClip(), state.GetWrapMode());
    clone->SetLayer(state.GetLayer());
    clone->SetClonedCurves(state);
    clone->ClearDirtyMask();
    m_AnimationStates.push_back(clone);
    ++m_StatesVersion;
    // The clone takes its curves from the source state, so only the layer bit is raised and no
    // full rebind is requested.
    m_DirtyMask |= kLayersDirtyMask;
    return clone;
}

void Animation::StartQueuedAnimations(bool& someStateInUse)
{
    for (size_t i = 0; i < m_Queued.size();)
    {
        // Copied by value, because the erase below would leave a reference pointing at another
        // entry or past the end.
        const QueuedAnimation entry = m_Queued[i];
        // An entry that stops everything waits until no state at all is enabled; the others wait
        // for their own layer. Two entries on layer 0 therefore play in turn: starting the first
        // enables its clone, which makes the layer busy when the second is tested.
        const bool due = entry.playOption == kPlayStopEverything ? !IsPlaying() : !IsPlayingLayer(entry.state->GetLayer());
        if (!due)
        {
            ++i;
            continue;
        }
        // The following entry moves into slot i, so the index is not advanced here.
        m_Queued.erase(m_Queued.begin() + std::ptrdiff_t(i));
        CrossFade(*entry.state, entry.fadeSeconds, entry.playOption);
        someStateInUse = true;
    }
}

// Works on the states that exist and does not build any, as there is nothing to stop before the
// first request. Entries in m_Queued are kept.
void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
}

void Animation::Stop(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetName() == name)
        {
            state->Stop();
            return;
        }
    }
}

// Sets only the time; whether a state is enabled and how much it weighs stay the same.
void Animation::Rewind()
{
    for (AnimationState* state : m_AnimationStates)
        state->SetTime(0.0f);
}

void Animation::Rewind(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetName() == name)
        {
            state->SetTime(0.0f);
            return;
        }
    }
}

// Enabled is the sole test, so a state with weight 0 still counts as playing and holds back queued
// entries.
bool Animation::IsPlaying()
{
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetEnabled())
            return true;
    }
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetName() == name)
            return state->GetEnabled();
    }
    return false;
}

bool Animation::IsPlayingLayer(int layer)
{
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetEnabled() && state->GetLayer() == layer)
            return true;
    }
    return false;
}

void Animation::AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame)
{
    // One bound is enough to ask for a cut: frames 10 to kNoCutTo still cut the start.
    const bool cut = !(firstFrame == kNoCutFrom && lastFrame == kNoCutTo);
    AnimationClip* added = &clip;
    // The caller's clip is listed directly only if it needs no change at all. Otherwise a copy is
    // renamed and cut, so other users of the original see no difference.
    if (addLoopFrame || cut || clip.GetName() != newName)
    {
        added = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
        CopySerialized(clip, *added);
        // Must follow CopySerialized, which would otherwise overwrite the name with the source's.
        added->SetName(newName);
        if (addLoopFrame || cut)
            ClipAnimation(*added, firstFrame, lastFrame, addLoopFrame);
        added->AwakeFromLoad(kDefaultAwakeFromLoad);
    }

    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* listed = entry;
        if (listed != nullptr && listed->GetName() == newName)
        {
            // The new clip takes over the old one's place, which keeps the order of the list.
            entry = added;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(added);

    // With no states yet, the first request will build them from the updated list.
    if (m_AnimationStates.empty())
        return;
    m_DirtyMask |= kRebindDirtyMask;
    for (AnimationStates::iterator it = m_AnimationStates.begin(); it != m_AnimationStates.end(); ++it)
    {
        if ((*it)->GetName() == newName)
        {
            // The pointer is saved first because the erase invalidates the iterator. The state
            // leaves the list before it is released, so the list does not hold a state that has
            // been cleaned up.
            AnimationState* state = *it;
            m_AnimationStates.erase(it);
            ReleaseState(state);
            break;
        }
    }
    m_AnimationStates.push_back(NewState(newName, added, m_WrapMode));
    ++m_StatesVersion;
}

void Animation::RemoveClip(const std::string& name)
{
    bool erased = false;
    // Walking backwards keeps the indices still to be visited valid after an erase, and removes
    // every clip with the name, not just the first.
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* listed = m_Animations[i];
        if (listed != nullptr && listed->GetName() == name)
        {
            m_Animations.erase(m_Animations.begin() + std::ptrdiff_t(i));
            erased = true;
        }
    }
    // Without a listed clip the states, their version and the bindings stay as they are.
    if (!erased)
        return;
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetName() == name)
        {
            m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
            ReleaseState(state);
        }
    }
    ++m_StatesVersion;
    m_DirtyMask |= kRebindDirtyMask;
}

// Matches by identity, so another clip with the same name stays.
void Animation::RemoveClip(AnimationClip& clip)
{
    bool erased = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        if (static_cast<AnimationClip*>(m_Animations[i]) == &clip)
        {
            m_Animations.erase(m_Animations.begin() + std::ptrdiff_t(i));
            erased = true;
        }
    }
    if (!erased)
        return;
    // Queued clones of the clip go too, and with them their places in the queue.
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetClip() == &clip)
        {
            m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
            ReleaseState(state);
        }
    }
    ++m_StatesVersion;
    m_DirtyMask |= kRebindDirtyMask;
}

// Keeps m_SyncLayers sorted and free of duplicates. With {0, 2}, adding 1 finds the place of 2 and
// gives {0, 1, 2}; adding 2 again finds it present and changes nothing.
void Animation::SyncLayer(int layer)
{
    SyncLayers::iterator place = std::lower_bound(m_SyncLayers.begin(), m_SyncLayers.end(), layer);
    if (place == m_SyncLayers.end() || *place != layer)
        m_SyncLayers.insert(place, layer);
}

// The caller takes the state out of m_AnimationStates first. This then ends the reference taken in
// NewState; the object itself lives on while something else retains it.
void Animation::ReleaseState(AnimationState* state)
{
    // A queued entry never outlives its clone.
    m_Queued.erase(std::remove_if(m_Queued.begin(), m_Queued.end(), [state](const QueuedAnimation& entry) { return entry.state == state; }),
        m_Queued.end());
    // Cleaned up now even while an update holds it for its events: a state its component let go
    // delivers nothing more.
    state->Cleanup();
    state->Release();
}

void Animation::ReleaseAnimationStates()
{
    AnimationStates states;
    // The swap empties the member list before any state is cleaned up, so nothing that looks at
    // the component during the loop finds a half-released state.
    states.swap(m_AnimationStates);
    for (AnimationState* state : states)
        ReleaseState(state);
    m_Queued.clear();
    ++m_StatesVersion;
}

void Animation::SetUseVisibilityCulling()
{
    // Moves from -1, culling off, to 0, no renderer visible. The component then stays out of the
    // manager's list while the world plays, until SetVisible(true) raises the count.
    if (m_VisibleRendererCount == -1)
        m_VisibleRendererCount = 0;
    if (IsWorldPlaying())
        m_ManagerNode.RemoveFromList();
}

// Counts visible renderers, so calls come in pairs per renderer. From 0, the first true gives 1
// and links the component; a second gives 2 and changes nothing more; only after two calls with
// false is it back at 0 and unlinked.
void Animation::SetVisible(bool visible)
{
    if (m_VisibleRendererCount == -1)
        return;
    // An unpaired "invisible" must not reach -1, which would turn culling off.
    if (visible)
        ++m_VisibleRendererCount;
    else if (m_VisibleRendererCount > 0)
        --m_VisibleRendererCount;
    if (!IsWorldPlaying())
        return;
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToManager();
    // A renderer that has just come into view shows the current pose.
    if (!wasLinked && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}

void Animation::CleanupBoundCurves()
{
    // Done before the early return, so materials are released even when no curve is bound.
    ReleaseBoundMaterials(m_BoundMaterials);
    if (m_BoundCurves.empty())
        return;
    StopObservingBoundTargets();
    m_BoundCurves.clear();
    m_AffectedRootTransforms.clear();
    // Asks for the bindings to be made again; without it the next sample would have no targets to
    // write to.
    m_DirtyMask |= kRebindDirtyMask;
}

void Animation::StopObservingBoundTargets()
{
    if (!m_ObservesTargets)
        return;
    m_ObservesTargets = false;
    // One call ends the observation of all targets. The manager may already be gone, and then only
    // the flag is reset.
    if (NotificationManager* notifications = GetNotificationManager())
        notifications->RemoveObserver(Halvo::kDestroyedComponentNotification, this);
}

void Animation::ObserveBoundTargets()
{
    NotificationManager* notifications = GetNotificationManager();
    if (notifications == nullptr)
        return;
    std::vector<Object*> targets;
    targets.reserve(m_BoundCurves.size());
    for (const BoundCurve& bound : m_BoundCurves)
    {
        if (bound.targetObject != nullptr)
            targets.push_back(bound.targetObject);
    }
    // Many curves can drive the same object, and each object should be observed once. Sorting
    // brings equal pointers together, as unique only removes neighbours: curves on A, B and A
    // become A and B, two observers instead of three.
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (Object* target : targets)
        notifications->AddObserver(Halvo::kDestroyedComponentNotification, &Animation::DidDestroyObjectNotification, this, *target);
    m_ObservesTargets = !targets.empty();
}

void Animation::DidDestroyObjectNotification(Object*, void* userData)
{
    // Drops all bindings, not just those of the destroyed object, so no bound curve keeps a
    // pointer to it. The user data is the component that ObserveBoundTargets registered.
    static_cast<Animation*>(userData)->CleanupBoundCurves();
}
