#include "Runtime/Audio/SoundEngine.h"

#include <vector>

namespace
{
// The one player, made on the first load.
struct BackgroundTrackMgr
{
    std::vector<const AudioClip*> tracks;
    bool running = false;
    bool stopAtEnd = true;
};

BackgroundTrackMgr* sBackgroundTrackMgr = nullptr;
float gMasterVolumeGain = 1.0f;
}

int SoundEngine_LoadBackgroundMusicTrack(const AudioClip& clip, unsigned char addToQueue)
{
    if (sBackgroundTrackMgr == nullptr)
        sBackgroundTrackMgr = new BackgroundTrackMgr();
    if (!addToQueue)
    {
        sBackgroundTrackMgr->running = false;
        sBackgroundTrackMgr->tracks.clear();
    }
    sBackgroundTrackMgr->tracks.push_back(&clip);
    return 0;
}

int SoundEngine_StartBackgroundMusic()
{
    if (sBackgroundTrackMgr == nullptr)
        return 1;
    if (sBackgroundTrackMgr->running)
        return 0;
    if (sBackgroundTrackMgr->tracks.empty())
        return 1;
    sBackgroundTrackMgr->running = true;
    return 0;
}

int SoundEngine_StopBackgroundMusic(unsigned char)
{
    if (sBackgroundTrackMgr == nullptr)
        return 1;
    if (!sBackgroundTrackMgr->running)
        return 0;
    sBackgroundTrackMgr->running = false;
    return 0;
}

int SoundEngine_PauseBackgroundMusic()
{
    if (sBackgroundTrackMgr == nullptr)
        return 1;
    return 0;
}

void SoundEngine_SetBackgroundMusicLooping(unsigned char loop)
{
    if (sBackgroundTrackMgr != nullptr)
        sBackgroundTrackMgr->stopAtEnd = !loop;
}

void SoundEngine_SetMasterVolume(float gain)
{
    gMasterVolumeGain = gain;
}

const AudioClip* SoundEngine_GetBackgroundMusicClip()
{
    if (sBackgroundTrackMgr == nullptr || sBackgroundTrackMgr->tracks.empty())
        return nullptr;
    return sBackgroundTrackMgr->tracks.front();
}

bool SoundEngine_IsBackgroundMusicPlaying()
{
    return sBackgroundTrackMgr != nullptr && sBackgroundTrackMgr->running;
}

void SoundEngine_Teardown()
{
    delete sBackgroundTrackMgr;
    sBackgroundTrackMgr = nullptr;
}

BackgroundMusicState SoundEngine_GetState()
{
    BackgroundMusicState state;
    state.hasPlayer = sBackgroundTrackMgr != nullptr;
    state.clip = SoundEngine_GetBackgroundMusicClip();
    state.running = SoundEngine_IsBackgroundMusicPlaying();
    state.stopAtEnd = sBackgroundTrackMgr != nullptr ? sBackgroundTrackMgr->stopAtEnd : true;
    state.masterVolume = gMasterVolumeGain;
    return state;
}
