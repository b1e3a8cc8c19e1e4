#pragma once
// The native side of the scripts' audio classes: clips, the listener and sources. Each call
// resolves its component or clip as a required argument and reads a field or calls one operation
// of the audio subsystem; the listener's volume and pause act on the audio manager.
#include "Runtime/Mono/InternalCallFrame.h"

class AudioClip;
class AudioListener;
class AudioSource;

float AudioClip_Get_Custom_PropLength(Reference<AudioClip> self);
bool AudioClip_Get_Custom_PropIsReadyToPlay(Reference<AudioClip> self);

float AudioListener_Get_Custom_PropVolume();
void AudioListener_Set_Custom_PropVolume(float value);
bool AudioListener_Get_Custom_PropPause();
void AudioListener_Set_Custom_PropPause(ScriptingBool value);
int AudioListener_Get_Custom_PropVelocityUpdateMode(Reference<AudioListener> self);
void AudioListener_Set_Custom_PropVelocityUpdateMode(Reference<AudioListener> self, int value);

#define HALVO_AUDIO_PROPERTY(Name, Type, SetType) \
    Type AudioSource_Get_Custom_Prop##Name(Reference<AudioSource> self); \
    void AudioSource_Set_Custom_Prop##Name(Reference<AudioSource> self, SetType value);
HALVO_AUDIO_PROPERTY(Volume, float, float)
HALVO_AUDIO_PROPERTY(Pitch, float, float)
HALVO_AUDIO_PROPERTY(Time, float, float)
HALVO_AUDIO_PROPERTY(Loop, bool, ScriptingBool)
HALVO_AUDIO_PROPERTY(IgnoreListenerVolume, bool, ScriptingBool)
HALVO_AUDIO_PROPERTY(PlayOnAwake, bool, ScriptingBool)
HALVO_AUDIO_PROPERTY(MinVolume, float, float)
HALVO_AUDIO_PROPERTY(MaxVolume, float, float)
HALVO_AUDIO_PROPERTY(RolloffFactor, float, float)
HALVO_AUDIO_PROPERTY(VelocityUpdateMode, int, int)
#undef HALVO_AUDIO_PROPERTY
MonoObject* AudioSource_Get_Custom_PropClip(Reference<AudioSource> self);
void AudioSource_Set_Custom_PropClip(Reference<AudioSource> self, Reference<AudioClip> clip);
void AudioSource_CUSTOM_Play(Reference<AudioSource> self);
void AudioSource_CUSTOM_Stop(Reference<AudioSource> self);
void AudioSource_CUSTOM_Pause(Reference<AudioSource> self);
bool AudioSource_Get_Custom_PropIsPlaying(Reference<AudioSource> self);
void AudioSource_CUSTOM_PlayOneShot(Reference<AudioSource> self, Reference<AudioClip> clip, float volumeScale);
