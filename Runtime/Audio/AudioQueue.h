#pragma once
// The audio queue the background music plays through: an output for one compressed format that
// its owner feeds with buffers of whole packets and that hands each buffer back, through the
// owner's callback, once it has taken the packets in. The engine's queue plays through OpenAL
// (OpenALAudioQueue.h); tests install queues of their own through the factory below.
#include "Runtime/Audio/NativeAudioDecoder.h"

// 0 for success; the codes below otherwise.
typedef SInt32 AudioQueueStatus;

enum AudioQueueStatusCode : SInt32
{
    kAudioQueueNoError = 0,
    kAudioQueueErrInvalidBuffer = -66687,
    kAudioQueueErrInvalidProperty = -66684,
    kAudioQueueErrInvalidPropertySize = -66683,
    kAudioQueueErrInvalidParameter = -66682,
    kAudioQueueErrCannotStart = -66681,
    kAudioQueueErrInvalidDevice = -66680,
    kAudioQueueErrInvalidRunState = -66678,
    kAudioQueueErrUnsupportedFormat = SInt32(FourCharCode("fmt?")),
};

// The properties of a queue.
const UInt32 kAudioQueuePropertyIsRunning = FourCharCode("aqrn");
const UInt32 kAudioQueuePropertyMagicCookie = FourCharCode("aqmc");
const UInt32 kAudioQueuePropertyChannelLayout = FourCharCode("aqcl");
// The parameter of a queue: its volume, a gain from 0 to 1.
const UInt32 kAudioQueueParamVolume = 1;

// One buffer of a queue: its memory and how much of it the owner filled.
struct AudioQueueBuffer
{
    UInt32 mAudioDataBytesCapacity = 0;
    UInt8* mAudioData = nullptr;
    UInt32 mAudioDataByteSize = 0;
};

class AudioQueue;
// Called with a buffer the queue hands back, on the main thread.
typedef void AudioQueueOutputCallback(void* userData, AudioQueue* queue, AudioQueueBuffer* buffer);
// Called when a property the owner listens to changed, on the main thread.
typedef void AudioQueuePropertyListener(void* userData, AudioQueue* queue, UInt32 property);

class AudioQueue
{
public:
    // The magic cookie and the channel layout; no other property can be set.
    virtual AudioQueueStatus SetProperty(UInt32 property, const void* data, UInt32 size) = 0;
    // The is-running property, as a 4-byte value (1 from start until stopped).
    virtual AudioQueueStatus GetProperty(UInt32 property, void* data, UInt32& size) = 0;
    // Only the is-running property can be listened to; one listener at a time.
    virtual AudioQueueStatus AddPropertyListener(UInt32 property, AudioQueuePropertyListener* listener, void* userData) = 0;
    virtual AudioQueueStatus SetParameter(UInt32 parameter, float value) = 0;
    // A buffer of the capacity, owned by the queue until it is disposed.
    virtual AudioQueueStatus AllocateBuffer(UInt32 capacity, AudioQueueBuffer** buffer) = 0;
    // Queues the buffer's filled bytes, with a description of each packet in them for a format
    // whose packets vary (none for packets of one size). The queue keeps the buffer until it
    // hands it back through the callback.
    virtual AudioQueueStatus EnqueueBuffer(AudioQueueBuffer* buffer, UInt32 packetCount, const AudioStreamPacketDescription* packets) = 0;
    // Readies the queue to start at once.
    virtual AudioQueueStatus Prime() = 0;
    // Starts playing, or continues where a pause left off.
    virtual AudioQueueStatus Start() = 0;
    virtual AudioQueueStatus Pause() = 0;
    // At once: playing ends now and every buffer held comes back through the callback before
    // this returns. Otherwise the buffers already queued play to their end first.
    virtual AudioQueueStatus Stop(bool immediate) = 0;
    // Lets the decoder forget the packets it took, once the queued ones are decoded.
    virtual AudioQueueStatus Flush() = 0;
    // The sample frames heard since the queue started playing from its first buffer (a pause
    // holds it still; stopping at once starts it again from 0).
    virtual AudioQueueStatus GetCurrentTime(double& sampleTime) = 0;
    // Stops at once and frees the queue and its buffers; the queue is gone afterwards, and
    // nothing more is called back.
    virtual AudioQueueStatus Dispose() = 0;

protected:
    virtual ~AudioQueue() {}
};

// Makes an output queue for the stream format, calling back with the user data.
typedef AudioQueueStatus NewAudioQueueFunction(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback,
    void* userData, AudioQueue** queue);
AudioQueueStatus NewAudioQueueOutput(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback,
    void* userData, AudioQueue** queue);
