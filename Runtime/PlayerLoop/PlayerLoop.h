#pragma once
// One frame of the engine: every subsystem's per-frame work in one fixed order, with the time
// the main sections took, in host clock ticks, for the statistics the host receives with each
// present.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Time.h"

// Where the frame's time went; reset at the start of every frame but the first.
struct FrameStats
{
    UInt64 fixedBehaviourTime;
    UInt64 physicsTime;
    UInt64 behaviourTime;
    UInt64 delayedCallTime;
    UInt64 skinningTime;
    UInt64 animationTime;
    UInt64 renderTime;
    // Stored, not accumulated.
    SInt32 fixedStepCount;

    void reset();
};

extern FrameStats gFrameStats;
FrameStats& GetFrameStats();

// True until the first frame of the process has started.
extern bool gBeforeFirstFrame;

// One frame; always true. The flag leaves out what needs a screen (the cursor check,
// presenting and rendering); the player passes false.
bool PlayerLoop(bool batchMode);

// Records whether the input manager's mouse position lies on the screen, edges included.
void ProcessMouseInWindow();
