/*
 * Lends render textures and takes them back, keeping lent and returned ones in two sets.
 * GetTempBuffer moves a texture from free to taken or produces one, ReleaseTempBuffer moves it
 * back with the frame number, and GarbageCollect advances that number and destroys what has waited
 * too long. The sets hold references, not raw pointers, so each is resolved and checked for null
 * before use. Screen-relative sizes need the installed viewport hook.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
const int kGracePeriodFrames = 5;
// Temporary textures are hidden and never saved.
const int kTempBufferHideFlags = 4;

RenderBufferManager::TakenTextures s_TakenTextures;
RenderBufferManager::FreeTextures s_FreeTextures;
int s_CurrentRBMFrame = 0;
// Counts textures ever produced and only feeds their names; Cleanup does not reset it.
int s_TempBuffers = 0;
bool NoCurrentCamera(float&, float&)
{
    return false;
}

const CurrentViewportHooks kNoCurrentCamera = {&NoCurrentCamera};
LayerHook<CurrentViewportHooks> gCurrentViewport(kNoCurrentCamera);

bool IsPowerOfTwoBufferSide(int side)
{
    return side > 0 && (unsigned(side) & (unsigned(side) - 1)) == 0;
}

RenderTexture* ResolveTempBuffer(const PPtr<RenderTexture>& reference)
{
    return dynamic_instanceID_cast<RenderTexture*>(reference.GetInstanceID());
}

void DestroyTempBuffer(const PPtr<RenderTexture>& reference)
{
    if (RenderTexture* texture = ResolveTempBuffer(reference))
        DestroyObject(texture);
}
}

int RenderBufferManager::CalcSize(int size, int screen)
{
    switch (size)
    {
    case -1: return screen;
    case -2: return screen >> 1;
    // A third is rounded, while half and a quarter are cut down: 1280 gives 427, not 426.
    case -3: return int(std::lround(double(float(screen) * 0.33333334f)));
    case -4: return screen >> 2;
    // Positive sides pass through too, so a request may mix kinds: 256 by -2 on a 600 pixel high
    // screen is 256 by 300.
    default: return size;
    }
}

void SetCurrentViewportHooks(const CurrentViewportHooks* hooks)
{
    gCurrentViewport.Install(hooks);
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubemap, bool powerOfTwo)
{
    if (width <= 0 || height <= 0)
    {
        float screenWidth = 0.0f, screenHeight = 0.0f;
        if (cubemap || !gCurrentViewport->currentViewport(screenWidth, screenHeight))
            return nullptr;
        width = CalcSize(width, int(screenWidth));
        height = CalcSize(height, int(screenHeight));
    }
    else if (cubemap && (!IsPowerOfTwoBufferSide(width) || width != height))
        return nullptr;

    // The set is ordered by return frame, so the first match has waited longest. An entry that no
    // longer resolves is passed over and stays until GarbageCollect drops it.
    for (FreeTextures::iterator it = s_FreeTextures.begin(); it != s_FreeTextures.end(); ++it)
    {
        RenderTexture* texture = ResolveTempBuffer(it->second);
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat
            || texture->GetIsCubemap() != cubemap || texture->GetIsPowerOfTwo() != powerOfTwo || texture->GetDataWidth() != width
            || texture->GetDataHeight() != height)
            continue;
        // Inserted first: erasing the entry destroys the reference being copied.
        s_TakenTextures.insert(it->second);
        s_FreeTextures.erase(it);
        return texture;
    }

    ++s_TempBuffers;
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    // Set before the sides, because SetWidth and SetHeight derive the UV scale from this flag.
    texture->SetIsPowerOfTwo(powerOfTwo);
    texture->SetHideFlags(kTempBufferHideFlags);
    texture->SetName("TempBuffer " + std::to_string(s_TempBuffers));
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(cubemap);
    s_TakenTextures.insert(PPtr<RenderTexture>(texture));
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    TakenTextures::iterator taken = s_TakenTextures.find(PPtr<RenderTexture>(texture));
    // Also catches a texture released twice, which is already in the free set.
    if (taken == s_TakenTextures.end())
    {
        DebugStringToFile("Attempting to release RenderTexture that were not gotten as a temp buffer", 0,
            "Runtime/Graphics/RenderBufferManager", 201, kLogError, texture);
        return;
    }
    s_TakenTextures.erase(taken);
    s_FreeTextures.insert(std::make_pair(s_CurrentRBMFrame, PPtr<RenderTexture>(texture)));
}

void RenderBufferManager::GarbageCollect()
{
    ++s_CurrentRBMFrame;
    std::vector<PPtr<RenderTexture>> expired;
    for (FreeTextures::iterator it = s_FreeTextures.begin(); it != s_FreeTextures.end();)
    {
        const int age = s_CurrentRBMFrame - it->first;
        // A texture returned at frame 10 survives age 5 at frame 15 and goes at 16. A negative
        // age, a stamp ahead of the counter, goes too.
        if (age > kGracePeriodFrames || age < 0)
        {
            expired.push_back(it->second);
            it = s_FreeTextures.erase(it);
        }
        else
            ++it;
    }
    // Destroyed once out of the pool: destroying one must find the pool consistent.
    for (const PPtr<RenderTexture>& texture : expired)
        DestroyTempBuffer(texture);
}

void RenderBufferManager::Cleanup()
{
    // Copied and cleared before destroying, so that code running during destruction meets empty
    // sets. Borrowers still holding a taken texture lose it here.
    std::vector<PPtr<RenderTexture>> textures(s_TakenTextures.begin(), s_TakenTextures.end());
    for (const FreeTextures::value_type& entry : s_FreeTextures)
        textures.push_back(entry.second);
    s_TakenTextures.clear();
    s_FreeTextures.clear();
    for (const PPtr<RenderTexture>& texture : textures)
        DestroyTempBuffer(texture);
}

const RenderBufferManager::TakenTextures& RenderBufferManager::GetTakenTextures()
{
    return s_TakenTextures;
}

const RenderBufferManager::FreeTextures& RenderBufferManager::GetFreeTextures()
{
    return s_FreeTextures;
}

int RenderBufferManager::GetCurrentFrame()
{
    return s_CurrentRBMFrame;
}
