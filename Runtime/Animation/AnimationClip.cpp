#include "Runtime/Animation/AnimationClip.h"

IMPLEMENT_CLASS(AnimationClip)
