#pragma once
// The background-music player: native-codec clips read packet by packet out of their compressed
// data into the three buffers of an audio queue, looping or stopping at the end of the track,
// at a master gain. Voices of native-codec clips drive it through the SoundEngine_ calls. It
// runs on the main thread: the queue calls back from the audio update.
#include "Runtime/Audio/AudioQueue.h"

class AudioClip;

// Loads the clip as the track to play (replacing the track list unless addToQueue is set); 0
// on success. A clip whose data cannot be played is refused (named in the log once) and leaves
// no track.
int SoundEngine_LoadBackgroundMusicTrack(const AudioClip& clip, unsigned char addToQueue);
// 1 without a player; 0 when running; else starts the track from its first packet. Music that
// is running but paused continues where it was paused.
int SoundEngine_StartBackgroundMusic();
// 1 without a player, 0 when not running; else stops at once, or with stopAtEnd after the
// buffers already queued have played.
int SoundEngine_StopBackgroundMusic(unsigned char stopAtEnd);
// 1 without a player, 0 when not running, 1 without a queue; else pauses the queue, leaving the
// running flag set.
int SoundEngine_PauseBackgroundMusic();
void SoundEngine_SetBackgroundMusicLooping(unsigned char loop);
void SoundEngine_SetMasterVolume(float gain);
// The clip of the current track; null without a player or tracks.
const AudioClip* SoundEngine_GetBackgroundMusicClip();
bool SoundEngine_IsBackgroundMusicPlaying();
// The time in the current track of the sample being heard, within the clip's length: a looping
// track counts each pass from 0. 0 while the music is not running. A damaged MP3 track, which
// plays untrimmed, has passes a little longer than its length; its time is counted as if not.
float SoundEngine_GetBackgroundMusicTime();
// Destroys the player, its queue disposed at once; called at audio shut-down and when a clip
// of the track list is destroyed.
void SoundEngine_Teardown();
// True when a track of the player is the clip.
bool SoundEngine_HoldsClip(const AudioClip& clip);

// The buffer size for about the given seconds of the format, and the whole packets it holds.
void CalculateBytesForTime(const AudioStreamBasicDescription& format, UInt32 maxPacketSize, double seconds, UInt32& bufferByteSize,
    UInt32& numPackets);
// Reads up to numPackets packets of the clip from startPacket into out, as if from a file: on
// return numPackets and numBytes hold what was read (0 at or past the end). With packet
// descriptions, each read packet's description is copied with its offset made relative to the
// first. Never writes more than capacity bytes: the packets that would not fit are left for the
// next read.
int AudioClipReadPackets(const AudioClip& clip, UInt32& numBytes, AudioStreamPacketDescription* packetDescriptions,
    SInt64 startPacket, UInt32& numPackets, void* out, UInt32 capacity);
// True unless a field differs where both sides are non-zero (linear PCM flags normalised).
bool FormatIsEqual(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b);

// What the player holds, for checks.
struct BackgroundMusicState
{
    bool hasPlayer;
    const AudioClip* clip;
    bool running;
    bool paused;
    bool stopAtEnd;
    bool stopping;
    bool newQueueOnStop;
    float masterVolume;
    float volume;
    AudioQueue* queue;
    UInt32 bufferByteSize;
    UInt32 packetsToRead;
    SInt64 currentPacket;
    UInt32 currentTrack;
    size_t trackCount;
    bool prepared;
};
BackgroundMusicState SoundEngine_GetState();
