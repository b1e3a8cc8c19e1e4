#pragma once
// What the device's drawing cost in the current frame; the host receives the draw figures with
// every present.
#include <cstdint>

struct GfxDeviceStats
{
    enum
    {
        // 32-bit words of the per-frame block: the draw time, seven counters, the spare ones.
        kFrameCounterCount = 25,
        kSpareFrameCounters = kFrameCounterCount - 7 - 2,
        kSettingCount = 5
    };

    // Host clock ticks (nanoseconds) spent in GL draw calls.
    uint64_t drawTime;
    // Texture binds and unit disables, and light switches, that reached GL...
    int32_t textureChanges;
    int32_t lightChanges;
    // ... and those the state cache answered.
    int32_t skippedTextureChanges;
    int32_t skippedLightChanges;
    int32_t drawCalls;
    int32_t triangles;
    int32_t vertices;
    // Stay 0 on this device.
    int32_t spareFrameCounters[kSpareFrameCounters];

    // Set once and read by nothing; kept apart from the per-frame block.
    int32_t settings[kSettingCount];

    GfxDeviceStats();
    // Zeroes the per-frame block; the settings stay.
    void ResetFrame();

    void AddDrawCall(int32_t triangleCount, int32_t vertexCount, uint64_t ticks)
    {
        ++drawCalls;
        triangles += triangleCount;
        vertices += vertexCount;
        drawTime += ticks;
    }
};
