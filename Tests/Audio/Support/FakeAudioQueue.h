#pragma once
// A scriptable audio queue for the music player's tests: it records what the player asks of it,
// answers with the statuses a test sets, keeps the buffers enqueued until the test hands them
// back one at a time, and reports its running state only when told to. Optionally it decodes
// what it hands back with the engine's decoders, as the real queue would.
#include "Runtime/Audio/AudioQueue.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AudioTest
{
class FakeAudioQueues;

// What one enqueue held, copied when it was enqueued.
struct FakeEnqueue
{
    std::vector<UInt8> bytes;
    std::vector<AudioStreamPacketDescription> packets;
};

class FakeAudioQueue : public AudioQueue
{
public:
    FakeAudioQueue(FakeAudioQueues& owner, const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback, void* userData);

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
    // The frames its decoder produced from the buffers handed back (0 unless it decodes).
    AudioQueueStatus GetCurrentTime(double& sampleTime) override;
    AudioQueueStatus Dispose() override;

    // Hands the oldest queued buffer back to the player; false when none is queued. The player
    // may dispose of this queue in its callback.
    bool FireCompletion();
    // Hands every queued buffer back, as the player refills them, until none is left or the
    // count is reached; then, when a stop after the queued buffers was asked for, stops and
    // tells the listener. The queue may be gone afterwards.
    void PlayOut(int maxCompletions = 1000);
    // Tells the listener of each change of the running state not yet told.
    void DeliverRunningChanges();

    size_t GetQueuedCount() const { return m_Queued.size(); }
    bool IsRunning() const { return m_Running; }
    bool IsPaused() const { return m_Paused; }
    bool IsStoppingAtEnd() const { return m_StopAtEnd; }
    float GetVolume() const { return m_Volume; }
    const AudioStreamBasicDescription& GetFormat() const { return m_Format; }
    const std::vector<UInt8>& GetMagicCookie() const { return m_Cookie; }
    const std::vector<UInt8>& GetChannelLayout() const { return m_Layout; }
    const std::vector<FakeEnqueue>& GetEnqueues() const { return m_Enqueues; }
    const std::vector<UInt32>& GetBufferCapacities() const { return m_Capacities; }
    // Samples the queue's decoder produced from the buffers handed back (decoding queues only).
    size_t GetDecodedSamples() const { return m_DecodedSamples; }

private:
    ~FakeAudioQueue() override;
    // The status the test set for the call, recording the call in the owner's log.
    AudioQueueStatus Call(const std::string& name);
    void Decode(const AudioQueueBuffer& buffer, const std::vector<AudioStreamPacketDescription>& packets);

    FakeAudioQueues& m_Owner;
    AudioStreamBasicDescription m_Format;
    AudioQueueOutputCallback* m_Callback;
    void* m_UserData;
    AudioQueuePropertyListener* m_Listener = nullptr;
    void* m_ListenerData = nullptr;
    std::vector<std::unique_ptr<AudioQueueBuffer>> m_Buffers;
    std::vector<std::unique_ptr<std::vector<UInt8>>> m_Storage;
    std::vector<UInt32> m_Capacities;
    std::deque<std::pair<AudioQueueBuffer*, std::vector<AudioStreamPacketDescription>>> m_Queued;
    std::vector<FakeEnqueue> m_Enqueues;
    std::vector<UInt8> m_Cookie;
    std::vector<UInt8> m_Layout;
    std::unique_ptr<NativeAudioDecoder> m_Decoder;
    size_t m_DecodedSamples = 0;
    int m_RunningChanges = 0;
    bool m_Running = false;
    bool m_Paused = false;
    bool m_StopAtEnd = false;
    float m_Volume = 1.0f;
};

// Installs fake queues as the ones the music player makes, for the life of the object.
class FakeAudioQueues
{
public:
    explicit FakeAudioQueues(bool decode = false);
    ~FakeAudioQueues();
    FakeAudioQueues(const FakeAudioQueues&) = delete;
    FakeAudioQueues& operator=(const FakeAudioQueues&) = delete;

    // The queue made last, while it is not disposed of.
    FakeAudioQueue* Current() const { return m_Current; }
    int GetMadeCount() const { return m_Made; }
    int GetDisposedCount() const { return m_Disposed; }
    // Every call made to the queues, by name ("New", "Start", "Stop at once", ...), in order.
    const std::vector<std::string>& GetCalls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }
    // Makes the named call answer the status from now on (0 again to let it succeed).
    void Fail(const std::string& call, AudioQueueStatus status) { m_Failures[call] = status; }

private:
    friend class FakeAudioQueue;
    static AudioQueueStatus New(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback, void* userData, AudioQueue** queue);
    AudioQueueStatus Record(const std::string& name);

    bool m_Decode;
    FakeAudioQueue* m_Current = nullptr;
    int m_Made = 0;
    int m_Disposed = 0;
    std::vector<std::string> m_Calls;
    std::map<std::string, AudioQueueStatus> m_Failures;
};
}
