#pragma once
// Clips for the animation tests, the stored-form fixtures and the clip fuzzer's seeds: every kind
// of curve with every wrap code and stepped keys, and events, made by the engine's own setters.
#include "Runtime/Animation/AnimationClip.h"

#include <string>
#include <vector>

namespace ClipTest
{
// A new clip (its name given) holding two rotation curves, a position and a scale curve, float
// curves of a transform, a component and the same field of two scripts, and four events.
AnimationClip* NewFixtureClip(const std::string& name, PPtr<MonoScript> firstScript = PPtr<MonoScript>::FromInstanceID(2),
    PPtr<MonoScript> secondScript = PPtr<MonoScript>::FromInstanceID(4));
// A new empty clip.
AnimationClip* NewClip(const std::string& name);

// Everything a clip holds, written out, so that two clips compare as text in a failure message.
// A script reference shows the name of its live object, else its identifier.
std::string Describe(AnimationClip& clip);
}
