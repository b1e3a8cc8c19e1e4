#pragma once
// The background-music player's calls, through which voices of native-codec clips play.
// Placeholder: the player keeps its track, running, looping and volume state and answers as
// the real one would, but decodes and plays nothing yet.
class AudioClip;

// Loads the clip as the track to play (replacing the track list unless addToQueue is set); 0
// on success.
int SoundEngine_LoadBackgroundMusicTrack(const AudioClip& clip, unsigned char addToQueue);
// 1 without a player, 0 when running; else starts the first track.
int SoundEngine_StartBackgroundMusic();
// 1 without a player, 0 when not running; else stops at once, whatever stopAtEnd says.
int SoundEngine_StopBackgroundMusic(unsigned char stopAtEnd);
// 1 without a player, 0 when not running; else pauses, leaving the running flag set.
int SoundEngine_PauseBackgroundMusic();
void SoundEngine_SetBackgroundMusicLooping(unsigned char loop);
void SoundEngine_SetMasterVolume(float gain);
// The clip of the current track; null without a player or tracks.
const AudioClip* SoundEngine_GetBackgroundMusicClip();
bool SoundEngine_IsBackgroundMusicPlaying();
// Destroys the player; called at audio shut-down.
void SoundEngine_Teardown();

// What the placeholder player holds, for checks.
struct BackgroundMusicState
{
    bool hasPlayer;
    const AudioClip* clip;
    bool running;
    bool stopAtEnd;
    float masterVolume;
};
BackgroundMusicState SoundEngine_GetState();
