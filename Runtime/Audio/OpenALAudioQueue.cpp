/*
 * Plays streams of encoded audio through OpenAL sources behind an Audio Queue style interface. The
 * owner fills buffers and enqueues them; UpdateAudioQueues decodes them into a carry of 16-bit
 * samples, cuts that into PCM buffers and queues those on the source. Buffers used up and changes
 * of the running state become events, which DeliverAudioQueueCallbacks later hands to the owner in
 * order. One recursive mutex guards the state of the queues and the list of live ones, and it is
 * let go before an owner's callback is called. Decoding and playing start once Start has marked
 * the queue running.
 */
#include "Runtime/Audio/OpenALAudioQueue.h"

#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/Audio/OpenALServices.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Utilities/Mutex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Guards every queue's state and the list of queues; recursive, so a call made while a queue
// hands buffers back may take it again.
Mutex gAudioQueueMutex;
// The queues alive now, added by New and taken out by Dispose. The list owns nothing: being in it
// is how a pointer kept across a callback is checked before it is used again.
std::vector<OpenALAudioQueue*> gAudioQueues;
// Gives each queue a number of its own, so that a new queue allocated at a disposed one's address
// is not taken for the old one.
UInt64 gNextAudioQueueSerial = 1;
// Null means that queues are made by OpenALAudioQueue::New.
NewAudioQueueFunction* gNewAudioQueue = nullptr;
}

AudioQueueStatus NewAudioQueueOutput(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback, void* userData,
    AudioQueue** queue)
{
    if (queue == nullptr)
        return kAudioQueueErrInvalidParameter;
    *queue = nullptr;
    // The result is cleared first, so a factory that fails without writing to it still leaves the
    // caller with null.
    NewAudioQueueFunction* make = gNewAudioQueue != nullptr ? gNewAudioQueue : &OpenALAudioQueue::New;
    return make(format, callback, userData, queue);
}

void TestSeams::SetAudioQueueFactory(NewAudioQueueFunction* factory)
{
    gNewAudioQueue = factory;
}

// Checks everything the constructor and the callbacks rely on: the callback is later called
// without a null test, and the constructor uses the decoder it makes at once. The queue joins the
// list before the streaming thread is asked for, and the caller ends its life with Dispose.
AudioQueueStatus OpenALAudioQueue::New(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback, void* userData,
    AudioQueue** queue)
{
    if (queue == nullptr || callback == nullptr)
        return kAudioQueueErrInvalidParameter;
    *queue = nullptr;
    if (!CanDecodeNativeFormat(format, nullptr))
        return kAudioQueueErrUnsupportedFormat;
    OpenALAudioQueue* made = new OpenALAudioQueue(format, callback, userData);
    {
        ScopedLock lock(gAudioQueueMutex);
        gAudioQueues.push_back(made);
    }
    PlayingSource::RequireStreamingThread();
    *queue = made;
    return kAudioQueueNoError;
}

// m_PCMFormat is worked out from m_Decoder, so the decoder has to be declared, and thereby
// initialised, before it. Any channel count but one is played as stereo.
OpenALAudioQueue::OpenALAudioQueue(const AudioStreamBasicDescription& format, AudioQueueOutputCallback* callback, void* userData)
    : m_Format(format)
    , m_Callback(callback)
    , m_UserData(userData)
    , m_Listener(nullptr)
    , m_ListenerData(nullptr)
    , m_Decoder(NewNativeAudioDecoder(format))
    , m_NextPacket(0)
    , m_Running(false)
    , m_Paused(false)
    , m_StopAtEnd(false)
    , m_ResetWhenDrained(false)
    , m_Suspended(false)
    , m_Volume(1.0f)
    , m_Source(0)
    , m_PCMBuffers()
    , m_PlayedFrames(0)
    , m_PCMFormat(m_Decoder->GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16)
    , m_Serial(gNextAudioQueueSerial++)
{
    m_Source = OpenAL::GenSource();
    // Without a source the queue still exists but stays silent: Pump returns at once and
    // GetCurrentTime reports 0.
    if (m_Source == 0)
        return;
    for (unsigned& buffer : m_PCMBuffers)
    {
        buffer = OpenAL::GenBuffer();
        if (buffer != 0)
            m_FreePCMBuffers.push_back(buffer);
    }
    // Music is heard alike wherever the listener stands.
    const ALfloat origin[3] = {0.0f, 0.0f, 0.0f};
    // A position of zero relative to the listener, with no rolloff, keeps distance from changing
    // the level.
    OpenAL::Sourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
    OpenAL::Sourcefv(m_Source, AL_POSITION, origin);
    OpenAL::Sourcefv(m_Source, AL_VELOCITY, origin);
    OpenAL::Sourcef(m_Source, AL_ROLLOFF_FACTOR, 0.0f);
    OpenAL::Sourcef(m_Source, AL_PITCH, 1.0f);
    ApplyGain();
}

OpenALAudioQueue::~OpenALAudioQueue()
{
    if (m_Source == 0)
        return;
    OpenAL::SourceStop(m_Source);
    // OpenAL refuses to delete a buffer that is still attached to a source, so the source is
    // stopped, emptied and deleted before the buffers.
    OpenAL::Sourcei(m_Source, AL_BUFFER, 0);
    OpenAL::DeleteSource(m_Source);
    for (unsigned buffer : m_PCMBuffers)
        OpenAL::DeleteBuffer(buffer);
}

// Compares addresses only and reads nothing through the pointer, so EnqueueBuffer can ask it about
// a foreign pointer before casting it to Buffer.
bool OpenALAudioQueue::OwnsBuffer(const AudioQueueBuffer* buffer) const
{
    for (const std::unique_ptr<Buffer>& own : m_Buffers)
    {
        if (own.get() == buffer)
            return true;
    }
    return false;
}

void OpenALAudioQueue::ApplyGain()
{
    OpenAL::Sourcef(m_Source, AL_GAIN, m_Volume);
}

// Call with the mutex held. An event without a buffer stands for a change of the running state and
// does not carry the new value: a listener that asks GetProperty gets the state of that moment. A
// start and a stop made before delivery give two notices, and both then read 0.
void OpenALAudioQueue::SetRunning(bool running)
{
    m_Running = running;
    m_Events.push_back(Event{nullptr});
}

AudioQueueStatus OpenALAudioQueue::SetProperty(UInt32 property, const void* data, UInt32 size)
{
    if (size > 0 && data == nullptr)
        return kAudioQueueErrInvalidParameter;
    ScopedLock lock(gAudioQueueMutex);
    const UInt8* bytes = static_cast<const UInt8*>(data);
    if (property == kAudioQueuePropertyMagicCookie)
    {
        // A cookie the decoder cannot use leaves it decoding without one.
        m_Decoder->SetMagicCookie(bytes, size);
        return kAudioQueueNoError;
    }
    if (property == kAudioQueuePropertyChannelLayout)
    {
        m_ChannelLayout.assign(bytes, bytes + size);
        return kAudioQueueNoError;
    }
    return kAudioQueueErrInvalidProperty;
}

// size goes in as the room at data and comes back as the bytes written: a caller offering 8 bytes
// gets 4 filled and size set to 4.
AudioQueueStatus OpenALAudioQueue::GetProperty(UInt32 property, void* data, UInt32& size)
{
    if (property != kAudioQueuePropertyIsRunning)
        return kAudioQueueErrInvalidProperty;
    if (data == nullptr || size < sizeof(UInt32))
        return kAudioQueueErrInvalidPropertySize;
    ScopedLock lock(gAudioQueueMutex);
    const UInt32 running = m_Running ? 1 : 0;
    std::memcpy(data, &running, sizeof(running));
    size = sizeof(running);
    return kAudioQueueNoError;
}

AudioQueueStatus OpenALAudioQueue::AddPropertyListener(UInt32 property, AudioQueuePropertyListener* listener, void* userData)
{
    if (property != kAudioQueuePropertyIsRunning)
        return kAudioQueueErrInvalidProperty;
    if (listener == nullptr)
        return kAudioQueueErrInvalidParameter;
    ScopedLock lock(gAudioQueueMutex);
    // A queue has one listener; a second call replaces the first, and null is refused.
    m_Listener = listener;
    m_ListenerData = userData;
    return kAudioQueueNoError;
}

AudioQueueStatus OpenALAudioQueue::SetParameter(UInt32 parameter, float value)
{
    if (parameter != kAudioQueueParamVolume)
        return kAudioQueueErrInvalidParameter;
    ScopedLock lock(gAudioQueueMutex);
    // Clamped to 0 through 1, so 1.5 becomes 1 and -0.2 becomes 0; NaN and the infinities become
    // silence.
    m_Volume = std::isfinite(value) ? std::max(0.0f, std::min(value, 1.0f)) : 0.0f;
    ApplyGain();
    return kAudioQueueNoError;
}

AudioQueueStatus OpenALAudioQueue::AllocateBuffer(UInt32 capacity, AudioQueueBuffer** buffer)
{
    if (buffer == nullptr || capacity == 0)
        return kAudioQueueErrInvalidParameter;
    std::unique_ptr<Buffer> made(new Buffer());
    made->storage.resize(capacity);
    // mAudioData points into storage, so storage must keep its size from here on. The queue owns
    // the buffer, which lives until the queue is disposed of.
    made->mAudioData = made->storage.data();
    made->mAudioDataBytesCapacity = capacity;
    *buffer = made.get();
    ScopedLock lock(gAudioQueueMutex);
    m_Buffers.push_back(std::move(made));
    return kAudioQueueNoError;
}

// Takes a buffer for decoding. It stays held, and cannot be enqueued again, until it is about to
// be handed back through the callback. No packet descriptions means that the whole buffer goes to
// the decoder in one piece.
AudioQueueStatus OpenALAudioQueue::EnqueueBuffer(AudioQueueBuffer* buffer, UInt32 packetCount, const AudioStreamPacketDescription* packets)
{
    ScopedLock lock(gAudioQueueMutex);
    if (buffer == nullptr || !OwnsBuffer(buffer))
        return kAudioQueueErrInvalidBuffer;
    Buffer* own = static_cast<Buffer*>(buffer);
    if (own->held || own->mAudioDataByteSize > own->mAudioDataBytesCapacity)
        return kAudioQueueErrInvalidBuffer;
    if (packetCount > 0 && packets == nullptr)
        return kAudioQueueErrInvalidParameter;
    for (UInt32 i = 0; i < packetCount; ++i)
    {
        // The sign is tested before the cast, and the sum is made in 64 bits so that it cannot
        // wrap at 32. With 1400 bytes filled, a packet at 1000 of 500 bytes ends at 1500 and is
        // refused.
        if (packets[i].mStartOffset < 0 || UInt64(packets[i].mStartOffset) + packets[i].mDataByteSize > own->mAudioDataByteSize)
            return kAudioQueueErrInvalidParameter;
    }
    own->packets.assign(packets, packets + packetCount);
    own->held = true;
    m_Queued.push_back(own);
    return kAudioQueueNoError;
}

AudioQueueStatus OpenALAudioQueue::Prime()
{
    // The streaming thread decodes; a started queue plays as soon as its first PCM is queued.
    return kAudioQueueNoError;
}

// Starts or resumes. With no PCM on the source yet there is nothing to play, and Pump starts the
// source once it has queued some. Only a queue that was not running sends a notice.
AudioQueueStatus OpenALAudioQueue::Start()
{
    ScopedLock lock(gAudioQueueMutex);
    if (!m_Running)
        SetRunning(true);
    m_Paused = false;
    if (!m_Suspended && OpenAL::GetSourcei(m_Source, AL_BUFFERS_QUEUED) > 0)
        OpenAL::SourcePlay(m_Source);
    return kAudioQueueNoError;
}

AudioQueueStatus OpenALAudioQueue::Pause()
{
    ScopedLock lock(gAudioQueueMutex);
    if (m_Running)
    {
        // A paused queue still counts as running, so no notice goes out and Pump goes on filling
        // free PCM buffers without starting the source.
        m_Paused = true;
        OpenAL::SourcePause(m_Source);
    }
    return kAudioQueueNoError;
}

// A stop that is not immediate only sets a flag, and Pump ends the queue when all its sound has
// played. An immediate one drops the sound, puts the decoder and the time back to the start, and
// calls the owner for each buffer before it returns; the running notice waits for
// DeliverAudioQueueCallbacks.
AudioQueueStatus OpenALAudioQueue::Stop(bool immediate)
{
    std::vector<Buffer*> handedBack;
    {
        ScopedLock lock(gAudioQueueMutex);
        if (!immediate)
        {
            // Asked before the start (a track that ends within its first buffers), it applies
            // once the queue runs.
            m_StopAtEnd = true;
            return kAudioQueueNoError;
        }
        // Stopping marks every queued buffer as processed, and OpenAL lets only processed buffers
        // be unqueued.
        OpenAL::SourceStop(m_Source);
        const ALint queued = OpenAL::GetSourcei(m_Source, AL_BUFFERS_QUEUED);
        for (ALint i = 0; i < queued; ++i)
        {
            const ALuint name = OpenAL::SourceUnqueueBuffer(m_Source);
            if (name == 0)
                break;
            m_FreePCMBuffers.push_back(name);
        }
        m_QueuedPCMFrames.clear();
        m_PlayedFrames = 0;
        m_Carry.clear();
        m_Decoder->Reset();
        m_ResetWhenDrained = false;
        // Buffers already owed come back first, then the queued ones, in order.
        std::deque<Event> kept;
        // Running notices not yet delivered keep their places, and the one for this stop is added
        // after them.
        for (const Event& event : m_Events)
        {
            if (event.buffer != nullptr)
                handedBack.push_back(event.buffer);
            else
                kept.push_back(event);
        }
        m_Events.swap(kept);
        handedBack.insert(handedBack.end(), m_Queued.begin(), m_Queued.end());
        m_Queued.clear();
        m_NextPacket = 0;
        // Released before any callback runs, so that the owner can enqueue a buffer again from
        // inside its callback.
        for (Buffer* buffer : handedBack)
            buffer->held = false;
        if (m_Running)
            SetRunning(false);
        m_Paused = false;
        m_StopAtEnd = false;
    }
    const UInt64 serial = m_Serial;
    for (Buffer* buffer : handedBack)
    {
        m_Callback(m_UserData, this, buffer);
        // The owner may have disposed of the queue in its callback.
        ScopedLock lock(gAudioQueueMutex);
        // Being in the list shows that some queue lives at this address, and the serial that it is
        // this one. The list is searched first, because m_Serial of a deleted queue must not be
        // read.
        if (std::find(gAudioQueues.begin(), gAudioQueues.end(), this) == gAudioQueues.end() || m_Serial != serial)
            break;
    }
    return kAudioQueueNoError;
}

// Resets the decoder between two runs of sound. With buffers still waiting, the reset is put off
// until DecodeInto has used the last of them, since they belong to the sound before the flush.
AudioQueueStatus OpenALAudioQueue::Flush()
{
    ScopedLock lock(gAudioQueueMutex);
    if (m_Queued.empty())
        m_Decoder->Reset();
    else
        m_ResetWhenDrained = true;
    return kAudioQueueNoError;
}

AudioQueueStatus OpenALAudioQueue::GetCurrentTime(double& sampleTime)
{
    ScopedLock lock(gAudioQueueMutex);
    sampleTime = 0.0;
    if (m_Source == 0)
        return kAudioQueueNoError;
    // m_PlayedFrames counts only buffers already taken off the source, and the offset covers those
    // still on it, so none counts twice: 8192 frames taken off and an offset of 1000 give 9192.
    UInt64 frames = m_PlayedFrames;
    const ALint state = OpenAL::GetSourcei(m_Source, AL_SOURCE_STATE);
    // The offset counts from the first buffer still on the queue, played or not; a source that
    // ran dry has played every buffer it holds.
    if (state == AL_PLAYING || state == AL_PAUSED)
        frames += UInt64(std::max<ALint>(0, OpenAL::GetSourcei(m_Source, AL_SAMPLE_OFFSET)));
    else if (state == AL_STOPPED)
    {
        for (size_t queued : m_QueuedPCMFrames)
            frames += queued;
    }
    sampleTime = double(frames);
    return kAudioQueueNoError;
}

AudioQueueStatus OpenALAudioQueue::Dispose()
{
    {
        ScopedLock lock(gAudioQueueMutex);
        // Leaving the list and being deleted happen under one lock, so UpdateAudioQueues cannot be
        // pumping the queue meanwhile. Events not yet delivered are dropped, and the queue's
        // buffers go with it.
        gAudioQueues.erase(std::remove(gAudioQueues.begin(), gAudioQueues.end(), this), gAudioQueues.end());
        delete this;
    }
    return kAudioQueueNoError;
}

// Decodes queued buffers until the carry holds the frames asked for or the queue is empty. A
// packet may bring more than was wanted; the surplus stays in the carry for the next PCM buffer.
void OpenALAudioQueue::DecodeInto(size_t frames)
{
    const size_t wanted = frames * size_t(m_Decoder->GetChannels());
    while (m_Carry.size() < wanted && !m_Queued.empty())
    {
        Buffer* buffer = m_Queued.front();
        bool done = true;
        if (buffer->packets.empty())
            m_Decoder->Decode(buffer->mAudioData, buffer->mAudioDataByteSize, m_Carry);
        else
        {
            // m_NextPacket keeps the place within the front buffer from call to call, so a buffer
            // can be decoded partly now and partly later.
            const AudioStreamPacketDescription& packet = buffer->packets[m_NextPacket++];
            m_Decoder->Decode(buffer->mAudioData + packet.mStartOffset, packet.mDataByteSize, m_Carry);
            done = m_NextPacket >= buffer->packets.size();
        }
        if (!done)
            continue;
        m_Queued.pop_front();
        m_NextPacket = 0;
        // The buffer is owed back once it is decoded, before its sound is heard, because the
        // samples are now in the carry.
        m_Events.push_back(Event{buffer});
        if (m_Queued.empty() && m_ResetWhenDrained)
        {
            m_Decoder->Reset();
            m_ResetWhenDrained = false;
        }
    }
}

// One round of streaming, called with the mutex held: takes back played PCM buffers, refills free
// ones, keeps the source playing and carries out a stop asked for at the end.
void OpenALAudioQueue::Pump()
{
    if (m_Source == 0)
        return;
    const ALint processed = OpenAL::GetSourcei(m_Source, AL_BUFFERS_PROCESSED);
    for (ALint i = 0; i < processed; ++i)
    {
        const ALuint name = OpenAL::SourceUnqueueBuffer(m_Source);
        if (name == 0)
            break;
        m_FreePCMBuffers.push_back(name);
        if (!m_QueuedPCMFrames.empty())
        {
            // m_QueuedPCMFrames runs parallel to the source's own queue, so its front is the
            // length of the buffer just unqueued.
            m_PlayedFrames += m_QueuedPCMFrames.front();
            m_QueuedPCMFrames.pop_front();
        }
    }
    if (!m_Running)
        return;
    // Counted in samples, not frames, as the carry is: channels are interleaved.
    const size_t full = size_t(kPCMBufferFrames) * size_t(m_Decoder->GetChannels());
    while (!m_FreePCMBuffers.empty())
    {
        DecodeInto(kPCMBufferFrames);
        if (m_Carry.empty())
            break;
        // A short buffer goes out only when the source would otherwise fall silent, or at the end.
        const bool starving = m_FreePCMBuffers.size() == size_t(kPCMBufferCount);
        // Otherwise the short rest stays in the carry until more data is enqueued.
        if (m_Carry.size() < full && !m_StopAtEnd && !starving)
            break;
        const size_t take = std::min(full, m_Carry.size());
        const unsigned name = m_FreePCMBuffers.back();
        m_FreePCMBuffers.pop_back();
        OpenAL::BufferData(name, m_PCMFormat, m_Carry.data(), ALsizei(take * sizeof(SInt16)), m_Decoder->GetSampleRate());
        OpenAL::SourceQueueBuffer(m_Source, name);
        // Back from samples to frames: 3000 stereo samples are 6000 bytes and 1500 frames.
        m_QueuedPCMFrames.push_back(take / size_t(m_Decoder->GetChannels()));
        m_Carry.erase(m_Carry.begin(), m_Carry.begin() + std::ptrdiff_t(take));
    }
    const ALint queued = OpenAL::GetSourcei(m_Source, AL_BUFFERS_QUEUED);
    // Starts the source once it has sound, and again after it ran dry.
    if (queued > 0 && !m_Paused && !m_Suspended && OpenAL::GetSourcei(m_Source, AL_SOURCE_STATE) != AL_PLAYING)
        OpenAL::SourcePlay(m_Source);
    // The end is reached only when no encoded data, no carried samples and no buffer on the source
    // remain. A last buffer that has just finished is still counted in queued, so the stop then
    // comes a round later, after it is unqueued.
    if (m_StopAtEnd && m_Queued.empty() && m_Carry.empty() && queued == 0)
    {
        m_StopAtEnd = false;
        m_Decoder->Reset();
        SetRunning(false);
    }
}

void UpdateAudioQueues()
{
    // Held for the whole pass, and Pump calls no owner, so the list cannot change under the loop.
    ScopedLock lock(gAudioQueueMutex);
    for (OpenALAudioQueue* queue : gAudioQueues)
        queue->Pump();
}

// Hands over the events of all queues with the mutex released around each call, so an owner can
// use or dispose of queues from its callback. It walks a copy of the list, and a queue made
// meanwhile waits for the next call.
void DeliverAudioQueueCallbacks()
{
    std::vector<std::pair<OpenALAudioQueue*, UInt64>> queues;
    {
        ScopedLock lock(gAudioQueueMutex);
        for (OpenALAudioQueue* queue : gAudioQueues)
            queues.push_back(std::make_pair(queue, queue->m_Serial));
    }
    for (const std::pair<OpenALAudioQueue*, UInt64>& entry : queues)
    {
        OpenALAudioQueue* queue = entry.first;
        for (;;)
        {
            OpenALAudioQueue::Event event;
            AudioQueuePropertyListener* listener = nullptr;
            void* listenerData = nullptr;
            {
                ScopedLock lock(gAudioQueueMutex);
                // A callback may have disposed of this queue, or of the one after it.
                if (std::find(gAudioQueues.begin(), gAudioQueues.end(), queue) == gAudioQueues.end()
                    || queue->m_Serial != entry.second || queue->m_Events.empty())
                    break;
                // Events are taken one at a time, with the queue looked up again before each,
                // because the call before may have deleted it or emptied its events.
                event = queue->m_Events.front();
                queue->m_Events.pop_front();
                // Cleared before the callback, which may want to enqueue the same buffer again.
                if (event.buffer != nullptr)
                    event.buffer->held = false;
                listener = queue->m_Listener;
                listenerData = queue->m_ListenerData;
            }
            if (event.buffer != nullptr)
                queue->m_Callback(queue->m_UserData, queue, event.buffer);
            else if (listener != nullptr)
                listener(listenerData, queue, kAudioQueuePropertyIsRunning);
        }
    }
}

void SuspendAudioQueues(bool suspend)
{
    ScopedLock lock(gAudioQueueMutex);
    for (OpenALAudioQueue* queue : gAudioQueues)
    {
        // Kept apart from m_Paused, so that resuming restarts only the queues their owners had not
        // paused themselves. While it is set, Start and Pump leave the source unplayed.
        queue->m_Suspended = suspend;
        if (suspend)
            OpenAL::SourcePause(queue->m_Source);
        else if (queue->m_Running && !queue->m_Paused && OpenAL::GetSourcei(queue->m_Source, AL_BUFFERS_QUEUED) > 0)
            OpenAL::SourcePlay(queue->m_Source);
    }
}
