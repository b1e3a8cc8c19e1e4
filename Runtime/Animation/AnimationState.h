#pragma once
#include "Runtime/BaseClasses/RefCounted.h"

// One clip's playback state inside an animation component; scripts may hold it.
class AnimationState : public RefCounted
{
public:
    AnimationState() {}
    // Called when the animation component drops its last reference.
    void Cleanup() override {}
};
