/*
 * Connects the scripts' audio classes to the engine's clips, sources and audio manager. Calls on
 * an instance resolve the script's reference first and touch the engine object only if that
 * succeeds; otherwise getters give zero or false and other calls do nothing. Listener volume and
 * pause bypass this and go to the audio manager. A macro generates the plain AudioSource
 * properties so that they all follow the same pattern.
 */
#include "Runtime/Export/AudioBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoUtility.h"

float AudioClip_Get_Custom_PropLength(Reference<AudioClip> self)
{
    AudioClip* clip = GetReference(self);
    // The fallback only gives the function something to return once the reference has failed; a
    // length of 0 is not a sign by itself that the clip is empty.
    return clip != nullptr ? clip->GetLength() : 0.0f;
}

bool AudioClip_Get_Custom_PropIsReadyToPlay(Reference<AudioClip> self)
{
    AudioClip* clip = GetReference(self);
    return clip != nullptr && clip->ReadyToPlay();
}

// The listener's volume and pause are the whole program's, so they work without a listener.
float AudioListener_Get_Custom_PropVolume()
{
    return GetAudioManager()->GetVolume();
}

void AudioListener_Set_Custom_PropVolume(float value)
{
    GetAudioManager()->SetVolume(value);
}

bool AudioListener_Get_Custom_PropPause()
{
    return GetAudioManager()->GetPause();
}

void AudioListener_Set_Custom_PropPause(ScriptingBool value)
{
    GetAudioManager()->SetPause(value != 0);
}

// Unlike volume and pause, this setting belongs to one listener, so the call takes an instance and
// has to resolve it.
int AudioListener_Get_Custom_PropVelocityUpdateMode(Reference<AudioListener> self)
{
    AudioListener* listener = GetReference(self);
    return listener != nullptr ? listener->GetVelocityUpdateMode() : 0;
}

void AudioListener_Set_Custom_PropVelocityUpdateMode(Reference<AudioListener> self, int value)
{
    if (AudioListener* listener = GetReference(self))
        listener->SetVelocityUpdateMode(value);
}

// Each use defines one getter and one setter. Read and Write are pasted in as member calls on
// source, and Write must name its argument value, because that is the setter's parameter. Type()
// supplies the fallback: 0 for numbers, false for bool. Loop, for example, becomes
// AudioSource_Get_Custom_PropLoop, returning source->GetLoop(), and a setter calling SetLoop(value
// != 0). SetType is separate because scripts pass booleans as ScriptingBool.
#define HALVO_AUDIO_PROPERTY(Name, Type, SetType, Read, Write) \
    Type AudioSource_Get_Custom_Prop##Name(Reference<AudioSource> self) \
    { \
        AudioSource* source = GetReference(self); \
        return source != nullptr ? Type(source->Read) : Type(); \
    } \
    void AudioSource_Set_Custom_Prop##Name(Reference<AudioSource> self, SetType value) \
    { \
        if (AudioSource* source = GetReference(self)) \
            source->Write; \
    }
HALVO_AUDIO_PROPERTY(Volume, float, float, GetVolume(), SetVolume(value))
HALVO_AUDIO_PROPERTY(Pitch, float, float, GetPitch(), SetPitch(value))
HALVO_AUDIO_PROPERTY(Time, float, float, GetSecPosition(), SetSecPosition(value))
HALVO_AUDIO_PROPERTY(Loop, bool, ScriptingBool, GetLoop(), SetLoop(value != 0))
HALVO_AUDIO_PROPERTY(IgnoreListenerVolume, bool, ScriptingBool, GetIgnoreListenerVolume(), SetIgnoreListenerVolume(value != 0))
HALVO_AUDIO_PROPERTY(PlayOnAwake, bool, ScriptingBool, GetPlayOnAwake(), SetPlayOnAwake(value != 0))
HALVO_AUDIO_PROPERTY(MinVolume, float, float, GetMinVolume(), SetMinVolume(value))
HALVO_AUDIO_PROPERTY(MaxVolume, float, float, GetMaxVolume(), SetMaxVolume(value))
HALVO_AUDIO_PROPERTY(RolloffFactor, float, float, GetRolloffFactor(), SetRolloffFactor(value))
HALVO_AUDIO_PROPERTY(VelocityUpdateMode, int, int, GetVelocityUpdateMode(), SetVelocityUpdateMode(value))
#undef HALVO_AUDIO_PROPERTY

MonoObject* AudioSource_Get_Custom_PropClip(Reference<AudioSource> self)
{
    AudioSource* source = GetReference(self);
    return source != nullptr ? ObjectToMonoObjectImpl(source->GetAudioClip()) : nullptr;
}

// A null or destroyed clip takes the clip away.
void AudioSource_Set_Custom_PropClip(Reference<AudioSource> self, Reference<AudioClip> clip)
{
    // The source is required but the clip is optional, hence the two different lookups; using
    // GetReference for the clip would treat clearing it as an error.
    if (AudioSource* source = GetReference(self))
        source->SetAudioClip(GetReferenceOptional(clip));
}

void AudioSource_CUSTOM_Play(Reference<AudioSource> self)
{
    if (AudioSource* source = GetReference(self))
        source->Play();
}

void AudioSource_CUSTOM_Stop(Reference<AudioSource> self)
{
    if (AudioSource* source = GetReference(self))
        source->Stop();
}

void AudioSource_CUSTOM_Pause(Reference<AudioSource> self)
{
    if (AudioSource* source = GetReference(self))
        source->Pause();
}

bool AudioSource_Get_Custom_PropIsPlaying(Reference<AudioSource> self)
{
    AudioSource* source = GetReference(self);
    return source != nullptr && source->IsPlaying();
}

void AudioSource_CUSTOM_PlayOneShot(Reference<AudioSource> self, Reference<AudioClip> clip, float volumeScale)
{
    AudioSource* source = GetReference(self);
    if (source == nullptr)
        return;
    // The clip is required here, unlike in the clip property, because PlayOneShot takes it by
    // reference and a null pointer must not be dereferenced. The source is resolved first, so when
    // both are missing only the source's failure is dealt with.
    AudioClip* played = GetReference(clip);
    if (played == nullptr)
        return;
    source->PlayOneShot(*played, volumeScale);
}
