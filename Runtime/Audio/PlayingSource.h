#pragma once
// One voice: an OpenAL source playing one clip, from the clip's shared static buffer, from a
// decoded stream that the streaming thread keeps refilled, or (for native-codec clips) through
// the background-music player.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/LinkedList.h"

#include <atomic>
#include <deque>
#include <memory>

class AudioClip;
class AudioStreamDecoder;

class PlayingSource
{
public:
    // The queue of a decoded stream: this many buffers of this many bytes.
    enum
    {
        kStreamBufferCount = 3,
        kStreamBufferBytes = 16384,
    };
    // Seconds between two passes of the streaming thread: 4096 samples at 44100 Hz.
    static constexpr double kStreamingInterval = 0.09287981859410431;

    PlayingSource();
    // The owner stops or cleans the voice up first; a voice still streaming is taken off the
    // streaming thread's list here all the same.
    ~PlayingSource();
    PlayingSource(const PlayingSource&) = delete;
    PlayingSource& operator=(const PlayingSource&) = delete;

    // Gets a source name and prepares the clip for it; false (and nothing held) when no voice,
    // buffer or decoder can be had.
    bool Setup(AudioClip* clip, bool loop);
    void Play();
    void Pause();
    void Stop();
    bool IsPlaying();
    void SetVolume(float volume);
    void SetLooping(bool loop);
    // Stops the voice and gives its source name back to the pool; a voice without one is left alone.
    void Cleanup();
    // Cleans up a voice that has played to its end, and restarts a stream that ran dry; true
    // when the voice was cleaned up.
    bool CleanupIfStopped();
    // Starts the OpenAL source as Play does, without the background-music path.
    void StartVoice();

    bool IsStream() const { return m_StreamType != 0; }
    // Moves the stream to the time: what is queued is dropped, so that the time is heard at once,
    // as a clip in memory is; a paused voice waits there.
    void StreamTimeSeek(float seconds);
    // The time of the sample being heard, not of the decoder, which has read ahead of it by what
    // is queued.
    float StreamTimeTell() const;
    // A native-codec clip plays as the background music, which has its own time.
    bool IsMusic() const { return m_Native; }
    // The music's time while it plays this voice's clip; 0 otherwise.
    float MusicTimeTell() const;

    unsigned GetSourceName() const { return m_Source; }
    int GetStreamType() const { return m_StreamType; }
    bool IsFinished() const { return m_Finished; }
    bool IsStarted() const { return m_Started; }
    const PPtr<AudioClip>& GetClip() const { return m_Clip; }
    unsigned GetStreamBuffer(int index) const { return m_StreamBuffers[index]; }

    // Stops and restarts the streaming thread and the clip loading thread (the audio manager's
    // pause and shut-down).
    static void SetPauseStreaming(bool pause);
    static bool IsStreamingPaused();
    // For a device that mixes only when asked: the streaming thread is kept from running, and
    // whoever mixes runs its passes (RunStreamingPass) between the mixes instead, so that the
    // streams are fed in step with the sound they make however fast it is mixed.
    static void SetStreamingThreadless(bool threadless);
    static bool IsStreamingThreadless();
    // What the streaming thread does on each pass: refill the playing streams and pump the
    // music's queues. Run by a mixer instead of the thread, it also waits for the clips decoded on
    // load that voices were asked to play (ClipLoading).
    static void RunStreamingPass();
    // Marks the streaming thread as needed from now on, and starts it unless streaming is
    // paused: decoded streams and the music queue ask for it.
    static void RequireStreamingThread();
    static bool IsStreamingThreadRunning();
    // One pass of the streaming thread over every playing stream.
    static void UpdateStreams();
    // Cleans up every voice that plays the clip.
    static void CleanupVoicesOfClip(const AudioClip& clip);
    // The clip's pages are read (or found unreadable): its streamed voices begun on its head go on
    // over them (or stop).
    static void TakeClipPages(const AudioClip& clip);

    // On the main thread (the audio update): hands finished decodes to their clips and starts the
    // voices that were asked to play while their clip was being decoded.
    static void DeliverClipDecodes();
    // True while the voice holds a name but waits for its clip's decode to get the buffer.
    bool IsWaitingForClip() const { return m_WaitingForClip; }

private:
    // Where the sound of one queued buffer lies in the clip: the decoder's time where its fill
    // began and, when the fill rewound a looping stream, the frames before the rewind and the
    // time it went on from.
    struct QueuedSound
    {
        double start = 0.0;
        int frames = 0;
        int framesBeforeRewind = -1;
        double startAfterRewind = 0.0;
        // Refilled after the source ran dry: OpenAL counts it as played, but it was not.
        bool queuedWhileStopped = false;

        double TimeAt(int frame, int frequency) const;
    };

    bool StreamIntoBuffer(unsigned buffer, QueuedSound& sound);
    // Fills the stream's buffers from where its decoder stands and queues those it filled.
    void QueueStreamStart();
    // Stops the source and takes every buffer off its queue.
    void EmptyStreamQueue();
    // The buffers at the front of the queue that have played; the source's state is given.
    int PlayedStreamBuffers(int state) const;
    // A stream that ran dry holds buffers refilled since, which it plays when relaunched.
    bool HoldsSoundQueuedWhileStopped() const;
    // Takes the stream back to its first sample, with a queue filled from there.
    void RestartStream();
    // The clip's decode came in: the buffer is attached (and played when asked), or the voice is
    // cleaned up when the decode failed.
    void TakeDecodedClip(bool decoded);
    void UpdateStream();
    bool IsNativeClip() const;
    static void* StreamingThreadMain(void*);

    unsigned m_Source;
    PPtr<AudioClip> m_Clip;
    unsigned m_StreamBuffers[kStreamBufferCount];
    // The sound of each buffer on the source's queue, in queue order.
    std::deque<QueuedSound> m_QueuedSounds;
    std::unique_ptr<AudioStreamDecoder> m_Decoder;
    // The format and frequency the decoder produces, taken at set-up.
    int m_StreamFormat;
    int m_StreamFrequency;
    int m_StreamType;
    // Both are read by the streaming thread while the main thread may change them.
    std::atomic<bool> m_Loop;
    std::atomic<bool> m_Finished;
    // The decoder failed, which finished the stream.
    std::atomic<bool> m_DecodeFailed;
    bool m_Started;
    bool m_Native;
    // A static voice whose clip is still being decoded: it gets the buffer, and starts when it
    // was asked to, once the decode is delivered.
    bool m_WaitingForClip;
    bool m_PlayWhenReady;
    ListNode_<PlayingSource> m_VoiceNode;
};
