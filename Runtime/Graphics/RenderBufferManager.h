#pragma once

// Pools temporary render textures between frames.
class RenderBufferManager
{
public:
    // Releases all pooled temporary render textures.
    void Cleanup() {}
    // Destroys pooled free textures that have not been used for a few frames.
    void GarbageCollect() {}
};

RenderBufferManager& GetRenderBufferManager();
