// The background-music player on the scriptable fake queue: buffer sizes, packet reads, looping,
// stopping, format changes, the SoundEngine_ answers and the errors it prints.
#include "Runtime/Audio/SoundEngine.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Audio/Support/FakeAudioQueue.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace AudioTest;

namespace
{
// MP3 packets differ in size, so no bytes per packet are given here and a clip of this format
// relies on its packet descriptions.
AudioStreamBasicDescription MP3Format(double rate = 44100.0, UInt32 channels = 2)
{
    AudioStreamBasicDescription format;
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatMPEGLayer3;
    format.mFramesPerPacket = 1152;
    format.mChannelsPerFrame = channels;
    return format;
}

// Packed 16-bit samples with the channels interleaved: a frame is 2 bytes a channel, 4 in stereo,
// and a packet is a single frame.
AudioStreamBasicDescription PCMFormat(double rate = 44100.0, UInt32 channels = 2)
{
    AudioStreamBasicDescription format;
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    format.mBytesPerPacket = 2 * channels;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 2 * channels;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 16;
    return format;
}

// A native clip of the format whose packets have the sizes given, back to back; every byte of
// packet i holds i, so a buffer shows which packets it carries.
AudioClip* NewPacketClip(const std::string& name, const AudioStreamBasicDescription& format, const std::vector<UInt32>& sizes)
{
    AudioClip* clip = new AudioClip(kCreateObjectDefault);
    clip->Reset();
    clip->SetName(name);
    clip->SetAppleNative(true);
    clip->GetAudioStreamDescription() = format;
    UInt32 largest = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        AudioStreamPacketDescription packet;
        // The start is the size of the data before the packet is added, so sizes 10, 20, 30 get
        // the offsets 0, 10, 30.
        packet.mStartOffset = SInt64(clip->GetCompressedAudioData().size());
        packet.mDataByteSize = sizes[i];
        clip->GetPacketDescriptions().push_back(packet);
        // The number wraps at 256, so PacketsIn can tell packets apart only in clips of up to 256
        // of them.
        clip->GetCompressedAudioData().insert(clip->GetCompressedAudioData().end(), sizes[i], UInt8(i));
        largest = std::max(largest, sizes[i]);
    }
    // The player sizes its buffers by this value, and the data check refuses a clip with a packet
    // larger than it.
    clip->SetMaxPacketSize(largest);
    return clip;
}

// The packet numbers a buffer of packets made by NewPacketClip carries, in order.
std::vector<int> PacketsIn(const FakeEnqueue& enqueue)
{
    // The numbers come from the first byte of each described packet, so a buffer sent without
    // descriptions, such as linear PCM, gives an empty list.
    std::vector<int> packets;
    for (const AudioStreamPacketDescription& packet : enqueue.packets)
        packets.push_back(enqueue.bytes[size_t(packet.mStartOffset)]);
    return packets;
}

// The end is left out: Range(19, 30) has the 11 numbers 19 to 29.
std::vector<int> Range(int first, int end)
{
    std::vector<int> numbers;
    for (int i = first; i < end; ++i)
        numbers.push_back(i);
    return numbers;
}
}

// Fixture that puts the fake queues under the player, so a test decides when a buffer completes,
// which call fails and when the queue has played out.
class BackgroundMusic : public AudioScene
{
protected:
    void SetUp() override
    {
        AudioScene::SetUp();
        m_Queues.reset(new FakeAudioQueues());
    }
    void TearDown() override
    {
        m_Queues.reset();
        // The master volume is set through a free function and not on the fixture, so it is put
        // back for the tests that follow.
        SoundEngine_SetMasterVolume(1.0f);
        AudioScene::TearDown();
    }

    // Packets of 2000 bytes in an MP3 description at 44100 Hz: 19 fill a buffer of half a second.
    static const int kPerBuffer = 19;
    AudioClip* NewTrackClip(const std::string& name, int packets = 100)
    {
        // Half a second is 44100 / 1152 * 0.5 = 19.14 packets, or 38281 bytes at 2000 a packet,
        // which is within the buffer limits and holds 19 whole packets.
        return Keep(NewPacketClip(name, MP3Format(), std::vector<UInt32>(size_t(packets), 2000)));
    }

    // Asks for the current queue on every call because the player may replace it. A reference kept
    // across a restart or a change of format may no longer be the current queue.
    FakeAudioQueue& Queue()
    {
        EXPECT_NE(m_Queues->Current(), nullptr);
        return *m_Queues->Current();
    }

    std::unique_ptr<FakeAudioQueues> m_Queues;
};

TEST(MusicBufferSizes, HalfASecondOfPacketsWithinTheLimits)
{
    struct Case
    {
        const char* what;
        double rate;
        UInt32 framesPerPacket;
        UInt32 maxPacket;
        UInt32 bytes;
        UInt32 packets;
    };
    // The first case is 44100 / 1024 * 0.5 = 21.53 packets of 1000 bytes: 21533 bytes, of which 21
    // packets are whole. The limits are 16384 and 65536 bytes, and a single packet above the upper
    // one raises it to its own size. Linear PCM wants 22050 * 4 = 88200 bytes and is cut to 65536.
    const Case cases[] = {
        {"constant bit rate, 1000-byte packets", 44100.0, 1024, 1000, 21533, 21},
        {"raised to the smallest buffer", 44100.0, 1152, 100, 16384, 163},
        {"lowered to the largest buffer", 44100.0, 1024, 5000, 65536, 13},
        {"a packet above the largest buffer still fits", 44100.0, 1152, 100000, 100000, 1},
        {"no frames per packet", 44100.0, 0, 1000, 65536, 65},
        {"no frames per packet, a larger packet", 44100.0, 0, 70000, 70000, 1},
        {"linear PCM, a frame a packet", 44100.0, 1, 4, 65536, 16384},
        {"a sample rate no number of bytes holds", 1e300, 1, 4, 65536, 16384},
    };
    for (const Case& c : cases)
    {
        AudioStreamBasicDescription format;
        format.mSampleRate = c.rate;
        format.mFramesPerPacket = c.framesPerPacket;
        UInt32 bytes = 0, packets = 0;
        // The format carries only the rate and the frames per packet; the packet size is passed
        // separately, as the largest one in the clip.
        CalculateBytesForTime(format, c.maxPacket, 0.5, bytes, packets);
        EXPECT_EQ(bytes, c.bytes) << c.what;
        EXPECT_EQ(packets, c.packets) << c.what;
    }
}

TEST_F(BackgroundMusic, PacketReadsStopAtTheEndOfTheDataAndAtTheBuffersEnd)
{
    // The packets start at 0, 10, 30, 60 and 100 in 150 bytes, so a wrong start or count shows in
    // the byte total.
    AudioClip* clip = Keep(NewPacketClip("reads", MP3Format(), {10, 20, 30, 40, 50}));
    struct Case
    {
        SInt64 start;
        UInt32 asked;
        UInt32 capacity;
        UInt32 packets;
        UInt32 bytes;
    };
    // Asking for five packets from packet 3 gives the two that are left, 40 + 50 = 90 bytes. A
    // capacity of 60 is filled exactly by 10 + 20 + 30, while 49 holds the packet of 20 but not
    // the 30 after it, as packets are not split.
    const Case cases[] = {
        {0, 2, 1000, 2, 30}, {3, 5, 1000, 2, 90}, {4, 1, 1000, 1, 50}, {5, 3, 1000, 0, 0},
        {9, 1, 1000, 0, 0}, {-1, 1, 1000, 0, 0}, {0, 5, 60, 3, 60}, {1, 4, 49, 1, 20},
    };
    for (const bool variable : {true, false})
    {
        for (const Case& c : cases)
        {
            // The 16 spare bytes keep the look at out[bytes] inside the vector even when the
            // capacity is filled to its end.
            std::vector<UInt8> out(c.capacity + 16, 0xEE);
            std::vector<AudioStreamPacketDescription> descriptions(8);
            // The packet count goes in as the number asked for and comes back as the number read.
            // The byte count starts at a wrong value, so a read of nothing must still write its 0.
            UInt32 packets = c.asked, bytes = 12345;
            // A start before the first packet or past the last is no error: the status is 0 and
            // the counts say that nothing was read.
            EXPECT_EQ(AudioClipReadPackets(*clip, bytes, variable ? descriptions.data() : nullptr, c.start, packets, out.data(), c.capacity), 0);
            EXPECT_EQ(packets, c.packets) << c.start << " " << c.asked;
            EXPECT_EQ(bytes, c.bytes) << c.start << " " << c.asked;
            // Nothing past what was read is touched.
            EXPECT_EQ(out[bytes], 0xEE);
            if (c.packets > 0)
            {
                EXPECT_EQ(out[0], UInt8(c.start));
            }
            if (variable)
            {
                UInt32 offset = 0;
                for (UInt32 i = 0; i < c.packets; ++i)
                {
                    // Offsets are relative to the output buffer and not to the clip: a read from
                    // packet 3 describes its first packet at 0, not at 60.
                    EXPECT_EQ(descriptions[i].mStartOffset, SInt64(offset));
                    offset += descriptions[i].mDataByteSize;
                }
            }
        }
    }
}

TEST_F(BackgroundMusic, ALoopingTrackReadsItsFirstPacketRightAfterItsLastInOneCallback)
{
    // With 19 packets to a buffer, 30 packets make one full buffer and one of 11.
    AudioClip* clip = NewTrackClip("loop", 30);
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    // Loaded while the music did not loop, the track read its end into the third buffer: it
    // is prepared again for looping.
    EXPECT_TRUE(Queue().IsStoppingAtEnd());
    SoundEngine_SetBackgroundMusicLooping(true);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    EXPECT_EQ(SoundEngine_GetState().packetsToRead, UInt32(kPerBuffer));
    // Counted after the start, which may prepare a new queue; from here on looping must go on with
    // the same one.
    const int made = m_Queues->GetMadeCount();

    const std::vector<FakeEnqueue>& enqueues = Queue().GetEnqueues();
    ASSERT_EQ(enqueues.size(), 3u);
    EXPECT_EQ(PacketsIn(enqueues[0]), Range(0, 19));
    // The track's last packets make a short buffer; the next callback starts it over at once.
    EXPECT_EQ(PacketsIn(enqueues[1]), Range(19, 30));
    EXPECT_EQ(PacketsIn(enqueues[2]), Range(0, 19));
    // The completed buffer is refilled from where the third one ended, so it carries the track's
    // last 11 packets once more.
    EXPECT_TRUE(Queue().FireCompletion());
    ASSERT_EQ(enqueues.size(), 4u);
    EXPECT_EQ(PacketsIn(enqueues[3]), Range(19, 30));
    EXPECT_EQ(m_Queues->GetMadeCount(), made);
    EXPECT_FALSE(Queue().IsStoppingAtEnd());
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());
}

TEST_F(BackgroundMusic, ANonLoopingTrackStopsAfterItsQueuedBuffersThenReportsNotPlaying)
{
    AudioClip* clip = NewTrackClip("once");
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    SoundEngine_SetBackgroundMusicLooping(false);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    // Loading has already queued packets 0 to 56 in three buffers, so the completions below begin
    // at 57.
    FakeAudioQueue& queue = Queue();
    // Packets 57 to 75, 76 to 94, 95 to 99, then the end: that buffer is not queued again.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(queue.FireCompletion());
    EXPECT_EQ(PacketsIn(queue.GetEnqueues().back()), Range(95, 100));
    // Three from loading and three refills; the fourth completion found no more packets and queued
    // nothing.
    EXPECT_EQ(queue.GetEnqueues().size(), 6u);
    EXPECT_TRUE(queue.IsStoppingAtEnd());
    // Two buffers still play: so does the music.
    EXPECT_EQ(queue.GetQueuedCount(), 2u);
    // Finding the end of the data is not the end of the music, which lasts until the queue reports
    // that it has stopped.
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());
    queue.PlayOut();
    EXPECT_EQ(queue.GetEnqueues().size(), 6u);
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_FALSE(SoundEngine_IsBackgroundMusicPlaying());

    // Started again it plays from the first packet, on a new queue.
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    // The first queue was made by the load and used by the first start; a queue that has stopped
    // at its end is not used again.
    EXPECT_EQ(m_Queues->GetMadeCount(), 2);
    EXPECT_EQ(PacketsIn(Queue().GetEnqueues().front()), Range(0, 19));
}

TEST_F(BackgroundMusic, ATrackThatFitsItsFirstBuffersStillEndsItsMusic)
{
    // 400-byte packets get the smallest buffer, 16384 bytes, which has room for 40. All five go
    // into the first buffer, so the end is found while the track is still being prepared, before
    // the queue runs.
    AudioClip* clip = Keep(NewPacketClip("short", MP3Format(), std::vector<UInt32>(5, 400)));
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    SoundEngine_SetBackgroundMusicLooping(false);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());
    // The news that the queue is running is delivered before it plays out, so the stop is the last
    // change the player hears of.
    Queue().DeliverRunningChanges();
    Queue().PlayOut();
    EXPECT_FALSE(SoundEngine_IsBackgroundMusicPlaying());
}

TEST_F(BackgroundMusic, ATrackOfAnotherFormatPlaysOnANewQueueOnceTheFirstHasPlayedOut)
{
    AudioClip* first = NewTrackClip("mp3", 30);
    // 80000 bytes are more than the three buffers of 22050 take, so the second track does not
    // reach its own end while its queue is being filled.
    AudioClip* second = Keep(NewPacketClip("pcm", PCMFormat(22050.0, 1), std::vector<UInt32>(40000, 2)));
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*first, false), 0);
    // The second argument adds the clip behind the tracks already loaded; false, as above, makes
    // the clip the only one.
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*second, true), 0);
    SoundEngine_SetBackgroundMusicLooping(true);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    EXPECT_EQ(SoundEngine_GetState().trackCount, 2u);
    EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), first);

    // The callback that finds the end of the first track asks for a new queue; the first
    // track's buffers play first.
    FakeAudioQueue& queue = Queue();
    EXPECT_TRUE(queue.IsStoppingAtEnd());
    EXPECT_TRUE(SoundEngine_GetState().newQueueOnStop);
    // The first track's 30 packets fill two buffers. The third stays unqueued, because data of
    // another format cannot go to this queue.
    EXPECT_EQ(queue.GetEnqueues().size(), 2u);
    const int made = m_Queues->GetMadeCount();
    queue.PlayOut();

    ASSERT_EQ(m_Queues->GetMadeCount(), made + 1);
    // The queue made last is the only one left; the ones before it have been disposed of.
    EXPECT_EQ(m_Queues->GetDisposedCount(), made);
    EXPECT_EQ(Queue().GetFormat().mFormatID, kAudioFormatLinearPCM);
    EXPECT_EQ(Queue().GetFormat().mSampleRate, 22050.0);
    EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), second);
    EXPECT_FALSE(SoundEngine_GetState().newQueueOnStop);
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());
    // Linear PCM packets are one size: no descriptions go with them.
    ASSERT_EQ(Queue().GetEnqueues().size(), 3u);
    EXPECT_TRUE(Queue().GetEnqueues()[0].packets.empty());
    // Half a second at 22050 Hz is 11025 frames of 2 bytes.
    EXPECT_EQ(Queue().GetEnqueues()[0].bytes.size(), 22050u);

    // A clip loaded in place of the list is its only track, the current one.
    AudioClip* third = NewTrackClip("third");
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*third, false), 0);
    EXPECT_EQ(SoundEngine_GetState().trackCount, 1u);
    EXPECT_EQ(SoundEngine_GetState().currentTrack, 0u);
    EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), third);
    EXPECT_EQ(PacketsIn(Queue().GetEnqueues().front()), Range(0, 19));
}

TEST_F(BackgroundMusic, ATrackAddedBehindThePlayingOneWaitsItsTurn)
{
    AudioClip* first = NewTrackClip("first");
    AudioClip* second = NewTrackClip("second", 30);
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*first, false), 0);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    // Cleared after the start, so that a call made by the load below would be the only thing on
    // record.
    m_Queues->ClearCalls();
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*second, true), 0);
    // The playing queue goes on with the first track.
    EXPECT_TRUE(m_Queues->GetCalls().empty());
    EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), first);
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());
    // Of one format, the second follows the first on the same queue, from its first packet.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Queue().FireCompletion());
    EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), second);
    EXPECT_EQ(PacketsIn(Queue().GetEnqueues().back()), Range(0, 19));
    EXPECT_EQ(m_Queues->GetMadeCount(), 1);
}

TEST(MusicFormats, EqualUnlessAFieldDiffersWhereBothAreSet)
{
    struct Case
    {
        const char* what;
        // Changes one or both of two equal descriptions, so a case spells out nothing but its
        // difference.
        void (*change)(AudioStreamBasicDescription& a, AudioStreamBasicDescription& b);
        bool equal;
    };
    const UInt32 kSignedPacked = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    (void)kSignedPacked;
    // Both start as packed signed 16-bit stereo PCM. A field set to 0 on either side matches
    // anything. Among the linear PCM flags, a bit counts only where it has a meaning: alignment
    // when the samples are not packed, the sign when they are not float, the byte order above 8
    // bits, and interleaving with more than one channel.
    const Case cases[] = {
        {"the same", [](AudioStreamBasicDescription&, AudioStreamBasicDescription&) {}, true},
        {"another rate", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mSampleRate = 22050.0; }, false},
        {"a rate left open", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mSampleRate = 0.0; }, true},
        {"another format", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mFormatID = kAudioFormatMPEGLayer3; }, false},
        {"another channel count", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mChannelsPerFrame = 1; }, false},
        {"bits left open", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mBitsPerChannel = 0; }, true},
        {"reserved differs", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mReserved = 7; }, true},
        {"big-endian", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mFormatFlags |= kLinearPCMFormatFlagIsBigEndian; }, false},
        {"the all-clear bit", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mFormatFlags |= kLinearPCMFormatFlagsAreAllClear; }, true},
        {"aligned high, both packed", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mFormatFlags |= kLinearPCMFormatFlagIsAlignedHigh; }, true},
        {"aligned high, one packed",
            [](AudioStreamBasicDescription& a, AudioStreamBasicDescription& b) {
                // With neither side packed, the alignment bit says where the sample lies in its
                // word, so here it makes the formats differ.
                a.mFormatFlags &= ~UInt32(kLinearPCMFormatFlagIsPacked);
                b.mFormatFlags = (b.mFormatFlags & ~UInt32(kLinearPCMFormatFlagIsPacked)) | kLinearPCMFormatFlagIsAlignedHigh;
            },
            false},
        {"signed, both float",
            [](AudioStreamBasicDescription& a, AudioStreamBasicDescription& b) {
                a.mFormatFlags = kLinearPCMFormatFlagIsFloat | kLinearPCMFormatFlagIsPacked;
                b.mFormatFlags = a.mFormatFlags | kLinearPCMFormatFlagIsSignedInteger;
            },
            true},
        {"big-endian bytes of 8 bits",
            [](AudioStreamBasicDescription& a, AudioStreamBasicDescription& b) {
                a.mBitsPerChannel = b.mBitsPerChannel = 8;
                b.mFormatFlags |= kLinearPCMFormatFlagIsBigEndian;
            },
            true},
        {"non-interleaved mono",
            [](AudioStreamBasicDescription& a, AudioStreamBasicDescription& b) {
                a.mChannelsPerFrame = b.mChannelsPerFrame = 1;
                b.mFormatFlags |= kLinearPCMFormatFlagIsNonInterleaved;
            },
            true},
        {"non-interleaved stereo", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mFormatFlags |= kLinearPCMFormatFlagIsNonInterleaved; }, false},
        {"flags left open", [](AudioStreamBasicDescription&, AudioStreamBasicDescription& b) { b.mFormatFlags = 0; }, true},
        {"other flags of another format",
            [](AudioStreamBasicDescription& a, AudioStreamBasicDescription& b) {
                // The flags of a compressed format have no linear PCM meaning, so they are
                // compared as they are: even the all-clear bit, ignored above, counts here.
                a.mFormatID = b.mFormatID = kAudioFormatMPEGLayer3;
                a.mFormatFlags = 1;
                b.mFormatFlags = 1 | kLinearPCMFormatFlagsAreAllClear;
            },
            false},
    };
    for (const Case& c : cases)
    {
        AudioStreamBasicDescription a = PCMFormat(), b = PCMFormat();
        c.change(a, b);
        EXPECT_EQ(FormatIsEqual(a, b), c.equal) << c.what;
        // The comparison must not depend on which side leaves a field open.
        EXPECT_EQ(FormatIsEqual(b, a), c.equal) << c.what << ", the other way";
    }
}

TEST_F(BackgroundMusic, TheCallsAnswerAsTheyShould)
{
    // Without a player.
    EXPECT_EQ(SoundEngine_StartBackgroundMusic(), 1);
    EXPECT_EQ(SoundEngine_StopBackgroundMusic(false), 1);
    EXPECT_EQ(SoundEngine_PauseBackgroundMusic(), 1);
    EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), nullptr);
    EXPECT_FALSE(SoundEngine_IsBackgroundMusicPlaying());

    AudioClip* clip = NewTrackClip("calls");
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    // Loaded and prepared, not running.
    EXPECT_EQ(SoundEngine_StopBackgroundMusic(false), 0);
    EXPECT_EQ(SoundEngine_PauseBackgroundMusic(), 0);
    // Stopping and pausing before the start succeed without touching the three buffers that
    // loading prepared.
    EXPECT_EQ(Queue().GetEnqueues().size(), 3u);
    m_Queues->ClearCalls();
    EXPECT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    // The start needs no new queue or buffers: it sets the volume, primes the queue that is there
    // and runs it.
    EXPECT_EQ(m_Queues->GetCalls(), (std::vector<std::string>{"Set volume", "Prime", "Start"}));
    // Running: starting again does nothing.
    m_Queues->ClearCalls();
    EXPECT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    EXPECT_TRUE(m_Queues->GetCalls().empty());

    // A failed pause is printed and returned, and the music still counts as running.
    m_Queues->Fail("Pause", kAudioQueueErrInvalidRunState);
    // The capture begins just before the failing call and is ended below, so the comparison sees
    // this one message alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(SoundEngine_PauseBackgroundMusic(), kAudioQueueErrInvalidRunState);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error pausing queue: -66678\n");
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());

    // Stopping at once takes every buffer back without queueing it again.
    m_Queues->ClearCalls();
    EXPECT_EQ(SoundEngine_StopBackgroundMusic(false), 0);
    // The stop here hands the buffers back inside the call; their callbacks must see that the
    // music is stopping, or they would queue them again.
    EXPECT_EQ(m_Queues->GetCalls(), (std::vector<std::string>{"Stop at once", "Flush"}));
    EXPECT_EQ(Queue().GetQueuedCount(), 0u);
    EXPECT_FALSE(SoundEngine_IsBackgroundMusicPlaying());
    // The mark that kept the callbacks from refilling is cleared once the stop is complete, and
    // the position is back at the first packet for the next start.
    EXPECT_FALSE(SoundEngine_GetState().stopping);
    EXPECT_EQ(SoundEngine_GetState().currentPacket, 0);
}

TEST_F(BackgroundMusic, TheQueueVolumeIsTheVolumeTimesTheMasterGain)
{
    SoundEngine_SetMasterVolume(0.5f);
    AudioClip* clip = NewTrackClip("volume");
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    // The master volume was set before there was a player, so the queue has to pick it up when it
    // is made.
    EXPECT_EQ(Queue().GetVolume(), 0.5f);
    SoundEngine_SetMasterVolume(0.25f);
    // A change reaches a queue that is prepared but not yet running.
    EXPECT_EQ(Queue().GetVolume(), 0.25f);
    EXPECT_EQ(SoundEngine_GetState().masterVolume, 0.25f);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    // Starting sets the volume once more and must use the current gain, not the one from loading.
    EXPECT_EQ(Queue().GetVolume(), 0.25f);
}

TEST_F(BackgroundMusic, StartingPausedMusicContinuesIt)
{
    AudioClip* clip = NewTrackClip("pause");
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    // Moves the read position on from where preparing left it, so that a start which read the
    // track again would show in the packet number.
    ASSERT_TRUE(Queue().FireCompletion());
    const SInt64 packet = SoundEngine_GetState().currentPacket;
    ASSERT_EQ(SoundEngine_PauseBackgroundMusic(), 0);
    EXPECT_TRUE(Queue().IsPaused());
    // Paused music still counts as playing; only a stop or the end of the queue changes that.
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());

    m_Queues->ClearCalls();
    EXPECT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    // The same queue goes on from where it was: nothing is prepared or read again.
    EXPECT_EQ(m_Queues->GetCalls(), std::vector<std::string>{"Start"});
    EXPECT_FALSE(Queue().IsPaused());
    EXPECT_FALSE(SoundEngine_GetState().paused);
    EXPECT_EQ(SoundEngine_GetState().currentPacket, packet);
    EXPECT_EQ(m_Queues->GetMadeCount(), 1);
}

TEST_F(BackgroundMusic, StoppingAtTheEndLetsTheQueuedBuffersFinish)
{
    AudioClip* clip = NewTrackClip("fade");
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    SoundEngine_SetBackgroundMusicLooping(true);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    m_Queues->ClearCalls();
    // With true the queue is asked to stop after what it holds, whereas false, in
    // TheCallsAnswerAsTheyShould, takes the buffers back at once.
    EXPECT_EQ(SoundEngine_StopBackgroundMusic(true), 0);
    EXPECT_EQ(m_Queues->GetCalls(), std::vector<std::string>{"Stop after queued"});
    EXPECT_EQ(Queue().GetQueuedCount(), 3u);
    // The music counts as stopped as soon as this is asked for, although three buffers are still
    // to be heard.
    EXPECT_FALSE(SoundEngine_IsBackgroundMusicPlaying());
    // The buffers play out and are not filled again.
    Queue().PlayOut();
    // The track loops, so completed buffers would be refilled if the stop did not hold them back.
    EXPECT_EQ(Queue().GetEnqueues().size(), 3u);
    EXPECT_FALSE(Queue().IsRunning());

    // Started again, it begins at the first packet.
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    EXPECT_EQ(PacketsIn(Queue().GetEnqueues().front()), Range(0, 19));
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());
}

TEST_F(BackgroundMusic, AQueueThatDoesNotStartLeavesTheMusicStopped)
{
    AudioClip* clip = NewTrackClip("start");
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    // The failure stays in force until it is replaced by kAudioQueueNoError below.
    m_Queues->Fail("Start", kAudioQueueErrCannotStart);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SoundEngine_StartBackgroundMusic(), kAudioQueueErrCannotStart);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error starting queue: -66681\n");
    EXPECT_FALSE(SoundEngine_IsBackgroundMusicPlaying());
    m_Queues->Fail("Start", kAudioQueueNoError);
    // The failed start keeps the loaded track, so a second try needs no new load.
    EXPECT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    EXPECT_TRUE(SoundEngine_IsBackgroundMusicPlaying());
}

TEST_F(BackgroundMusic, EachFailureIsPrintedWithTheStepsItStopped)
{
    struct Case
    {
        const char* call;
        const char* printed;
    };
    // The step that failed is printed first, then the steps that called it, with one status
    // throughout. A failed enqueue goes no further up: it is printed once for each of the three
    // buffers.
    const Case cases[] = {
        {"New", "Error creating queue: -66680\nError setting up queue: -66680\nError preparing track: -66680\n"},
        {"Set magic cookie", "Error setting magic cookie: -66680\nError setting up queue: -66680\nError preparing track: -66680\n"},
        {"Set channel layout",
            "Error setting channel layout on queue: -66680\nError setting up queue: -66680\nError preparing track: -66680\n"},
        {"Add listener",
            "Error adding isRunning property listener to queue: -66680\nError setting up queue: -66680\nError preparing track: -66680\n"},
        {"Allocate", "Error allocating buffer for queue: -66680\nError setting up queue buffers: -66680\nError preparing track: -66680\n"},
        {"Enqueue", "Error enqueuing new buffer: -66680\nError enqueuing new buffer: -66680\nError enqueuing new buffer: -66680\n"},
    };
    for (const Case& c : cases)
    {
        // Real MP3 packets: the console holds the queue's failures alone, no word on the data.
        AudioClip* clip = Keep(NewMP3Clip("fails", SineSamples(440.0f, 3.0f, 44100, 0.5f, 2), 2, 44100));
        // The cookie and the channel layout are filled so that the player has something to set;
        // the calls for them have to be made before they can fail.
        clip->GetMagicCookie().assign(4, 1);
        clip->GetChannelLayout().assign(12, 2);
        m_Queues->Fail(c.call, kAudioQueueErrInvalidDevice);
        testing::internal::CaptureStdout();
        const int status = SoundEngine_LoadBackgroundMusicTrack(*clip, false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.call;
        // A track that could not be prepared is taken out again.
        if (std::string(c.call) != "Enqueue")
        {
            EXPECT_EQ(status, kAudioQueueErrInvalidDevice) << c.call;
            EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), nullptr) << c.call;
        }
        // Lifted before the teardown, so that no failure carries over, and the next case has to
        // make its queue and buffers anew.
        m_Queues->Fail(c.call, kAudioQueueNoError);
        SoundEngine_Teardown();
    }
}

TEST_F(BackgroundMusic, DestroyingTheClipTearsThePlayerDownBeforeItsPacketsGo)
{
    AudioClip* clip = NewTrackClip("gone");
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*clip, false), 0);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);
    // The player reads packets straight from the clip, so it must be gone before their memory is.
    DestroyObject(clip);
    // Keep put the clip into this list. It was the last one added, and taking it out keeps the
    // fixture from destroying it a second time.
    m_Clips.pop_back();
    EXPECT_EQ(m_Queues->GetDisposedCount(), 1);
    EXPECT_EQ(m_Queues->Current(), nullptr);
    EXPECT_FALSE(SoundEngine_GetState().hasPlayer);
    EXPECT_EQ(SoundEngine_StartBackgroundMusic(), 1);
}

TEST_F(BackgroundMusic, AClipThatCannotBePlayedIsNamedOnceAndLeavesNoTrack)
{
    AudioStreamBasicDescription aac = MP3Format();
    // Only the format number differs from a clip that plays, so the refusal rests on the format
    // and not on the packets.
    aac.mFormatID = FourCharCode("aac ");
    AudioClip* refused = Keep(NewPacketClip("Theme", aac, std::vector<UInt32>(10, 100)));
    AudioClip* playing = NewTrackClip("playing");
    // Music is running when the refused clip arrives, which shows that a failed load still
    // replaces what was playing.
    ASSERT_EQ(SoundEngine_LoadBackgroundMusicTrack(*playing, false), 0);
    ASSERT_EQ(SoundEngine_StartBackgroundMusic(), 0);

    LogCapture log;
    EXPECT_NE(SoundEngine_LoadBackgroundMusicTrack(*refused, false), 0);
    // The second load fails as well but adds no message: a clip is named once, not at each try.
    EXPECT_NE(SoundEngine_LoadBackgroundMusicTrack(*refused, false), 0);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0], "AudioClip 'Theme' is in the native format 'aac ', which this player does not decode and plays nothing");
    // The music asked to give way stopped; nothing is left to start.
    EXPECT_FALSE(SoundEngine_IsBackgroundMusicPlaying());
    EXPECT_EQ(SoundEngine_GetBackgroundMusicClip(), nullptr);
    EXPECT_EQ(SoundEngine_StartBackgroundMusic(), 1);
    // The only queue made was for the clip that played; the refusal comes before a queue is asked
    // for.
    EXPECT_EQ(m_Queues->GetMadeCount(), 1);
}

TEST_F(BackgroundMusic, NativeDataThatWouldBeReadOutsideItselfIsRefused)
{
    struct Case
    {
        const char* what;
        // Harms a sound clip of four packets of 100 bytes in one place, so that the reason found
        // can only be that one.
        void (*damage)(AudioClip& clip);
        const char* reason;
    };
    // The packet checks cover order, range and size: packet 3 at 300 with 101 bytes would end at
    // 401, past the 400 bytes, and packet 2 at 50 would begin inside packet 0. Where several
    // packets break a rule, as with a maximum of 99, the first is the one named.
    const Case cases[] = {
        {"no packets", [](AudioClip& clip) { clip.GetPacketDescriptions().clear(); }, "has no packets"},
        {"a zero maximum packet size", [](AudioClip& clip) { clip.SetMaxPacketSize(0); },
            "has a maximum packet size of 0 bytes for its 400 bytes of packets"},
        {"a maximum packet larger than the data", [](AudioClip& clip) { clip.SetMaxPacketSize(401); },
            "has a maximum packet size of 401 bytes for its 400 bytes of packets"},
        {"a packet past the end", [](AudioClip& clip) { clip.GetPacketDescriptions()[3].mDataByteSize = 101; },
            "has packet 3 (byte offset 300, 101 bytes) out of order or outside its 400 bytes of packets"},
        {"a packet before the one before", [](AudioClip& clip) { clip.GetPacketDescriptions()[2].mStartOffset = 50; },
            "has packet 2 (byte offset 50, 100 bytes) out of order or outside its 400 bytes of packets"},
        {"a negative offset", [](AudioClip& clip) { clip.GetPacketDescriptions()[0].mStartOffset = -4; },
            "has packet 0 (byte offset -4, 100 bytes) out of order or outside its 400 bytes of packets"},
        {"a packet above the maximum", [](AudioClip& clip) { clip.SetMaxPacketSize(99); },
            "has packet 0 (byte offset 0, 100 bytes) larger than its maximum packet size of 99 bytes"},
        {"a zero sample rate", [](AudioClip& clip) { clip.GetAudioStreamDescription().mSampleRate = 0.0; },
            "has the sample rate 0 Hz, which MPEG audio does not come in"},
        {"three channels", [](AudioClip& clip) { clip.GetAudioStreamDescription().mChannelsPerFrame = 3; },
            "has 3 channels where 1 or 2 can be played"},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = Keep(NewPacketClip("Damaged", MP3Format(), std::vector<UInt32>(4, 100)));
        c.damage(*clip);
        std::string reason;
        EXPECT_FALSE(clip->CheckNativeData(reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
    std::string reason;
    // The same clip without damage passes, so the refusals above come from the damage and not from
    // the way the clip is built.
    EXPECT_TRUE(Keep(NewPacketClip("Whole", MP3Format(), std::vector<UInt32>(4, 100)))->CheckNativeData(reason)) << reason;
}
