#pragma once
// Where tests put recording stand-ins in place of the subsystems' per-frame work that one frame
// calls. Not a layer hook: the player never replaces any.

// The later subsystems' per-frame work as the loop calls it. Every entry calls that subsystem's
// own service; tests put recording stand-ins in their place.
struct PlayerLoopServices
{
    void (*presentFrame)();
    void (*resetDeviceFrameStats)();
    bool (*beginFrame)();
    void (*endFrame)();
    void (*collectRenderBuffers)();
    void (*collectTextMeshes)();
    void (*resetInterpolatedTransforms)();
    void (*audioFixedUpdate)();
    void (*animationUpdate)();
    void (*physicsFixedUpdate)();
    void (*physicsDynamicUpdate)();
    void (*sendQueuedGUIEvents)();
    void (*updateCharacterControllers)();
    void (*audioUpdate)();
    void (*updateParticleSystems)();
    void (*updateRenderers)();
    void (*updateSkinnedMeshes)();
    void (*renderCameras)();
    void (*repaintGUI)();
    void (*clearIntermediateRenderers)();
};

namespace TestSeams
{
// The subsystems' own services.
const PlayerLoopServices& GetDefaultPlayerLoopServices();
// What the loop calls; the defaults until a test replaces some.
PlayerLoopServices& GetPlayerLoopServices();
}
