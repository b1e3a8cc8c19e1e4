#pragma once
// The pool of temporary render textures that image filters, grab and off-screen passes and
// scripts borrow: a request reuses a returned texture of exactly its settings, the oldest first,
// and a returned texture nobody takes for five frames is destroyed.
#include "Runtime/BaseClasses/PPtr.h"

#include <set>
#include <utility>

class RenderTexture;


// The current camera's viewport in pixels, which screen fractions of temporary textures are taken
// of. The camera layer installs it; the default has no camera (false).
struct CurrentViewportHooks
{
    bool (*currentViewport)(float& width, float& height);
};
// Null puts the default back.
void SetCurrentViewportHooks(const CurrentViewportHooks* hooks);

class RenderBufferManager
{
public:
    typedef std::set<PPtr<RenderTexture>> TakenTextures;
    // Ordered by the frame of their return, then by instance ID.
    typedef std::set<std::pair<int, PPtr<RenderTexture>>> FreeTextures;

    // A texture of that size and settings, taken from the pool or new (its target is made when it
    // is first made active). A side of 0 or below is the current camera's viewport side: -1 whole,
    // -2 half, -3 a third, -4 a quarter (other values as they are); null without a current camera
    // then, and for a cube map without a valid size.
    static RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubemap, bool powerOfTwo);
    // Returns the texture to the pool, stamped with the current frame; a texture the pool did not
    // hand out is refused with a message. Null is ignored.
    static void ReleaseTempBuffer(RenderTexture* texture);
    // Once a frame: destroys returned textures older than five frames.
    static void GarbageCollect();
    // Destroys every texture of the pool, taken or returned (a level goes).
    static void Cleanup();

    // The side a request of `size` asks for on a screen side of `screen` pixels.
    static int CalcSize(int size, int screen);

    static const TakenTextures& GetTakenTextures();
    static const FreeTextures& GetFreeTextures();
    static int GetCurrentFrame();
};
