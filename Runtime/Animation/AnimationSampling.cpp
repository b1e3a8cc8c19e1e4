// The per-update step of an animation component, the bindings and curve tables it builds lazily,
// the layered blends and the additive pass that write the states' curves into their targets, and
// the one-off sampling of a clip.
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace
{
// A weight counts above this; so does a sum of weights.
const float kWeightEpsilon = 0.0001f;
// The optimised blend keeps one bit per state.
const size_t kMaxOptimizedStates = 31;
// Weight arrays this long stay on the stack.
const size_t kStackWeightStates = 500;

// The working arrays of the layer weights: on the stack for the common counts, on the heap beyond.
class WeightScratch
{
public:
    explicit WeightScratch(size_t count)
    {
        // One group more than states: the first group may stay empty.
        const size_t size = count + 1;
        if (size > kStackWeightStates)
        {
            m_HeapFloats.resize(3 * size);
            m_HeapGroups.resize(size);
            m_Weights = m_HeapFloats.data();
            m_Groups = m_HeapGroups.data();
        }
        else
        {
            m_Weights = m_StackFloats.data();
            m_Groups = m_StackGroups.data();
        }
        m_GroupSums = m_Weights + size;
        m_GroupScales = m_GroupSums + size;
    }
    WeightScratch(const WeightScratch&) = delete;
    WeightScratch& operator=(const WeightScratch&) = delete;

    float* m_Weights;
    float* m_GroupSums;
    float* m_GroupScales;
    // The group of each state, -1 for a state that does not contribute.
    int* m_Groups;

private:
    std::array<float, 3 * kStackWeightStates> m_StackFloats;
    std::array<int, kStackWeightStates> m_StackGroups;
    std::vector<float> m_HeapFloats;
    std::vector<int> m_HeapGroups;
};

// The weight each state has in one target. Higher layers come first and take their weights from
// what remains; a layer whose weights reach 1 leaves nothing below it. The result adds up to 1,
// or is all 0.
template <class Contributes>
void CalculateWeights(const Animation::AnimationStates& states, Contributes contributes, WeightScratch& scratch)
{
    const size_t count = states.size();
    float* weights = scratch.m_Weights;
    float* sums = scratch.m_GroupSums;
    float* scales = scratch.m_GroupScales;
    int* groups = scratch.m_Groups;
    int group = 0;
    int groupLayer = count > 0 ? states[0]->GetLayer() : 0;
    sums[0] = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        if (!contributes(i))
        {
            groups[i] = -1;
            continue;
        }
        const AnimationState& state = *states[i];
        if (state.GetLayer() != groupLayer)
        {
            sums[++group] = 0.0f;
            groupLayer = state.GetLayer();
        }
        groups[i] = group;
        sums[group] += state.GetWeight();
    }
    float remaining = 1.0f;
    for (int g = 0; g <= group; ++g)
    {
        scales[g] = remaining / std::max(sums[g], 1.0f);
        remaining -= remaining * sums[g];
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        weights[i] = groups[i] < 0 ? 0.0f : states[i]->GetWeight() * scales[groups[i]];
        total += weights[i];
    }
    if (total > kWeightEpsilon)
    {
        for (size_t i = 0; i < count; ++i)
            weights[i] /= total;
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            weights[i] = 0.0f;
    }
}

template <class Curve>
const Curve& StateCurveOf(const AnimationState& state, size_t index)
{
    return *static_cast<const Curve*>(state.GetCurves()[index]);
}

bool IsTransformKind(int kind)
{
    return kind == kBindTransformRotation || kind == kBindTransformPosition || kind == kBindTransformScale;
}

// What a clip curve holds.
enum ClipCurveType
{
    kRotationCurve,
    kVectorCurve,
    kFloatCurve,
};

// Whether a curve of the type can feed a target of the kind: a stored clip may name a transform's
// position in a float curve, which must never be read as a vector curve.
bool CurveFitsKind(ClipCurveType type, int word)
{
    const int kind = GetBoundKind(word);
    switch (type)
    {
    case kRotationCurve: return kind == kBindTransformRotation;
    case kVectorCurve: return kind == kBindTransformPosition || kind == kBindTransformScale;
    case kFloatCurve: return kind != kUnbound && !IsTransformKind(kind);
    }
    return false;
}

// The script instance a script field's address points into is still the behaviour's.
bool ScriptFieldStillValid(const BoundCurve& bound)
{
    if (bound.scriptInstance == nullptr)
        return true;
    return GetAnimationScriptHooks().scriptInstance(*static_cast<Halvo::Component*>(bound.targetObject)) == bound.scriptInstance;
}

// A float or bool target hears once for each run of consecutive curves that write it. The calls
// are made once everything is written: what a target does on hearing (a behaviour enabled by its
// flag calls its script) must not meet a blend half done.
class FieldTargetAwakener
{
public:
    explicit FieldTargetAwakener(std::vector<int>& targets) : m_Targets(targets), m_Last(nullptr) {}
    FieldTargetAwakener(const FieldTargetAwakener&) = delete;
    FieldTargetAwakener& operator=(const FieldTargetAwakener&) = delete;

    void Wrote(Object* target)
    {
        if (target == m_Last)
            return;
        m_Last = target;
        m_Targets.push_back(target->GetInstanceID());
    }

private:
    std::vector<int>& m_Targets;
    Object* m_Last;
};

// Each target of the list, as long as it lives; false when one of them destroyed the component
// whose guard is given.
bool AwakenWrittenTargets(const std::vector<int>& targets, const bool& destroyed)
{
    // By index: an awakened target may sample this component again.
    for (size_t i = 0; i < targets.size(); ++i)
    {
        Object* target = Object::IDToPointer(targets[i]);
        if (target == nullptr)
            continue;
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        target->SetDirty();
        if (destroyed)
            return false;
    }
    return true;
}

Varnix::FastPropertyName BoundPropertyName(int word)
{
    Varnix::FastPropertyName name;
    name.index = GetBoundPropertyIndex(word);
    return name;
}

// Writes one blended value of a curve of the component's bound list. `visit(f)` calls f(state
// index, weight) for each state counted.
template <class Visit>
void ApplyBlendedCurve(const Animation::AnimationStates& states, size_t index, BoundCurve& bound, BoundMaterials& materials,
    FieldTargetAwakener& awakener, Visit visit)
{
    const int word = bound.targetType;
    switch (GetBoundKind(word))
    {
    case kBindTransformRotation:
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        visit([&](size_t i, float weight) {
            const AnimationState& state = *states[i];
            const Quaternionf q = StateCurveOf<AnimationCurveQuat>(state, index).Evaluate(state.GetWrappedTime());
            // The same rotation either way round: the one nearer the sum so far.
            if (Dot(q, sum) < 0.0f)
                weight = -weight;
            sum = sum + q * weight;
        });
        *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(sum);
        return;
    }
    case kBindTransformPosition:
    case kBindTransformScale:
    {
        Vector3f sum = Vector3f::zero;
        visit([&](size_t i, float weight) {
            const AnimationState& state = *states[i];
            sum += StateCurveOf<AnimationCurveVec3>(state, index).Evaluate(state.GetWrappedTime()) * weight;
        });
        *static_cast<Vector3f*>(bound.targetPtr) = sum;
        if (GetBoundKind(word) == kBindTransformScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
        return;
    }
    default: break;
    }

    float sum = 0.0f;
    visit([&](size_t i, float weight) {
        const AnimationState& state = *states[i];
        sum += StateCurveOf<AnimationCurve>(state, index).Evaluate(state.GetWrappedTime()) * weight;
    });
    switch (GetBoundKind(word))
    {
    case kBindFloat:
    case kBindFloatToBool:
        if (!ScriptFieldStillValid(bound))
            return;
        if (GetBoundKind(word) == kBindFloat)
            *static_cast<float*>(bound.targetPtr) = sum;
        else
            *static_cast<bool*>(bound.targetPtr) = sum > 0.001f || sum < -0.001f;
        awakener.Wrote(bound.targetObject);
        return;
    default: break;
    }
    const size_t record = size_t(intptr_t(bound.targetPtr));
    if (record >= materials.size())
        return;
    Halvo::Material* material = GetInstantiatedMaterial(materials[record]);
    if (material == nullptr)
        return;
    const Varnix::FastPropertyName name = BoundPropertyName(word);
    switch (GetBoundKind(word))
    {
    case kBindMaterialFloat: material->SetFloat(name, sum); break;
    case kBindMaterialColor: material->SetColorIndexed(name, GetBoundComponent(word), sum); break;
    case kBindMaterialTextureRotation: material->SetTextureRotation(name, sum); break;
    case kBindMaterialScaleAndOffset: material->SetTextureScaleAndOffsetIndexed(name, GetBoundComponent(word), sum); break;
    default: break;
    }
}

bool GreaterLayer(const AnimationState* lhs, const AnimationState* rhs)
{
    if (lhs->GetLayer() != rhs->GetLayer())
        return lhs->GetLayer() > rhs->GetLayer();
    return lhs->GetName() > rhs->GetName();
}

Object* ScriptOf(const AnimationClip::FloatCurve& record)
{
    return record.script.GetInstanceID() != 0 ? static_cast<Object*>(PPtr<Object>::FromInstanceID(record.script.GetInstanceID())) : nullptr;
}

// Calls visit(id, curve, type, key count) for every curve of the clip in binding order:
// rotations, positions, scales, then floats.
template <class Visit>
void ForEachClipCurve(AnimationClip& clip, Visit visit)
{
    for (AnimationClip::QuaternionCurve& record : clip.GetRotationCurves())
        visit(CurveID(record.path.c_str(), ClassID(Transform), "m_LocalRotation", nullptr), &record.curve, kRotationCurve,
            record.curve.GetKeyCount());
    for (AnimationClip::Vector3Curve& record : clip.GetPositionCurves())
        visit(CurveID(record.path.c_str(), ClassID(Transform), "m_LocalPosition", nullptr), &record.curve, kVectorCurve,
            record.curve.GetKeyCount());
    for (AnimationClip::Vector3Curve& record : clip.GetScaleCurves())
        visit(CurveID(record.path.c_str(), ClassID(Transform), "m_LocalScale", nullptr), &record.curve, kVectorCurve,
            record.curve.GetKeyCount());
    for (AnimationClip::FloatCurve& record : clip.GetFloatCurves())
        visit(CurveID(record.path.c_str(), record.classID, record.attribute.c_str(), ScriptOf(record)), &record.curve, kFloatCurve,
            record.curve.GetKeyCount());
}
} // namespace

void Animation::SyncLayerTime(int layer)
{
    double weights = 0.0;
    double speeds = 0.0;
    double times = 0.0;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float weight = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetLength();
        // A clip of no length has no normalized time to share.
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        weights += weight;
        speeds += weight * state->GetSpeed() / length;
        times += weight * (state->GetTime() / length);
    }
    if (!(weights > kWeightEpsilon))
        return;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float length = state->GetLength();
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        state->SetSyncedSpeed(float(speeds / weights * length));
        state->SetTime(float(times / weights * length));
    }
}

void Animation::UpdateAnimation(double time)
{
    UpdateGuard guard = {this, false, s_UpdateGuards};
    s_UpdateGuards = &guard;
    struct PopGuard
    {
        UpdateGuard& guard;
        ~PopGuard() { s_UpdateGuards = guard.outer; }
    } pop = {guard};

    for (int layer : m_SyncLayers)
        SyncLayerTime(layer);

    int usedBefore = 0;
    for (AnimationState* state : m_AnimationStates)
        usedBefore += state->ShouldUse() ? 1 : 0;

    AnimationState* stopped = nullptr;
    bool usedAfter = false;
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetEnabled())
        {
            const unsigned version = m_StatesVersion;
            // Held while its events go out: a script they reach may remove it.
            state->Retain();
            const bool fadeStopped = state->UpdateAnimationState(time, this);
            if (guard.destroyed)
            {
                state->Release();
                return;
            }
            if (version != m_StatesVersion)
            {
                // The scripts changed the list: go on from where the state is now, or, if it is gone,
                // from the start (the states already advanced advance no further).
                const AnimationStates::iterator found = std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state);
                state->Release();
                if (found == m_AnimationStates.end())
                {
                    if (stopped != nullptr && !OwnsState(stopped))
                        stopped = nullptr;
                    i = 0;
                    continue;
                }
                i = size_t(found - m_AnimationStates.begin());
            }
            else
                state->Release();
            if (fadeStopped && !state->IsMarkedForDestroy())
                stopped = state;
        }
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
        if (state->ShouldUse())
            usedAfter = true;
        if (state->IsMarkedForDestroy())
        {
            // A finished queued clone.
            m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
            ++m_StatesVersion;
            m_DirtyMask |= kLayersDirtyMask;
            if (stopped == state)
                stopped = nullptr;
            ReleaseState(state);
            continue;
        }
        ++i;
    }

    StartQueuedAnimations(usedAfter);

    // The only state in use ended a fade that stopped it: its last pose is shown once more.
    const bool finalPose = usedBefore == 1 && !usedAfter && stopped != nullptr && OwnsState(stopped);
    if (finalPose)
        stopped->BeginFinalPose();
    if (usedAfter || finalPose)
        Sample();
    if (guard.destroyed)
        return;
    if (finalPose && OwnsState(stopped))
        stopped->EndFinalPose();
}

void Animation::GatherStateDirtyMasks()
{
    for (AnimationState* state : m_AnimationStates)
    {
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
    }
}

void Animation::SortStates()
{
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), &GreaterLayer);
    ++m_StatesVersion;
    m_DirtyMask &= ~kLayersDirtyMask;
    m_ActiveStateMask = 0;
}

void Animation::Sample()
{
    UpdateGuard guard = {this, false, s_UpdateGuards};
    s_UpdateGuards = &guard;
    struct PopGuard
    {
        UpdateGuard& guard;
        ~PopGuard() { s_UpdateGuards = guard.outer; }
    } pop = {guard};

    // A clip changed since the last update has marked its states only: their curve tables point
    // into the clip's old curve lists until the bindings are made again.
    GatherStateDirtyMasks();
    if ((m_DirtyMask & kRebindDirtyMask) != 0)
        RebuildStateForEverything();
    if ((m_DirtyMask & kLayersDirtyMask) != 0)
        SortStates();
    if (m_BoundCurves.empty())
        return;
    m_WrittenFieldTargets.clear();
    if (m_AnimationStates.size() <= kMaxOptimizedStates)
        BlendOptimized();
    else
        BlendGeneric();
    BlendAdditive();
    const int mask = m_TransformChangedMask | (m_AnimatePhysics ? Transform::kAnimatePhysics : 0);
    for (Transform* root : m_AffectedRootTransforms)
        root->SendTransformChanged(mask);
    AwakenWrittenTargets(m_WrittenFieldTargets, guard.destroyed);
}

void Animation::RebuildStateForEverything()
{
    CurveIDLookup lookup;
    for (AnimationState* state : m_AnimationStates)
    {
        if (AnimationClip* clip = state->GetClip())
            ForEachClipCurve(*clip, [&lookup](const CurveID& id, const void*, ClipCurveType, int) { lookup.insert(std::make_pair(id, int(lookup.size()))); });
    }

    StopObservingBoundTargets();
    ReleaseBoundMaterials(m_BoundMaterials);
    Transform* root = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (root != nullptr)
        GetAnimationBinder().BindCurves(lookup, *root, m_BoundCurves, m_BoundMaterials, m_AffectedRootTransforms, m_TransformChangedMask);
    else
    {
        lookup.clear();
        m_BoundCurves.clear();
        m_AffectedRootTransforms.clear();
        m_TransformChangedMask = 0;
    }
    ObserveBoundTargets();

    const int count = int(m_BoundCurves.size());
    for (AnimationState* state : m_AnimationStates)
    {
        state->AllocateCurves(count);
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        AnimationState::StateCurve* curves = state->GetCurves();
        ForEachClipCurve(*clip, [&](const CurveID& id, const void* curve, ClipCurveType type, int keyCount) {
            // A curve of one key is a constant the blend never applies.
            if (keyCount < 2)
                return;
            const CurveIDLookup::const_iterator found = lookup.find(id);
            if (found == lookup.end())
                return;
            const BoundCurve& bound = m_BoundCurves[size_t(found->second)];
            if (!CurveFitsKind(type, bound.targetType))
                return;
            if (IsTransformKind(bound.targetType) && !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                return;
            curves[found->second] = curve;
        });
    }
    m_ActiveStateMask = 0;
    m_DirtyMask &= ~kRebindDirtyMask;
}

void Animation::BlendOptimized()
{
    const AnimationStates& states = m_AnimationStates;
    UInt32 active = 0;
    for (size_t i = 0; i < states.size(); ++i)
    {
        if (states[i]->ShouldUse() && states[i]->GetBlendMode() == kStateBlendMix)
            active |= 1u << i;
    }
    if (active != m_ActiveStateMask)
    {
        m_ActiveStateMask = active;
        for (size_t index = 0; index < m_BoundCurves.size(); ++index)
        {
            UInt32 mask = 0;
            for (size_t i = 0; i < states.size(); ++i)
            {
                if ((active & (1u << i)) != 0 && states[i]->GetCurves()[index] != nullptr)
                    mask |= 1u << i;
            }
            m_BoundCurves[index].targetStateMask = mask;
        }
    }
    if (m_ActiveStateMask == 0)
        return;

    WeightScratch scratch(states.size());
    UInt32 weightsMask = m_BoundCurves[0].targetStateMask;
    auto inMask = [&weightsMask](size_t i) { return (weightsMask & (1u << i)) != 0; };
    CalculateWeights(states, inMask, scratch);
    FieldTargetAwakener awakener(m_WrittenFieldTargets);
    for (size_t index = 0; index < m_BoundCurves.size(); ++index)
    {
        BoundCurve& bound = m_BoundCurves[index];
        const UInt32 mask = bound.targetStateMask;
        if (mask == 0)
            continue;
        if (mask != weightsMask)
        {
            weightsMask = mask;
            CalculateWeights(states, inMask, scratch);
        }
        const float* weights = scratch.m_Weights;
        ApplyBlendedCurve(states, index, bound, m_BoundMaterials, awakener, [&](auto apply) {
            for (UInt32 bits = mask; bits != 0; bits &= bits - 1)
            {
                const size_t i = size_t(__builtin_ctz(bits));
                apply(i, weights[i]);
            }
        });
    }
}

void Animation::BlendGeneric()
{
    const AnimationStates& states = m_AnimationStates;
    WeightScratch scratch(states.size());
    FieldTargetAwakener awakener(m_WrittenFieldTargets);
    for (size_t index = 0; index < m_BoundCurves.size(); ++index)
    {
        auto contributes = [&](size_t i) {
            const AnimationState& state = *states[i];
            return state.ShouldUse() && state.GetBlendMode() == kStateBlendMix && state.GetCurves()[index] != nullptr;
        };
        CalculateWeights(states, contributes, scratch);
        const float* weights = scratch.m_Weights;
        bool counted = false;
        for (size_t i = 0; i < states.size() && !counted; ++i)
            counted = states[i]->GetCurves()[index] != nullptr && weights[i] > kWeightEpsilon;
        if (!counted)
            continue;
        ApplyBlendedCurve(states, index, m_BoundCurves[index], m_BoundMaterials, awakener, [&](auto apply) {
            for (size_t i = 0; i < states.size(); ++i)
            {
                if (states[i]->GetCurves()[index] != nullptr && weights[i] > kWeightEpsilon)
                    apply(i, weights[i]);
            }
        });
    }
}

void Animation::BlendAdditive()
{
    const AnimationStates& states = m_AnimationStates;
    // Only states that play take part: a stopped state keeps its weight and its curve table, which
    // may refer to a clip that is gone.
    auto adds = [](const AnimationState& state) { return state.ShouldUse() && state.GetBlendMode() == kStateBlendAdd; };
    if (std::none_of(states.begin(), states.end(), [&](const AnimationState* state) { return adds(*state); }))
        return;
    for (size_t index = 0; index < m_BoundCurves.size(); ++index)
    {
        BoundCurve& bound = m_BoundCurves[index];
        const int kind = bound.targetType;
        if (!IsTransformKind(kind))
            continue;
        bool added = false;
        if (kind == kBindTransformRotation)
        {
            Quaternionf target = *static_cast<Quaternionf*>(bound.targetPtr);
            for (const AnimationState* state : states)
            {
                if (!adds(*state) || state->GetCurves()[index] == nullptr)
                    continue;
                const float weight = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                if (!(weight > kWeightEpsilon))
                    continue;
                const AnimationCurveQuat& curve = StateCurveOf<AnimationCurveQuat>(*state, index);
                const Quaternionf delta = Conjugate(curve.GetKey(0).value) * curve.Evaluate(state->GetWrappedTime());
                target = target * Lerp(Quaternionf::identity(), delta, weight);
                added = true;
            }
            if (added)
                *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(target);
            continue;
        }
        Vector3f target = *static_cast<Vector3f*>(bound.targetPtr);
        for (const AnimationState* state : states)
        {
            if (!adds(*state) || state->GetCurves()[index] == nullptr)
                continue;
            const float weight = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
            if (!(weight > kWeightEpsilon))
                continue;
            const AnimationCurveVec3& curve = StateCurveOf<AnimationCurveVec3>(*state, index);
            target += (curve.Evaluate(state->GetWrappedTime()) - curve.GetKey(0).value) * weight;
            added = true;
        }
        if (!added)
            continue;
        *static_cast<Vector3f*>(bound.targetPtr) = target;
        if (kind == kBindTransformScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
    }
}

void SampleAnimation(Halvo::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    Transform* root = gameObject.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    const float wrapped = WrapTime(time, clip.GetRange(), wrapMode);
    AnimationBinder& binder = GetAnimationBinder();
    std::vector<int> written;
    ForEachClipCurve(clip, [&](const CurveID& id, const void* curve, ClipCurveType type, int keyCount) {
        if (keyCount < 2)
            return;
        BoundCurve bound;
        if (!binder.BindCurve(id, bound, *root) || !CurveFitsKind(type, bound.targetType))
            return;
        switch (bound.targetType)
        {
        case kBindTransformRotation:
            *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(static_cast<const AnimationCurveQuat*>(curve)->Evaluate(wrapped));
            break;
        case kBindTransformPosition:
        case kBindTransformScale:
            *static_cast<Vector3f*>(bound.targetPtr) = static_cast<const AnimationCurveVec3*>(curve)->Evaluate(wrapped);
            break;
        case kBindFloat:
            *static_cast<float*>(bound.targetPtr) = static_cast<const AnimationCurve*>(curve)->Evaluate(wrapped);
            break;
        case kBindFloatToBool:
        {
            const float value = static_cast<const AnimationCurve*>(curve)->Evaluate(wrapped);
            *static_cast<bool*>(bound.targetPtr) = value > 0.001f || value < -0.001f;
            break;
        }
        default: return;
        }
        written.push_back(bound.targetObject->GetInstanceID());
    });
    const bool never = false;
    AwakenWrittenTargets(written, never);
}
