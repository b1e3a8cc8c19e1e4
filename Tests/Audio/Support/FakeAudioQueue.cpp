/*
 * Plays the platform audio queue's part in the music player's tests. The owner installs a factory,
 * and each queue made there passes its calls, GetProperty aside, through the owner's log, which
 * also decides whether the call succeeds. Enqueued buffers wait in order until a test hands them
 * back, decoded first if the owner asked for that. Changes of the running state are counted and
 * reach the listener only when a test delivers them.
 */
#include "Tests/Audio/Support/FakeAudioQueue.h"

#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/Audio/SoundEngine.h"

#include <cstring>

namespace AudioTest
{
namespace
{
// New is static and is given no owner, so it finds the live one here; only one owner may exist at
// a time.
FakeAudioQueues* gFakeQueues = nullptr;
}

FakeAudioQueues::FakeAudioQueues(bool decode)
    : m_Decode(decode)
{
    gFakeQueues = this;
    TestSeams::SetAudioQueueFactory(&FakeAudioQueues::New);
}

// Teardown comes first: a queue disposed of during it still writes to this object's log and
// counters.
FakeAudioQueues::~FakeAudioQueues()
{
    // The music player made on these queues goes with them.
    SoundEngine_Teardown();
    TestSeams::SetAudioQueueFactory(nullptr);
    gFakeQueues = nullptr;
}

AudioQueueStatus FakeAudioQueues::Record(const std::string& name)
{
    // Logged before the status is looked up, so calls set to fail appear in the log too.
    m_Calls.push_back(name);
    std::map<std::string, AudioQueueStatus>::const_iterator failure = m_Failures.find(name);
    return failure != m_Failures.end() ? failure->second : kAudioQueueNoError;
}

AudioQueueStatus FakeAudioQueues::New(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback, void* userData,
    AudioQueue** queue)
{
    FakeAudioQueues& self = *gFakeQueues;
    const AudioQueueStatus status = self.Record("New");
    // A scripted failure makes no queue: the caller's pointer and the count of queues made stay as
    // they were.
    if (status != kAudioQueueNoError)
        return status;
    // Nothing here owns the queue; it deletes itself in Dispose.
    FakeAudioQueue* made = new FakeAudioQueue(self, format, callback, userData);
    self.m_Current = made;
    ++self.m_Made;
    *queue = made;
    return kAudioQueueNoError;
}

FakeAudioQueue::FakeAudioQueue(FakeAudioQueues& owner, const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback,
    void* userData)
    : m_Owner(owner)
    , m_Format(format)
    , m_Callback(callback)
    , m_UserData(userData)
{
    if (owner.m_Decode)
        m_Decoder.reset(NewNativeAudioDecoder(format));
}

FakeAudioQueue::~FakeAudioQueue()
{
}

AudioQueueStatus FakeAudioQueue::Call(const std::string& name)
{
    return m_Owner.Record(name);
}

AudioQueueStatus FakeAudioQueue::SetProperty(UInt32 property, const void* data, UInt32 size)
{
    // A property other than the magic cookie is logged and stored as the channel layout.
    const bool cookie = property == kAudioQueuePropertyMagicCookie;
    const AudioQueueStatus status = Call(cookie ? "Set magic cookie" : "Set channel layout");
    if (status != kAudioQueueNoError)
        return status;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    (cookie ? m_Cookie : m_Layout).assign(bytes, bytes + size);
    if (cookie && m_Decoder != nullptr)
        m_Decoder->SetMagicCookie(bytes, size);
    return kAudioQueueNoError;
}

AudioQueueStatus FakeAudioQueue::GetProperty(UInt32 property, void* data, UInt32& size)
{
    // The size is the room offered on the way in and the bytes written on the way out. This query
    // is not logged.
    if (property != kAudioQueuePropertyIsRunning || size < sizeof(UInt32))
        return kAudioQueueErrInvalidProperty;
    const UInt32 running = m_Running ? 1 : 0;
    std::memcpy(data, &running, sizeof(running));
    size = sizeof(running);
    return kAudioQueueNoError;
}

AudioQueueStatus FakeAudioQueue::AddPropertyListener(UInt32, AudioQueuePropertyListener* listener, void* userData)
{
    const AudioQueueStatus status = Call("Add listener");
    if (status != kAudioQueueNoError)
        return status;
    m_Listener = listener;
    m_ListenerData = userData;
    return kAudioQueueNoError;
}

AudioQueueStatus FakeAudioQueue::SetParameter(UInt32, float value)
{
    const AudioQueueStatus status = Call("Set volume");
    if (status == kAudioQueueNoError)
        m_Volume = value;
    return status;
}

AudioQueueStatus FakeAudioQueue::AllocateBuffer(UInt32 capacity, AudioQueueBuffer** buffer)
{
    const AudioQueueStatus status = Call("Allocate");
    if (status != kAudioQueueNoError)
        return status;
    // Bytes and buffer are each allocated on their own, so the pointers the player holds stay
    // valid when these vectors grow.
    m_Storage.emplace_back(new std::vector<UInt8>(capacity));
    m_Buffers.emplace_back(new AudioQueueBuffer());
    m_Buffers.back()->mAudioData = m_Storage.back()->data();
    m_Buffers.back()->mAudioDataBytesCapacity = capacity;
    m_Capacities.push_back(capacity);
    *buffer = m_Buffers.back().get();
    return kAudioQueueNoError;
}

AudioQueueStatus FakeAudioQueue::EnqueueBuffer(AudioQueueBuffer* buffer, UInt32 packetCount, const AudioStreamPacketDescription* packets)
{
    const AudioQueueStatus status = Call("Enqueue");
    if (status != kAudioQueueNoError)
        return status;
    FakeEnqueue record;
    record.bytes.assign(buffer->mAudioData, buffer->mAudioData + buffer->mAudioDataByteSize);
    if (packets != nullptr)
        record.packets.assign(packets, packets + packetCount);
    // The queue keeps only the pointer, and decoding reads the buffer when it is handed back. The
    // record has its own copy of the bytes, which survives a refill.
    m_Queued.push_back(std::make_pair(buffer, record.packets));
    m_Enqueues.push_back(record);
    return kAudioQueueNoError;
}

AudioQueueStatus FakeAudioQueue::Prime()
{
    return Call("Prime");
}

AudioQueueStatus FakeAudioQueue::Start()
{
    const AudioQueueStatus status = Call("Start");
    if (status != kAudioQueueNoError)
        return status;
    // Starting again after a pause is no change of the running state, since Pause leaves m_Running
    // set.
    if (!m_Running)
        ++m_RunningChanges;
    m_Running = true;
    m_Paused = false;
    return kAudioQueueNoError;
}

AudioQueueStatus FakeAudioQueue::Pause()
{
    const AudioQueueStatus status = Call("Pause");
    if (status == kAudioQueueNoError)
        m_Paused = true;
    return status;
}

AudioQueueStatus FakeAudioQueue::Stop(bool immediate)
{
    const AudioQueueStatus status = Call(immediate ? "Stop at once" : "Stop after queued");
    if (status != kAudioQueueNoError)
        return status;
    // Only noted here; PlayOut carries out the stop once the queue has run dry.
    if (!immediate)
    {
        m_StopAtEnd = true;
        return kAudioQueueNoError;
    }
    // The state changes before the buffers go back, so a callback that asks already sees a stopped
    // queue.
    if (m_Running)
        ++m_RunningChanges;
    m_Running = false;
    m_Paused = false;
    m_StopAtEnd = false;
    // Every buffer held comes back before the stop returns.
    while (FireCompletion())
    {
    }
    return kAudioQueueNoError;
}

AudioQueueStatus FakeAudioQueue::Flush()
{
    return Call("Flush");
}

AudioQueueStatus FakeAudioQueue::GetCurrentTime(double& sampleTime)
{
    // Decoded samples are interleaved, so 88200 of them in stereo give a time of 44100 frames. The
    // time is written even when the call is set to fail.
    sampleTime = m_Decoder != nullptr && m_Decoder->GetChannels() > 0 ? double(m_DecodedSamples / size_t(m_Decoder->GetChannels())) : 0.0;
    return Call("Current time");
}

AudioQueueStatus FakeAudioQueue::Dispose()
{
    // The status is fetched while the owner can still be reached through this object; the queue is
    // deleted even when that status is a failure.
    const AudioQueueStatus status = Call("Dispose");
    ++m_Owner.m_Disposed;
    if (m_Owner.m_Current == this)
        m_Owner.m_Current = nullptr;
    delete this;
    return status;
}

void FakeAudioQueue::Decode(const AudioQueueBuffer& buffer, const std::vector<AudioStreamPacketDescription>& packets)
{
    std::vector<SInt16> pcm;
    // Without packet descriptions the whole buffer is decoded as one run; otherwise each packet is
    // decoded from its own offset.
    if (packets.empty())
        m_Decoder->Decode(buffer.mAudioData, buffer.mAudioDataByteSize, pcm);
    for (const AudioStreamPacketDescription& packet : packets)
        m_Decoder->Decode(buffer.mAudioData + packet.mStartOffset, packet.mDataByteSize, pcm);
    m_DecodedSamples += pcm.size();
}

bool FakeAudioQueue::FireCompletion()
{
    if (m_Queued.empty())
        return false;
    // Taken off the queue before the callback, which may enqueue the same buffer again or dispose
    // of this queue. No member is touched after it.
    std::pair<AudioQueueBuffer*, std::vector<AudioStreamPacketDescription>> front = m_Queued.front();
    m_Queued.pop_front();
    if (m_Decoder != nullptr)
        Decode(*front.first, front.second);
    m_Callback(m_UserData, this, front.first);
    return true;
}

void FakeAudioQueue::PlayOut(int maxCompletions)
{
    // A callback that disposes of this queue makes a new one, perhaps at the same address.
    FakeAudioQueues& owner = m_Owner;
    const int made = owner.GetMadeCount();
    // The owner is asked before FireCompletion touches this queue. If a callback replaces queue 1
    // at the same address, Current() still matches but the count is 2, and the loop ends.
    for (int i = 0; i < maxCompletions && owner.Current() == this && owner.GetMadeCount() == made && FireCompletion(); ++i)
    {
    }
    // The owner's checks stand first so that members are read only while this queue exists.
    if (owner.Current() != this || owner.GetMadeCount() != made || !m_Queued.empty() || !m_StopAtEnd || !m_Running)
        return;
    m_StopAtEnd = false;
    m_Running = false;
    ++m_RunningChanges;
    DeliverRunningChanges();
}

void FakeAudioQueue::DeliverRunningChanges()
{
    FakeAudioQueues& owner = m_Owner;
    const int made = owner.GetMadeCount();
    while (owner.Current() == this && owner.GetMadeCount() == made && m_RunningChanges > 0)
    {
        // Lowered before the call, as the listener may dispose of the queue. A start and an
        // immediate stop give two calls, both of which find the queue stopped.
        --m_RunningChanges;
        if (m_Listener != nullptr)
            m_Listener(m_ListenerData, this, kAudioQueuePropertyIsRunning);
    }
}
}
