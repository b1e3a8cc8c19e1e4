#pragma once
// Where tests put a device, a queue or a decoder of their own in place of the engine's. Not layer
// hooks: the player never sets them (the data builder, which plays nothing, sets no device), but
// for the streaming thread's probe, which only the player's crash test sets.
#include "Runtime/Audio/AudioDevice.h"
#include "Runtime/Audio/AudioQueue.h"
#include "Runtime/Audio/VorbisStream.h"

namespace TestSeams
{
// The factory the next audio start-up uses; null for no audio device at all. The engine starts
// with the default one.
void SetAudioDeviceFactory(const AudioDeviceFactory* factory);
const AudioDeviceFactory* GetAudioDeviceFactory();
// The function that makes queues from now on; null for the engine's queue over OpenAL.
void SetAudioQueueFactory(NewAudioQueueFunction* factory);
// Makes the decoder of each newly streamed voice; null for the engine's Vorbis decoder.
void SetAudioStreamDecoderFactory(CreateAudioStreamDecoder* create);
// Called on the streaming thread before each of its passes; null for none.
void SetStreamingThreadProbe(void (*probe)());
}
