#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

// Keyframe curves that animate properties over time.
class AnimationClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AnimationClip, NamedObject)
public:
    explicit AnimationClip(ObjectCreationMode mode) : NamedObject(mode) {}
};
