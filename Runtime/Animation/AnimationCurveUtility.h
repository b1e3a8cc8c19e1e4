#pragma once
// Operations that build and reshape curves: smooth tangents, in-between keys, moving keys,
// cutting a curve to a frame range and closing it into a loop, keeping rotation keys on one
// hemisphere, and writing a float curve into one component of a vector or rotation curve. Every
// operation that changes keys or slopes clears the curve's cache.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/SerializeTypes.h"

// dy / dx, or zero where |dx| is 0.00001 or less.
template <class T>
T SafeDeltaDivide(const T& dy, float dx)
{
    if (dx > 0.00001f || dx < -0.00001f)
        return CurveValue<T>::Divide(dy, dx);
    return CurveValue<T>::Zero();
}

// The derivative by s of HermiteInterpolate.
template <class T>
T HermiteInterpolateDerived(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    return p0 * (6.0f * s2 - 6.0f * s) + m0 * (3.0f * s2 - 4.0f * s + 1.0f) + m1 * (3.0f * s2 - 2.0f * s) + p1 * (6.0f * s - 6.0f * s2);
}

// The key the segment from lhs to rhs passes through at the time, with its slope there. Outside
// the segment the nearer key holds, flat; on a segment of no length the left key does.
template <class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);
// The same on the curve's segment around the time.
template <class T>
KeyframeTpl<T> CalculateInbetweenKey(const AnimationCurveTpl<T>& curve, float time);

// The smooth tangent of one key: bias 0 averages the slopes of both sides, 1 takes the left one,
// -1 the right one. The end keys take the slope of their one segment.
template <class T>
void RecalculateSplineSlope(AnimationCurveTpl<T>& curve, int key, float bias);
// The same for a curve that loops: the first key's left neighbour is the key before the last.
template <class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int key, float bias);

// Adds a key with smooth tangents, smoothing its neighbours too; its index, or -1 when the time
// is taken.
int AddKeySmoothTangents(AnimationCurve& curve, float time, float value);
// Replaces the key at the index by the new one at the new one's time, kept at the old time when
// the new one would fall within 0.00001 s of another key; the new index, or -1.
int MoveCurveKey(AnimationCurve& curve, int index, KeyframeTpl<float> key);

// Cuts the curve to frames [start, end] of the rate, moved to start at time 0; a curve of fewer
// than two keys, or a cut of no length, becomes empty.
template <class T>
void ClipAnimationCurve(AnimationCurveTpl<T>& curve, int start, int end, float sampleRate);
// Closes the curve into a loop with a copy of its first key at the frame.
template <class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, SInt64 frame, float sampleRate);

// Negates rotation keys so that each lies on the hemisphere of the one before, starting from the
// last key, and gives every key a smooth tangent.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);
// The same for the loop key added last.
void EnsureQuaternionContinuityLoopFrame(AnimationCurveQuat& curve);

// Writes the float curve into component `component` (0 x, 1 y, 2 z, 3 w) of the target: keys at
// every source time (within 0.002 s counts as the same), then the component of every key.
template <class T>
void CombineCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target);
