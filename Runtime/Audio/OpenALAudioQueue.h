#pragma once
// The engine's audio queue: a 2D OpenAL source streaming the decoded packets. The owner's calls
// and the callbacks run on the main thread; the streaming thread decodes the queued packets and
// keeps the source's PCM buffers filled. The queue layer's own lock stands between the two.
// Without a sound device a queue takes its buffers and plays nothing.
#include "Runtime/Audio/AudioQueue.h"

#include <deque>
#include <memory>
#include <vector>

class OpenALAudioQueue : public AudioQueue
{
public:
    // The source's PCM: this many OpenAL buffers of this many sample frames each.
    enum
    {
        kPCMBufferCount = 6,
        kPCMBufferFrames = 4096,
    };

    static AudioQueueStatus New(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback, void* userData,
        AudioQueue** queue);

    AudioQueueStatus SetProperty(UInt32 property, const void* data, UInt32 size) override;
    AudioQueueStatus GetProperty(UInt32 property, void* data, UInt32& size) override;
    AudioQueueStatus AddPropertyListener(UInt32 property, AudioQueuePropertyListener* listener, void* userData) override;
    AudioQueueStatus SetParameter(UInt32 parameter, float value) override;
    AudioQueueStatus AllocateBuffer(UInt32 capacity, AudioQueueBuffer** buffer) override;
    AudioQueueStatus EnqueueBuffer(AudioQueueBuffer* buffer, UInt32 packetCount, const AudioStreamPacketDescription* packets) override;
    AudioQueueStatus Prime() override;
    AudioQueueStatus Start() override;
    AudioQueueStatus Pause() override;
    AudioQueueStatus Stop(bool immediate) override;
    AudioQueueStatus Flush() override;
    AudioQueueStatus GetCurrentTime(double& sampleTime) override;
    AudioQueueStatus Dispose() override;

    // The OpenAL source the queue plays through; 0 without a sound device.
    unsigned GetSourceName() const { return m_Source; }
    const std::vector<UInt8>& GetChannelLayout() const { return m_ChannelLayout; }

private:
    struct Buffer : AudioQueueBuffer
    {
        std::vector<UInt8> storage;
        std::vector<AudioStreamPacketDescription> packets;
        // True from the enqueue until the buffer is handed back.
        bool held = false;
    };
    // A callback owed to the owner: a buffer handed back, or (buffer null) the is-running
    // property changed.
    struct Event
    {
        Buffer* buffer;
    };

    OpenALAudioQueue(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback, void* userData);
    ~OpenALAudioQueue() override;

    friend void UpdateAudioQueues();
    friend void DeliverAudioQueueCallbacks();
    friend void SuspendAudioQueues(bool suspend);

    // One pass of the streaming thread, under the lock.
    void Pump();
    // Decodes queued packets until the carried PCM reaches the frames asked for or nothing is
    // queued; buffers whose packets are all decoded are owed back to the owner.
    void DecodeInto(size_t frames);
    bool OwnsBuffer(const AudioQueueBuffer* buffer) const;
    void ApplyGain();
    void SetRunning(bool running);

    AudioStreamBasicDescription m_Format;
    AudioQueueOutputCallback* m_Callback;
    void* m_UserData;
    AudioQueuePropertyListener* m_Listener;
    void* m_ListenerData;
    std::unique_ptr<NativeAudioDecoder> m_Decoder;
    std::vector<UInt8> m_ChannelLayout;
    std::vector<std::unique_ptr<Buffer>> m_Buffers;
    std::deque<Buffer*> m_Queued;
    // The next packet of the front queued buffer to decode.
    size_t m_NextPacket;
    std::deque<Event> m_Events;
    // Decoded samples not yet in an OpenAL buffer.
    std::vector<SInt16> m_Carry;
    bool m_Running;
    bool m_Paused;
    bool m_StopAtEnd;
    bool m_ResetWhenDrained;
    bool m_Suspended;
    float m_Volume;
    unsigned m_Source;
    unsigned m_PCMBuffers[kPCMBufferCount];
    std::vector<unsigned> m_FreePCMBuffers;
    // The frames of each PCM buffer on the source's queue, in queue order, and of those taken
    // off it as played since the start.
    std::deque<size_t> m_QueuedPCMFrames;
    UInt64 m_PlayedFrames;
    int m_PCMFormat;
    // Tells queues apart across their lifetimes, so that a callback owed to a disposed queue
    // is never made to one that happens to reuse its address.
    UInt64 m_Serial;
};

// One pass of the streaming thread over every queue.
void UpdateAudioQueues();
// On the main thread (the audio update): makes the callbacks the queues owe, in the order they
// became due.
void DeliverAudioQueueCallbacks();
// The player's pause: every queue's output holds still, and continues where it was on resume.
// The queues' own state (running, paused) does not change.
void SuspendAudioQueues(bool suspend);
