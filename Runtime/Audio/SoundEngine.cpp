/*
 * Plays clips' packet data as background music through one audio queue. Loading a track makes the
 * queue and fills its buffers, starting primes and runs it, and from then on buffers the queue
 * hands back go to Callback, which refills them from the packet position and decides at the end of
 * a track whether to loop, move on or stop. When the queue reports that it has stopped, Stopped
 * either starts a new queue for a track of another format or marks the music as not running. The
 * SoundEngine functions drive the single player, so a track must be loaded before starting,
 * pausing or looping has any effect.
 */
#include "Runtime/Audio/SoundEngine.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const int kNumberMusicBuffers = 3;
// The length of sound aimed at for one buffer; CalculateBytesForTime turns it into bytes and then
// holds the result between the two sizes below.
const double kMusicBufferSeconds = 0.5;
const UInt32 kMaxMusicBufferSize = 0x10000;
const UInt32 kMinMusicBufferSize = 0x4000;

// The gain every track's volume is multiplied by.
float gMasterVolumeGain = 1.0f;

void ReportMusicError(const char* text, int code)
{
    printf_console("%s: %d\n", text, code);
}

// Declared ahead of the class because SetupQueue hands both to the queue, with the player as their
// context pointer.
void QueueCallback(void* player, AudioQueue* queue, AudioQueueBuffer* buffer);
void QueueStoppedProc(void* player, AudioQueue* queue, UInt32 property);

// The one player, made on the first load.
class BackgroundTrackMgr
{
public:
    struct BG_FileInfo
    {
        // Borrowed, not owned: the clip has to outlive the track, since Callback reads packets
        // straight from the clip's data. SoundEngine_HoldsClip tells whether a clip is still
        // referred to here.
        const AudioClip* mClip;
        AudioStreamBasicDescription mFileFormat;
        UInt64 mFileDataSize;
    };

    // The queue goes first, because its callbacks look up the current track in the list that
    // ClearTracks deletes.
    ~BackgroundTrackMgr()
    {
        if (mQueue != nullptr)
            mQueue->Dispose();
        ClearTracks();
    }

    AudioQueueStatus LoadTrack(const AudioClip& clip, bool addToQueue);
    AudioQueueStatus Start();
    AudioQueueStatus Stop();
    AudioQueueStatus StopAfterQueuedBuffers();
    void Callback(AudioQueue* queue, AudioQueueBuffer* buffer);
    void Stopped(AudioQueue* queue);

    static BG_FileInfo* NewTrack(const AudioClip& clip)
    {
        BG_FileInfo* track = new BG_FileInfo();
        track->mClip = &clip;
        CopyClipFields(*track);
        return track;
    }
    // Run again whenever the music moves on to another track, so that the copies match what the
    // clip holds at that moment.
    static void CopyClipFields(BG_FileInfo& track)
    {
        track.mFileFormat = track.mClip->GetAudioStreamDescription();
        track.mFileDataSize = track.mClip->GetCompressedAudioData().size();
    }
    void ClearTracks()
    {
        for (BG_FileInfo* track : mTracks)
            delete track;
        mTracks.clear();
    }
    // Null when the list is empty, which Callback and Start both take as nothing to play.
    BG_FileInfo* CurrentTrack() const { return mCurrentTrack < mTracks.size() ? mTracks[mCurrentTrack] : nullptr; }
    // Without a queue nothing is lost: SetupQueue applies the same product when it makes one.
    void ApplyVolume()
    {
        if (mQueue != nullptr)
            mQueue->SetParameter(kAudioQueueParamVolume, mVolume * gMasterVolumeGain);
    }

    AudioQueueStatus Prepare(BG_FileInfo* track);
    AudioQueueStatus SetupQueue(BG_FileInfo* track);
    AudioQueueStatus SetupBuffers(BG_FileInfo* track);

    AudioQueue* mQueue = nullptr;
    AudioQueueBuffer* mBuffers[kNumberMusicBuffers] = {};
    UInt32 mBufferByteSize = 0;
    // The next packet to read into a buffer, not the one being heard, which lags behind by what is
    // queued.
    SInt64 mCurrentPacket = 0;
    UInt32 mNumPacketsToRead = 0;
    float mVolume = 1.0f;
    // One scratch table shared by the buffers: each read in Callback overwrites it with the
    // descriptions of the buffer being filled.
    std::vector<AudioStreamPacketDescription> mPacketDescs;
    bool mHasPacketDescs = false;
    std::vector<BG_FileInfo*> mTracks;
    // The track the present queue and buffers were made for. Setting it to null is how the other
    // methods make the next Prepare build a new queue.
    BG_FileInfo* mPreparedTrack = nullptr;
    UInt32 mCurrentTrack = 0;
    // The track a new queue is to be made for once the current queue has stopped.
    UInt32 mPendingTrack = 0;
    bool mNewQueueOnStop = false;
    bool mStopAtEnd = true;
    // Stays set through a pause, and after the last packets are read until the queue reports that
    // it has stopped. StopAfterQueuedBuffers clears it at once, while sound may still be playing
    // out.
    bool mIsRunning = false;
    bool mStopping = false;
    // The queue is paused while running stays set; starting again continues it.
    bool mPaused = false;
    // The queue was asked to stop at the end of the track: its buffers hold the last packets.
    bool mEndRequested = false;
};

BackgroundTrackMgr* sBackgroundTrackMgr = nullptr;

// Replaces the track list, or adds to its end when addToQueue is set. Only a track that becomes
// the current one is prepared here; it is not started.
AudioQueueStatus BackgroundTrackMgr::LoadTrack(const AudioClip& clip, bool addToQueue)
{
    if (!addToQueue)
    {
        // Music that was asked to finish its queued buffers no longer counts as running, so its
        // queue is not stopped here; Prepare disposes of it when the new track gets its own.
        if (mIsRunning)
        {
            const AudioQueueStatus status = Stop();
            if (status != kAudioQueueNoError)
            {
                ReportMusicError("Error stopping already playing track", status);
                return status;
            }
        }
        ClearTracks();
        // The pointer would otherwise outlive the deleted track, and a new track allocated at the
        // same address would look prepared already.
        mPreparedTrack = nullptr;
        mCurrentPacket = 0;
        mCurrentTrack = 0;
    }
    // Checked before a packet is read: the clip is named in the log the first time.
    if (!clip.IsNativeDataPlayable())
        return 1;
    BG_FileInfo* track = NewTrack(clip);
    // Added before Prepare because filling the first buffers goes through Callback, which finds
    // its track in this list.
    mTracks.push_back(track);
    // A track added behind the one playing waits for its turn: the queue serves the current one.
    if (track != CurrentTrack())
        return kAudioQueueNoError;
    const AudioQueueStatus status = Prepare(track);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error preparing track", status);
        // A track that could not be prepared is taken out again, so that a later start does not
        // try to play it.
        mTracks.erase(std::find(mTracks.begin(), mTracks.end(), track));
        delete track;
        return status;
    }
    return kAudioQueueNoError;
}

// Makes the queue and filled buffers for the track, replacing the old queue. Calling it again for
// the same track costs nothing, which lets Start call it without asking whether the load already
// did.
AudioQueueStatus BackgroundTrackMgr::Prepare(BG_FileInfo* track)
{
    if (track == mPreparedTrack)
        return kAudioQueueNoError;
    if (mQueue != nullptr)
    {
        // The members are cleared before disposal, so that a late stop notice from the old queue
        // fails the comparison with mQueue in Stopped, and no stale pointer remains if Dispose
        // fails.
        AudioQueue* queue = mQueue;
        mQueue = nullptr;
        std::fill(mBuffers, mBuffers + kNumberMusicBuffers, nullptr);
        const AudioQueueStatus status = queue->Dispose();
        if (status != kAudioQueueNoError)
        {
            ReportMusicError("Error disposing queue", status);
            return status;
        }
    }
    // Whatever an earlier stop left unfinished ends with its queue.
    mStopping = false;
    // Has to be cleared before SetupBuffers, since Callback leaves buffers empty while it is set.
    mEndRequested = false;
    AudioQueueStatus status = SetupQueue(track);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error setting up queue", status);
        return status;
    }
    status = SetupBuffers(track);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error setting up queue buffers", status);
        return status;
    }
    // Set after the buffers are filled: a short track can reach its end during that filling, where
    // Callback clears this pointer. The track still counts as prepared, so Start plays the buffers
    // it has instead of building them again.
    mPreparedTrack = track;
    return kAudioQueueNoError;
}

AudioQueueStatus BackgroundTrackMgr::SetupQueue(BG_FileInfo* track)
{
    AudioQueueStatus status = NewAudioQueueOutput(track->mFileFormat, &QueueCallback, this, &mQueue);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error creating queue", status);
        mQueue = nullptr;
        return status;
    }
    const AudioClip::Bytes& cookie = track->mClip->GetMagicCookie();
    // The cookie and the channel layout are optional, and are given to the queue before it
    // receives any buffer.
    if (!cookie.empty())
    {
        status = mQueue->SetProperty(kAudioQueuePropertyMagicCookie, cookie.data(), UInt32(cookie.size()));
        if (status != kAudioQueueNoError)
        {
            ReportMusicError("Error setting magic cookie", status);
            return status;
        }
    }
    const AudioClip::Bytes& layout = track->mClip->GetChannelLayout();
    if (!layout.empty())
    {
        status = mQueue->SetProperty(kAudioQueuePropertyChannelLayout, layout.data(), UInt32(layout.size()));
        if (status != kAudioQueueNoError)
        {
            ReportMusicError("Error setting channel layout on queue", status);
            return status;
        }
    }
    status = mQueue->AddPropertyListener(kAudioQueuePropertyIsRunning, &QueueStoppedProc, this);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error adding isRunning property listener to queue", status);
        return status;
    }
    // The change of queue is done once the new one exists. Left set, it would make Callback refuse
    // to fill the new buffers and Stopped take the next stop for another change.
    mNewQueueOnStop = false;
    return mQueue->SetParameter(kAudioQueueParamVolume, mVolume * gMasterVolumeGain);
}

AudioQueueStatus BackgroundTrackMgr::SetupBuffers(BG_FileInfo* track)
{
    const UInt32 maxPacket = track->mClip->GetMaxPacketSize();
    const AudioStreamBasicDescription& format = track->mFileFormat;
    // A zero in either field means that packets vary in size or length, so the queue needs a
    // description of each packet beside the bytes.
    mHasPacketDescs = format.mBytesPerPacket == 0 || format.mFramesPerPacket == 0;
    CalculateBytesForTime(format, maxPacket, kMusicBufferSeconds, mBufferByteSize, mNumPacketsToRead);
    // Sized for the most packets one read can return, because AudioClipReadPackets writes one
    // entry per packet it copies.
    if (mHasPacketDescs)
        mPacketDescs.assign(mNumPacketsToRead, AudioStreamPacketDescription());
    else
        std::vector<AudioStreamPacketDescription>().swap(mPacketDescs);
    for (AudioQueueBuffer*& buffer : mBuffers)
    {
        const AudioQueueStatus status = mQueue->AllocateBuffer(mBufferByteSize, &buffer);
        if (status != kAudioQueueNoError)
        {
            ReportMusicError("Error allocating buffer for queue", status);
            return status;
        }
        // Fills the buffer as though the queue had just handed it back. Each call moves
        // mCurrentPacket on, so the buffers hold consecutive stretches of the track.
        Callback(mQueue, buffer);
    }
    return kAudioQueueNoError;
}

AudioQueueStatus BackgroundTrackMgr::Start()
{
    BG_FileInfo* track = CurrentTrack();
    // There is no queue until a track has been prepared once, so starting before a successful load
    // fails here.
    if (mQueue == nullptr || track == nullptr)
        return 1;
    // After a stop the prepared track is null, so this builds a new queue filled from packet 0;
    // straight after a load it returns at once.
    AudioQueueStatus status = Prepare(track);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error preparing track", status);
        return status;
    }
    ApplyVolume();
    status = mQueue->Prime();
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error priming queue", status);
        return status;
    }
    // Set before the queue starts, so that a queue which plays out quickly can clear it through
    // Stopped; set afterwards, it could mark finished music as running.
    mIsRunning = true;
    mPaused = false;
    // A queue that does not start leaves the music not running, and says why.
    status = mQueue->Start();
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error starting queue", status);
        mIsRunning = false;
        return status;
    }
    return kAudioQueueNoError;
}

// Silences the music at once and rewinds to the start of the current track. The track list and
// mCurrentTrack stay, so the next start plays that same track.
AudioQueueStatus BackgroundTrackMgr::Stop()
{
    if (mQueue == nullptr)
        return 1;
    mIsRunning = false;
    mPaused = false;
    // Raised while the queue stops and flushes, so that buffers handed back meanwhile are not
    // enqueued again.
    mStopping = true;
    AudioQueueStatus status = mQueue->Stop(true);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error stopping queue", status);
        return status;
    }
    status = mQueue->Flush();
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error flushing queue", status);
        return status;
    }
    mStopping = false;
    mCurrentPacket = 0;
    mPreparedTrack = nullptr;
    return kAudioQueueNoError;
}

AudioQueueStatus BackgroundTrackMgr::StopAfterQueuedBuffers()
{
    if (mQueue == nullptr)
        return 1;
    // Paused music has nothing playing to finish.
    if (mPaused)
        return Stop();
    // Cleared before the sound has ended, so a start during the last buffers takes the path
    // through Start, which replaces the queue and cuts them off.
    mIsRunning = false;
    // The buffers that come back are not filled again; the queue plays what it holds and stops.
    mStopping = true;
    const AudioQueueStatus status = mQueue->Stop(false);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error stopping queue", status);
        return status;
    }
    mCurrentPacket = 0;
    mPreparedTrack = nullptr;
    return kAudioQueueNoError;
}

// Refills one buffer from the current track. A read that yields no packet marks the end of the
// track, and the loop then goes on to the next track or back to the first until it has packets or
// has asked the queue to stop.
void BackgroundTrackMgr::Callback(AudioQueue* queue, AudioQueueBuffer* buffer)
{
    BG_FileInfo* track = CurrentTrack();
    // Once the queue was asked to stop after its buffers, the ones it hands back stay empty:
    // refilled, they would play on past the end, or the next track in the wrong format.
    if (track == nullptr || mEndRequested || mNewQueueOnStop)
        return;
    UInt32 numPackets = 0;
    UInt32 numBytes = 0;
    AudioStreamPacketDescription* descriptions = mHasPacketDescs ? mPacketDescs.data() : nullptr;
    // A pass over every track that finds no packet anywhere ends the music rather than spinning.
    size_t emptyReads = 0;
    for (;;)
    {
        // Set on each turn, because the read replaces it with the number of packets found; a 0
        // from the end of one track would otherwise ask for nothing from the next.
        numPackets = mNumPacketsToRead;
        AudioClipReadPackets(*track->mClip, numBytes, descriptions, mCurrentPacket, numPackets, buffer->mAudioData,
            buffer->mAudioDataBytesCapacity);
        buffer->mAudioDataByteSize = numBytes;
        if (numPackets > 0)
            break;

        // The end of the track.
        mCurrentPacket = 0;
        const bool last = mCurrentTrack + 1 >= mTracks.size();
        const UInt32 next = last ? 0 : mCurrentTrack + 1;
        // One looping track gives one empty read at its end: 1 is not more than 1, so it wraps and
        // reads packet 0. If two looping tracks of equal format hold no packets, the third empty
        // read makes 3 > 2 and ends the music.
        if ((last && mStopAtEnd) || ++emptyReads > mTracks.size())
        {
            // The music runs until the queue has played what it holds and says it stopped.
            mPreparedTrack = nullptr;
            mEndRequested = true;
            const AudioQueueStatus status = queue->Stop(false);
            if (status != kAudioQueueNoError)
                ReportMusicError("Error stopping queue", status);
            return;
        }
        if (!FormatIsEqual(track->mFileFormat, mTracks[next]->mFileFormat))
        {
            // The next track needs a queue of its own, made once this one has played out; the
            // stopped handler makes it the current track, so that the new queue plays it.
            mPendingTrack = next;
            mNewQueueOnStop = true;
            const AudioQueueStatus status = queue->Stop(false);
            if (status != kAudioQueueNoError)
                ReportMusicError("Error stopping queue", status);
            return;
        }
        // A single looping track comes back to itself and keeps its fields; only a real change of
        // track takes them from the clip again.
        if (next != mCurrentTrack)
        {
            mCurrentTrack = next;
            CopyClipFields(*mTracks[next]);
        }
        track = mTracks[mCurrentTrack];
    }
    // During a stop the buffer is neither enqueued nor counted, so the packet position does not
    // move.
    if (mStopping)
        return;
    const AudioQueueStatus status = queue->EnqueueBuffer(buffer, descriptions != nullptr ? numPackets : 0, descriptions);
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error enqueuing new buffer", status);
        return;
    }
    // Moved on only once the buffer is enqueued, so packets whose enqueuing failed are read again
    // for the next buffer.
    mCurrentPacket += numPackets;
}

void BackgroundTrackMgr::Stopped(AudioQueue* queue)
{
    UInt32 running = 0;
    UInt32 size = sizeof(running);
    // The listener hears of the running state changing in either direction; only a queue that now
    // reports 0 is handled.
    if (queue->GetProperty(kAudioQueuePropertyIsRunning, &running, size) != kAudioQueueNoError || running != 0)
        return;
    if (mNewQueueOnStop)
    {
        // The list may have been replaced by a shorter one since the index was stored.
        if (mPendingTrack < mTracks.size())
        {
            mCurrentTrack = mPendingTrack;
            CopyClipFields(*mTracks[mCurrentTrack]);
        }
        mCurrentPacket = 0;
        // Null forces Start to prepare, which disposes of the stopped queue and makes one in the
        // new track's format.
        mPreparedTrack = nullptr;
        const AudioQueueStatus status = Start();
        if (status != kAudioQueueNoError)
            ReportMusicError("Error starting queue", status);
        return;
    }
    // A queue that played out with no new queue to make leaves the music stopped, even when it
    // was started after its last packets were already read.
    if (queue == mQueue)
    {
        // A queue that has since been replaced does not match and leaves its successor's state
        // alone.
        mIsRunning = false;
        mPaused = false;
    }
}

void QueueCallback(void* player, AudioQueue* queue, AudioQueueBuffer* buffer)
{
    static_cast<BackgroundTrackMgr*>(player)->Callback(queue, buffer);
}

void QueueStoppedProc(void* player, AudioQueue* queue, UInt32)
{
    static_cast<BackgroundTrackMgr*>(player)->Stopped(queue);
}

// Linear PCM flags that tell the same samples apart only in ways that do not matter for the
// side's layout are cleared before flags are compared.
UInt32 NormalisedPCMFlags(const AudioStreamBasicDescription& side, const AudioStreamBasicDescription& other)
{
    // The all-clear flag only says that no other flag is set, because a plain 0 stands for
    // unspecified flags.
    UInt32 flags = side.mFormatFlags & ~UInt32(kLinearPCMFormatFlagsAreAllClear);
    const UInt32 otherFlags = other.mFormatFlags;
    // Packed samples fill their whole container, so high or low alignment makes no difference to
    // them.
    if ((flags & kLinearPCMFormatFlagIsPacked) != 0 && (otherFlags & kLinearPCMFormatFlagIsPacked) != 0)
        flags &= ~UInt32(kLinearPCMFormatFlagIsAlignedHigh);
    if ((flags & kLinearPCMFormatFlagIsFloat) != 0 && (otherFlags & kLinearPCMFormatFlagIsFloat) != 0)
        flags &= ~UInt32(kLinearPCMFormatFlagIsSignedInteger);
    // A packed sample of one byte has no byte order.
    if (side.mBitsPerChannel <= 8 && (flags & kLinearPCMFormatFlagIsPacked) != 0)
        flags &= ~UInt32(kLinearPCMFormatFlagIsBigEndian);
    // With a single channel, interleaved and separate layouts are the same bytes.
    if (side.mChannelsPerFrame <= 1 && other.mChannelsPerFrame <= 1)
        flags &= ~UInt32(kLinearPCMFormatFlagIsNonInterleaved);
    return flags;
}

template <class T>
bool FieldDiffers(T a, T b)
{
    // Zero means unspecified and matches anything: 44100 and 0 do not differ, 44100 and 48000 do.
    return a != 0 && b != 0 && a != b;
}
}

// Works out how large a buffer must be for the given time and how many whole packets fit in it. At
// 44100 Hz with 1024 frames and at most 768 bytes per packet, half a second gives 16537 bytes,
// hence 21 packets. With at most 400 bytes the result of 8613 is raised to 16384, hence 40
// packets.
void CalculateBytesForTime(const AudioStreamBasicDescription& format, UInt32 maxPacketSize, double seconds, UInt32& bufferByteSize,
    UInt32& numPackets)
{
    UInt32 size = 0;
    // Without a fixed number of frames per packet, time cannot be turned into packets, so the
    // buffer takes the largest size, or that of one packet if this is larger.
    if (format.mFramesPerPacket != 0)
    {
        const double bytes = format.mSampleRate / double(format.mFramesPerPacket) * seconds * double(maxPacketSize);
        // Truncated as an unsigned number; what no such number holds is as large as one gets.
        size = bytes >= 4294967295.0 ? 0xFFFFFFFFu : bytes > 0.0 ? UInt32(bytes) : 0;
    }
    else
        size = std::max(maxPacketSize, kMaxMusicBufferSize);
    // Lowered to the largest buffer, but never below one packet: a buffer that holds no packet
    // would leave the track unable to advance.
    if (size > kMaxMusicBufferSize && size > maxPacketSize)
        size = std::max(kMaxMusicBufferSize, maxPacketSize);
    else if (size < kMinMusicBufferSize)
        size = kMinMusicBufferSize;
    bufferByteSize = size;
    // A packet size of 0 gives 0 packets instead of a division by zero; Callback then takes each
    // read as the end of the track.
    numPackets = maxPacketSize != 0 ? size / maxPacketSize : 0;
}

// Copies whole packets in one block. numPackets goes in as the number wanted and comes out as the
// number copied: from a table of 100 packets, asking for 21 at packet 90 gives 10, and asking at
// 100 gives 0. The return value is 0 in every case, so callers judge by the count.
int AudioClipReadPackets(const AudioClip& clip, UInt32& numBytes, AudioStreamPacketDescription* packetDescriptions,
    SInt64 startPacket, UInt32& numPackets, void* out, UInt32 capacity)
{
    const AudioClip::PacketDescriptions& table = clip.GetPacketDescriptions();
    const AudioClip::Bytes& data = clip.GetCompressedAudioData();
    const SInt64 total = SInt64(table.size());
    UInt32 count = 0;
    UInt64 bytes = 0;
    if (startPacket >= 0 && startPacket < total)
    {
        const SInt64 startByte = table[size_t(startPacket)].mStartOffset;
        const UInt32 wanted = UInt32(std::min<SInt64>(numPackets, total - startPacket));
        for (; count < wanted; ++count)
        {
            const AudioStreamPacketDescription& packet = table[size_t(startPacket) + count];
            // Only packets that lie in order inside the data, and fit the buffer, are read.
            if (packet.mStartOffset < startByte || UInt64(packet.mStartOffset) + packet.mDataByteSize > data.size())
                break;
            // The end of the packet counted from the first one read. Packets at 1000 and 1400 with
            // 400 and 300 bytes end at 400 and 700, and their descriptions get the offsets 0 and
            // 400, since the buffer begins with the first packet.
            const UInt64 end = UInt64(packet.mStartOffset - startByte) + packet.mDataByteSize;
            if (end > capacity)
                break;
            if (packetDescriptions != nullptr)
            {
                packetDescriptions[count] = packet;
                packetDescriptions[count].mStartOffset = packet.mStartOffset - startByte;
            }
            bytes = end;
        }
        if (bytes > 0)
            std::memcpy(out, data.data() + startByte, size_t(bytes));
    }
    numPackets = count;
    numBytes = UInt32(bytes);
    return 0;
}

// Decides whether a queue made for one track can go on with the other. Fields left at zero on
// either side are not held against it.
bool FormatIsEqual(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b)
{
    if (FieldDiffers(a.mSampleRate, b.mSampleRate) || FieldDiffers(a.mFormatID, b.mFormatID))
        return false;
    // Flags have a meaning only within a format, so they are compared only when both sides name a
    // format and give flags.
    if (a.mFormatID != 0 && a.mFormatFlags != 0 && b.mFormatID != 0 && b.mFormatFlags != 0)
    {
        UInt32 flagsA = a.mFormatFlags;
        UInt32 flagsB = b.mFormatFlags;
        if (a.mFormatID == kAudioFormatLinearPCM)
        {
            flagsA = NormalisedPCMFlags(a, b);
            flagsB = NormalisedPCMFlags(b, a);
        }
        if (flagsA != flagsB)
            return false;
    }
    return !FieldDiffers(a.mBytesPerPacket, b.mBytesPerPacket) && !FieldDiffers(a.mFramesPerPacket, b.mFramesPerPacket)
        && !FieldDiffers(a.mBytesPerFrame, b.mBytesPerFrame) && !FieldDiffers(a.mChannelsPerFrame, b.mChannelsPerFrame)
        && !FieldDiffers(a.mBitsPerChannel, b.mBitsPerChannel);
}

int SoundEngine_LoadBackgroundMusicTrack(const AudioClip& clip, unsigned char addToQueue)
{
    if (sBackgroundTrackMgr == nullptr)
        sBackgroundTrackMgr = new BackgroundTrackMgr();
    return sBackgroundTrackMgr->LoadTrack(clip, addToQueue != 0);
}

// Continues paused music on its existing queue, leaves playing music alone, and otherwise starts
// the current track from a prepared queue.
int SoundEngine_StartBackgroundMusic()
{
    BackgroundTrackMgr* player = sBackgroundTrackMgr;
    if (player == nullptr)
        return 1;
    if (player->mIsRunning)
    {
        if (!player->mPaused || player->mQueue == nullptr)
            return 0;
        // Paused music continues where it was.
        const AudioQueueStatus status = player->mQueue->Start();
        if (status != kAudioQueueNoError)
        {
            ReportMusicError("Error starting queue", status);
            return status;
        }
        player->mPaused = false;
        return 0;
    }
    return player->Start();
}

int SoundEngine_StopBackgroundMusic(unsigned char stopAtEnd)
{
    BackgroundTrackMgr* player = sBackgroundTrackMgr;
    if (player == nullptr)
        return 1;
    // Stopping music that is not running counts as success, unlike stopping without a player.
    if (!player->mIsRunning)
        return 0;
    return stopAtEnd != 0 ? player->StopAfterQueuedBuffers() : player->Stop();
}

int SoundEngine_PauseBackgroundMusic()
{
    BackgroundTrackMgr* player = sBackgroundTrackMgr;
    if (player == nullptr)
        return 1;
    if (!player->mIsRunning)
        return 0;
    if (player->mQueue == nullptr)
        return 1;
    const AudioQueueStatus status = player->mQueue->Pause();
    if (status != kAudioQueueNoError)
    {
        ReportMusicError("Error pausing queue", status);
        return status;
    }
    // Set only once the queue has paused. mIsRunning stays set, which is how a later start knows
    // to continue rather than begin again.
    player->mPaused = true;
    return 0;
}

void SoundEngine_SetBackgroundMusicLooping(unsigned char loop)
{
    BackgroundTrackMgr* player = sBackgroundTrackMgr;
    if (player == nullptr)
        return;
    // Read by Callback when it reaches the end of the last track, so a change made during play
    // counts from the next time that end is read.
    player->mStopAtEnd = loop == 0;
    // A track loaded while the music did not loop may already have read its end into the
    // buffers; looping from the start, it is prepared again.
    if (loop != 0 && !player->mIsRunning && player->mEndRequested)
        player->mPreparedTrack = nullptr;
}

void SoundEngine_SetMasterVolume(float gain)
{
    // Kept outside the player, so a gain set before the first load or across a teardown still
    // applies to the next queue.
    gMasterVolumeGain = gain;
    if (sBackgroundTrackMgr != nullptr)
        sBackgroundTrackMgr->ApplyVolume();
}

// The current track's clip, whether or not it is playing; callers that need sound as well must
// also ask whether music is playing.
const AudioClip* SoundEngine_GetBackgroundMusicClip()
{
    if (sBackgroundTrackMgr == nullptr)
        return nullptr;
    const BackgroundTrackMgr::BG_FileInfo* track = sBackgroundTrackMgr->CurrentTrack();
    return track != nullptr ? track->mClip : nullptr;
}

bool SoundEngine_IsBackgroundMusicPlaying()
{
    return sBackgroundTrackMgr != nullptr && sBackgroundTrackMgr->mIsRunning;
}

float SoundEngine_GetBackgroundMusicTime()
{
    const BackgroundTrackMgr* player = sBackgroundTrackMgr;
    const BackgroundTrackMgr::BG_FileInfo* track = player != nullptr ? player->CurrentTrack() : nullptr;
    if (track == nullptr || !player->mIsRunning || player->mQueue == nullptr)
        return 0.0f;
    double frames = 0.0;
    const double rate = track->mFileFormat.mSampleRate;
    // Written as a negated comparison so that a rate that is not a number is refused along with
    // zero.
    if (player->mQueue->GetCurrentTime(frames) != kAudioQueueNoError || !(rate > 0.0))
        return 0.0f;
    // The decoder hands on each pass of a looping track as the sound its clip's length gives.
    const double seconds = frames / rate;
    // The queue's time runs on over the loops: 2866500 frames at 44100 Hz are 65 seconds, which in
    // a clip of 30 seconds is 5. A clip without a length gives the plain queue time.
    const double length = track->mClip->GetLength();
    return float(length > 0.0 ? std::fmod(seconds, length) : seconds);
}

void SoundEngine_Teardown()
{
    BackgroundTrackMgr* player = sBackgroundTrackMgr;
    // Cleared before the deletion, so that a call made while the queue is being disposed of finds
    // no player.
    sBackgroundTrackMgr = nullptr;
    delete player;
}

bool SoundEngine_HoldsClip(const AudioClip& clip)
{
    if (sBackgroundTrackMgr == nullptr)
        return false;
    // Looks through the whole list, since a waiting or stopped track holds its clip pointer just
    // as the playing one does.
    for (const BackgroundTrackMgr::BG_FileInfo* track : sBackgroundTrackMgr->mTracks)
    {
        if (track->mClip == &clip)
            return true;
    }
    return false;
}

// A copy of the player's state at this moment. Without a player it reports the values a new one
// would begin with, along with the current master gain.
BackgroundMusicState SoundEngine_GetState()
{
    const BackgroundTrackMgr* player = sBackgroundTrackMgr;
    BackgroundMusicState state = BackgroundMusicState();
    state.hasPlayer = player != nullptr;
    state.clip = SoundEngine_GetBackgroundMusicClip();
    state.masterVolume = gMasterVolumeGain;
    state.stopAtEnd = true;
    state.volume = 1.0f;
    if (player == nullptr)
        return state;
    state.running = player->mIsRunning;
    state.paused = player->mPaused;
    state.stopAtEnd = player->mStopAtEnd;
    state.stopping = player->mStopping;
    state.newQueueOnStop = player->mNewQueueOnStop;
    state.volume = player->mVolume;
    state.queue = player->mQueue;
    state.bufferByteSize = player->mBufferByteSize;
    state.packetsToRead = player->mNumPacketsToRead;
    state.currentPacket = player->mCurrentPacket;
    state.currentTrack = player->mCurrentTrack;
    state.trackCount = player->mTracks.size();
    state.prepared = player->mPreparedTrack != nullptr;
    return state;
}
