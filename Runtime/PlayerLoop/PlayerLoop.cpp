/*
 * Runs one frame by calling the subsystems in a fixed order through gServices, a table of function
 * pointers that tests can rewrite. The small functions behind the table look their manager up at
 * the moment of the call, and those that receive a pointer skip their work when it is null.
 * PlayerLoop first presents what the previous call drew, then updates time, loads a wanted level,
 * handles input, runs the fixed steps, updates behaviours and renderers, and draws. The time of
 * the main sections is added up in gFrameStats, which keeps its values after the call until the
 * next one has presented.
 */
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/RefCounted.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/PlayerLoop/CaptureScreenshot.h"
#include "Runtime/PlayerLoop/DrawingPreparation.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Runtime/Utilities/Time.h"

#include <ctime>

FrameStats gFrameStats = {};
bool gBeforeFirstFrame = true;

void FrameStats::reset()
{
    fixedBehaviourTime = 0;
    physicsTime = 0;
    behaviourTime = 0;
    delayedCallTime = 0;
    skinningTime = 0;
    animationTime = 0;
    renderTime = 0;
    fixedStepCount = 0;
}

FrameStats& GetFrameStats()
{
    return gFrameStats;
}

namespace
{
// Adds the ticks between its construction and its end to a statistics field.
class TimedSection
{
public:
    explicit TimedSection(UInt64& field) : m_Field(field), m_Start(GetHostTicks()) {}
    ~TimedSection()
    {
        // Both readings are unsigned, so a clock that stepped back would wrap to a huge value:
        // start 100 and end 90 add 0 here, not 2^64 - 10. A section adds to its field, so several
        // in one frame sum up.
        const UInt64 end = GetHostTicks();
        m_Field += end > m_Start ? end - m_Start : 0;
    }
    TimedSection(const TimedSection&) = delete;
    TimedSection& operator=(const TimedSection&) = delete;

private:
    UInt64& m_Field;
    UInt64 m_Start;
};

void PresentFrame()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->PresentFrame();
}

void ResetDeviceFrameStats()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->GetStats().ResetFrame();
}

// Without a device there is nothing to draw with.
bool BeginFrame()
{
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr && device->BeginFrame();
}

void EndFrame()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->EndFrame();
}

void CollectRenderBuffers()
{
    RenderBufferManager::GarbageCollect();
}

void CollectTextMeshes()
{
    TextMeshGenerator2::GarbageCollect();
}

void ResetInterpolatedTransforms()
{
    if (PhysicsManager* physics = GetPhysicsManager())
        physics->ResetInterpolatedTransformPosition();
}

void AudioFixedUpdate()
{
    if (AudioManager* audio = GetAudioManager())
        audio->FixedUpdate();
}

void AnimationUpdate()
{
    if (AnimationManager* animation = GetAnimationManager())
        animation->Update();
}

void PhysicsFixedUpdate()
{
    if (PhysicsManager* physics = GetPhysicsManager())
        physics->FixedUpdate();
}

void PhysicsDynamicUpdate()
{
    if (PhysicsManager* physics = GetPhysicsManager())
        physics->DynamicUpdate();
}

void SendQueuedGUIEvents()
{
    GetGUIManager().SendQueuedEvents();
}

void UpdateCharacterControllers()
{
    CharacterController::UpdateControllers();
}

void AudioUpdate()
{
    if (AudioManager* audio = GetAudioManager())
        audio->Update();
}

void UpdateParticleSystems()
{
    ParticleEmitter::UpdateAllParticleSystems();
}

void UpdateRenderers()
{
    Renderer::UpdateAllRenderers();
}

void UpdateSkinnedMeshes()
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
}

void RenderCameras()
{
    if (RenderManager* render = GetRenderManager())
        render->RenderCameras();
}

void RepaintGUI()
{
    GetGUIManager().Repaint();
}

void ClearIntermediateRenderers()
{
    if (Halvo::Scene* scene = Halvo::GetScene())
        scene->ClearIntermediateRenderers();
}

// Entries are matched to the members of PlayerLoopServices by position. Nineteen of the twenty
// share one signature, so two swapped entries would still compile and run at each other's place in
// the frame.
const PlayerLoopServices kDefaultServices = {
    &PresentFrame,
    &ResetDeviceFrameStats,
    &BeginFrame,
    &EndFrame,
    &CollectRenderBuffers,
    &CollectTextMeshes,
    &ResetInterpolatedTransforms,
    &AudioFixedUpdate,
    &AnimationUpdate,
    &PhysicsFixedUpdate,
    &PhysicsDynamicUpdate,
    &SendQueuedGUIEvents,
    &UpdateCharacterControllers,
    &AudioUpdate,
    &UpdateParticleSystems,
    &UpdateRenderers,
    &UpdateSkinnedMeshes,
    &RenderCameras,
    &RepaintGUI,
    &ClearIntermediateRenderers,
};

// A copy rather than a reference, so a test that replaces entries leaves kDefaultServices intact
// to restore from.
PlayerLoopServices gServices = kDefaultServices;

// PlayerLoop passes 4 before the fixed steps, 1 inside a played fixed step, 2 after the behaviours
// and again after the late behaviours, and 32 after the GUI repaint.
void RunDelayedCalls(int mask)
{
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(mask);
}

template <class Manager>
void RunUpdate(Manager* manager)
{
    if (manager != nullptr)
        manager->Update();
}
}

const PlayerLoopServices& TestSeams::GetDefaultPlayerLoopServices()
{
    return kDefaultServices;
}

PlayerLoopServices& TestSeams::GetPlayerLoopServices()
{
    return gServices;
}

void ProcessMouseInWindow()
{
    ScreenManager& screen = GetScreenManager();
    bool inWindow = false;
    // Without an input manager the cursor counts as outside. On a screen 800 wide, x = 800 is
    // still inside and 800.5 is not.
    if (InputManager* input = GetInputManager())
    {
        const Vector2f& mouse = input->GetMousePosition();
        inWindow = mouse.x >= 0.0f && mouse.x <= float(screen.GetWidth()) && mouse.y >= 0.0f
            && mouse.y <= float(screen.GetHeight());
    }
    screen.SetCursorInWindow(inWindow);
    screen.SetShowCursor(screen.GetShowCursor());
}

bool PlayerLoop(bool batchMode)
{
    const PlayerLoopServices& services = gServices;
    FrameStats& stats = gFrameStats;

    if (!batchMode)
        ProcessMouseInWindow();

    // The frame drawn by the previous call is shown now, with the statistics gathered while it
    // was drawn.
    if (!gBeforeFirstFrame)
    {
        if (!batchMode)
            services.presentFrame();
        services.resetDeviceFrameStats();
        stats.reset();
    }
    gBeforeFirstFrame = false;

    // A false result leaves out the drawing alone: the updates below still run, and endFrame is
    // called either way.
    const bool canDraw = services.beginFrame();
    const bool playing = IsWorldPlaying();

    TimeManager* time = GetTimeManager();
    if (time != nullptr)
        time->Update();

    // Loaded before input and behaviours, so the new level takes part in the whole of this frame's
    // updates.
    if (playing)
        gLoadLevel.LoadLevelIfWanted();

    services.collectRenderBuffers();
    services.collectTextMeshes();

    // A level load may have replaced the managers in their slots.
    time = GetTimeManager();
    if (playing)
    {
        if (InputManager* input = GetInputManager())
            input->ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
    }

    // Coroutine and record handles the collector finalized since the last frame.
    Coroutine::ProcessQueuedCleanups();
    RefCounted::ProcessQueuedScriptReleases();
    {
        TimedSection timed(stats.delayedCallTime);
        RunDelayedCalls(4);
    }

    int stepCount = 0;
    // Steps are taken and counted even when the world is not playing; their work is then left out.
    // If StepFixedTime returns true twice and then false, stepCount ends at 2.
    while (time != nullptr && time->StepFixedTime())
    {
        if (playing)
        {
            // Once per frame, ahead of the first step, so a frame without steps leaves the
            // interpolated transforms alone.
            if (stepCount == 0)
                services.resetInterpolatedTransforms();
            services.audioFixedUpdate();
            {
                // Behaviours and animation run ahead of physics, so the simulation works with what
                // they set in this same step.
                TimedSection timed(stats.fixedBehaviourTime);
                RunUpdate(GetFixedBehaviourManager());
            }
            {
                TimedSection timed(stats.animationTime);
                services.animationUpdate();
            }
            {
                TimedSection timed(stats.physicsTime);
                services.physicsFixedUpdate();
            }
            {
                TimedSection timed(stats.delayedCallTime);
                RunDelayedCalls(1);
            }
        }
        ++stepCount;
        // Fixed-step work may destroy or replace the time manager.
        time = GetTimeManager();
    }
    stats.fixedStepCount = stepCount;

    if (playing)
        services.physicsDynamicUpdate();

    services.sendQueuedGUIEvents();

    {
        TimedSection timed(stats.behaviourTime);
        RunUpdate(GetBehaviourManager());
    }
    {
        TimedSection timed(stats.delayedCallTime);
        RunDelayedCalls(2);
    }
    if (playing)
    {
        {
            // Adds to the same field as the fixed steps do: with 2 played steps, animationTime
            // sums 3 intervals.
            TimedSection timed(stats.animationTime);
            services.animationUpdate();
        }
        services.updateCharacterControllers();
    }
    {
        // Late behaviours run after animation and character controllers and so see the positions
        // these produced this frame.
        TimedSection timed(stats.behaviourTime);
        RunUpdate(GetLateBehaviourManager());
    }
    {
        TimedSection timed(stats.delayedCallTime);
        RunDelayedCalls(2);
    }

    services.audioUpdate();
    services.updateParticleSystems();
    services.updateRenderers();
    {
        TimedSection timed(stats.skinningTime);
        services.updateSkinnedMeshes();
    }
    RunUpdate(GetUpdateManager());

    if (!batchMode && canDraw)
    {
        TimedSection timed(stats.renderTime);
        services.renderCameras();
        services.repaintGUI();
        // Timed as part of renderTime, unlike the other delayed calls, which go to
        // delayedCallTime.
        RunDelayedCalls(32);
        services.clearIntermediateRenderers();
        // A level's first frame has drawn what it shows: the rest of what its play may draw now.
        PrepareDrawingIfAsked();
    }

    UpdateCaptureScreenshot();
    services.endFrame();

    // Ends the input frame last, once behaviours and the GUI have had their chance to read this
    // frame's input. The manager is fetched afresh, as the work above may have replaced it.
    if (InputManager* input = GetInputManager())
        input->InputEndFrame();
    return true;
}
