#pragma once
// Sound with no sound card behind it: OpenAL Soft's loopback device, which mixes only when asked,
// as stereo floats with HRTF and the output limiter off, so that the same calls give the same
// samples on every run. The test programs hear the engine through it, and a fixed-clock run of
// the player mixes its sound through it in step with its frames.
#include "Runtime/Audio/AudioDevice.h"

// The offline device's sample rate.
const int kOfflineAudioFrequency = 44100;

// Opens the loopback device and makes its context (the audio manager's start-up calls it).
const AudioDeviceFactory& GetOfflineAudioDeviceFactory();
// True while an offline device is open.
bool IsOfflineAudioOpen();

// Mixes the next frames of every playing voice as interleaved left and right samples into
// stereo (2 × frames floats); false, with nothing written, when no offline device is open.
bool RenderOfflineAudio(float* stereo, int frames);

// Makes the sound of this process offline: the next audio start-up opens the offline device, and
// the streaming thread's passes are left to MixOfflineAudio. Called before anything else calls
// OpenAL, it also keeps OpenAL from opening any sound server or device of the system.
void UseOfflineAudioOutput();
// The streaming pass the thread would have made (none while sound is paused), then the frames
// mixed as RenderOfflineAudio mixes them.
bool MixOfflineAudio(float* stereo, int frames);
