#include "Runtime/Audio/PlayingSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/Audio/ClipLoading.h"
#include "Runtime/Audio/OggVorbisPages.h"
#include "Runtime/Audio/OpenALAudioQueue.h"
#include "Runtime/Audio/OpenALServices.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"

#include <deque>
#include <set>

namespace
{
Thread gStreamingThread;
Mutex gStreamingMutex;
// The voices of decoded streams; the streaming thread refills them.
std::set<PlayingSource*> gPlayingStreams;
// Read by the streaming thread on every pass while the main thread sets it.
std::atomic<bool> gShouldPause(true);
bool gNeedsStreamingThread = false;
bool gStreamingThreadless = false;
// Every voice that exists, so that a clip going away can stop the voices that play it.
List<PlayingSource> gVoices;
std::atomic<void (*)()> gStreamingThreadProbe(nullptr);

}

PlayingSource::PlayingSource()
    : m_Source(0)
    , m_StreamBuffers()
    , m_StreamFormat(0)
    , m_StreamFrequency(0)
    , m_StreamType(0)
    , m_Loop(false)
    , m_Finished(false)
    , m_DecodeFailed(false)
    , m_Started(false)
    , m_Native(false)
    , m_WaitingForClip(false)
    , m_PlayWhenReady(false)
    , m_VoiceNode(this)
{
    gVoices.push_back(m_VoiceNode);
}

PlayingSource::~PlayingSource()
{
    Cleanup();
    if (m_Decoder != nullptr)
        m_Decoder->Cleanup();
}

bool PlayingSource::IsNativeClip() const
{
    return m_Native;
}

bool PlayingSource::Setup(AudioClip* clip, bool loop)
{
    m_Loop = loop;
    if (clip == nullptr)
        return false;
    // A voice set up again gives its old name back first rather than losing it.
    Cleanup();
    m_Clip = clip;
    m_Started = false;
    m_Native = clip->IsAppleNative();
    m_StreamType = 0;
    m_Finished = false;
    m_DecodeFailed = false;

    std::vector<unsigned>& pool = AudioManager::m_ReusableOpenALSourceIDs;
    if (!pool.empty())
    {
        m_Source = pool.back();
        pool.pop_back();
    }
    else
        m_Source = OpenAL::GenSource();

    if (m_Native)
        return true;
    if (m_Source == 0)
        return false;

    m_StreamType = clip->GetStreamType();
    if (m_StreamType == AudioClip::kStaticBuffer)
    {
        m_Finished = true;
        const unsigned buffer = clip->GetBufferID();
        if (buffer == 0)
        {
            Cleanup();
            return false;
        }
        // OpenAL takes no data into a buffer a source holds: the buffer is attached once filled.
        if (clip->IsDecodePending())
        {
            m_WaitingForClip = true;
            return true;
        }
        OpenAL::Sourcei(m_Source, AL_BUFFER, ALint(buffer));
        return true;
    }
    if (m_StreamType == AudioClip::kDecodedStream)
    {
        RequireStreamingThread();
        // A long file's pages may still be read: the voice starts at once on its head, read here
        // rather than under the lock; a decoder that cannot waits for them here, where it would
        // hold up every other stream's refills under the lock.
        if (clip->GetOggVorbisHeadPages() == nullptr)
            clip->GetOggVorbisPages();
        ScopedLock lock(gStreamingMutex);
        gPlayingStreams.insert(this);
        m_Finished = false;
        if (m_Decoder == nullptr)
            m_Decoder.reset(NewAudioStreamDecoder());
        // The clip read its file once: opening over that costs the same however long the file.
        if (m_Decoder == nullptr || !(m_Decoder->InitForClipHead(*clip) || m_Decoder->InitForClip(*clip)))
        {
            Cleanup();
            return false;
        }
        m_StreamFormat = m_Decoder->GetFormat();
        m_StreamFrequency = m_Decoder->GetFrequency();
        QueueStreamStart();
        return true;
    }
    // A clip over a download: nothing is queued and nothing refills it, so it plays silence.
    m_Finished = false;
    return true;
}

void PlayingSource::QueueStreamStart()
{
    int filled = 0;
    for (unsigned& buffer : m_StreamBuffers)
    {
        if (buffer == 0)
            buffer = OpenAL::GenBuffer();
    }
    QueuedSound sounds[kStreamBufferCount];
    while (filled < kStreamBufferCount && m_StreamBuffers[filled] != 0 && StreamIntoBuffer(m_StreamBuffers[filled], sounds[filled]))
        ++filled;
    for (int i = filled; i < kStreamBufferCount; ++i)
    {
        OpenAL::DeleteBuffer(m_StreamBuffers[i]);
        m_StreamBuffers[i] = 0;
    }
    for (int i = 0; i < filled; ++i)
    {
        OpenAL::SourceQueueBuffer(m_Source, m_StreamBuffers[i]);
        m_QueuedSounds.push_back(sounds[i]);
    }
}

void PlayingSource::EmptyStreamQueue()
{
    // Stopped, the source counts every queued buffer as played and gives each back.
    OpenAL::SourceStop(m_Source);
    const ALint queued = OpenAL::GetSourcei(m_Source, AL_BUFFERS_QUEUED);
    for (ALint i = 0; i < queued; ++i)
    {
        if (OpenAL::SourceUnqueueBuffer(m_Source) == 0)
            break;
    }
    OpenAL::SourceRewind(m_Source);
    m_QueuedSounds.clear();
}

void PlayingSource::RestartStream()
{
    ScopedLock lock(gStreamingMutex);
    EmptyStreamQueue();
    m_Decoder->Rewind();
    m_Finished = false;
    m_DecodeFailed = false;
    QueueStreamStart();
}

double PlayingSource::QueuedSound::TimeAt(int frame, int frequency) const
{
    if (framesBeforeRewind >= 0 && frame >= framesBeforeRewind)
        return startAfterRewind + double(frame - framesBeforeRewind) / double(frequency);
    return start + double(frame) / double(frequency);
}

bool PlayingSource::StreamIntoBuffer(unsigned buffer, QueuedSound& sound)
{
    char block[kStreamBufferBytes];
    int total = 0;
    bool rewound = false;
    int section = 0;
    const int frameBytes = AudioClip::GetFrameBytes(m_StreamFormat);
    sound = QueuedSound();
    sound.start = m_Decoder->GetTimePosition();
    while (total < kStreamBufferBytes)
    {
        int read = m_Decoder->Read(block + total, kStreamBufferBytes - total, &section);
        if (read > 0)
        {
            // A decoder that claims more than it was given room for is held to the room.
            total += read < kStreamBufferBytes - total ? read : kStreamBufferBytes - total;
            continue;
        }
        if (read < 0)
        {
            m_DecodeFailed = true;
            m_Finished = true;
            return false;
        }
        // The end of a long file's head is no end of its sound: what was read waits for the rest.
        if (m_Decoder->IsReadingHead())
        {
            if (total == 0)
                return false;
            break;
        }
        if (m_Loop)
        {
            // At most one rewind per fill, so that a stream with no data at all cannot spin here;
            // such a stream has nothing to play at all, and ends rather than be queued empty and
            // relaunched for ever.
            if (rewound)
            {
                if (total == 0)
                {
                    m_Finished = true;
                    return false;
                }
                break;
            }
            m_Decoder->Rewind();
            rewound = true;
            sound.framesBeforeRewind = total / frameBytes;
            sound.startAfterRewind = m_Decoder->GetTimePosition();
            continue;
        }
        if (total == 0)
        {
            m_Finished = true;
            return false;
        }
        break;
    }
    OpenAL::BufferData(buffer, AudioClip::GetOpenALFormat(m_StreamFormat), block, total, m_StreamFrequency);
    sound.frames = total / frameBytes;
    return true;
}

int PlayingSource::PlayedStreamBuffers(int state) const
{
    if (state != AL_STOPPED)
        return OpenAL::GetSourcei(m_Source, AL_BUFFERS_PROCESSED);
    // Stopped, OpenAL counts every buffer on the queue as played, those refilled since it ran dry
    // too: refilled again on every pass before the relaunch, they would be skipped unheard.
    int played = 0;
    for (const QueuedSound& sound : m_QueuedSounds)
    {
        if (sound.queuedWhileStopped)
            break;
        ++played;
    }
    return played;
}

bool PlayingSource::HoldsSoundQueuedWhileStopped() const
{
    ScopedLock lock(gStreamingMutex);
    for (const QueuedSound& sound : m_QueuedSounds)
    {
        if (sound.queuedWhileStopped)
            return true;
    }
    return false;
}

void PlayingSource::UpdateStream()
{
    const ALint state = OpenAL::GetSourcei(m_Source, AL_SOURCE_STATE);
    if (state != AL_STOPPED)
    {
        for (QueuedSound& sound : m_QueuedSounds)
            sound.queuedWhileStopped = false;
    }
    const int played = PlayedStreamBuffers(state);
    for (int i = 0; i < played; ++i)
    {
        const ALuint buffer = OpenAL::SourceUnqueueBuffer(m_Source);
        if (buffer == 0)
            break;
        if (!m_QueuedSounds.empty())
            m_QueuedSounds.pop_front();
        // A buffer whose refill fails stays off the queue; the clean-up still deletes it. A
        // finished stream plays out what is queued: read on past a decoder's error, it would go on
        // with a buffer fewer for good and starve at some later pass.
        QueuedSound sound;
        if (!m_Finished && StreamIntoBuffer(buffer, sound))
        {
            sound.queuedWhileStopped = state == AL_STOPPED;
            OpenAL::SourceQueueBuffer(m_Source, buffer);
            m_QueuedSounds.push_back(sound);
        }
    }
}

void PlayingSource::UpdateStreams()
{
    ScopedLock lock(gStreamingMutex);
    for (PlayingSource* voice : gPlayingStreams)
        voice->UpdateStream();
}

void PlayingSource::RunStreamingPass()
{
    UpdateStreams();
    UpdateAudioQueues();
    // A mixer that runs the passes itself hears a voice start the moment its clip is decoded on
    // load: the pass waits for the clips that voices were asked to play and wait for, as the
    // thread never does.
    if (!gStreamingThread.IsCurrentThread())
    {
        std::vector<int> awaited;
        for (List<PlayingSource>::iterator it = gVoices.begin(); it != gVoices.end(); ++it)
        {
            const PlayingSource& voice = **it;
            if (voice.m_WaitingForClip && voice.m_PlayWhenReady)
                awaited.push_back(voice.m_Clip.GetInstanceID());
        }
        if (!awaited.empty())
            ClipLoading::WaitForDecodes(awaited);
    }
}

void* PlayingSource::StreamingThreadMain(void*)
{
    while (!gShouldPause)
    {
        if (void (*probe)() = gStreamingThreadProbe.load())
            probe();
        RunStreamingPass();
        Thread::Sleep(kStreamingInterval);
    }
    return nullptr;
}

void PlayingSource::RequireStreamingThread()
{
    if (gNeedsStreamingThread)
        return;
    gNeedsStreamingThread = true;
    SetPauseStreaming(gShouldPause);
}

void PlayingSource::DeliverClipDecodes()
{
    for (const std::unique_ptr<ClipLoading::Decode>& job : ClipLoading::TakeFinishedDecodes())
    {
        AudioClip* clip = dynamic_cast<AudioClip*>(Object::IDToPointer(job->clipID));
        // A clip destroyed or given new data meanwhile has no use for this decode.
        if (clip == nullptr || !clip->IsDecodePending() || clip->GetDecodeGeneration() != job->generation)
            continue;
        const bool decoded = clip->FinishDecode(job->generation, job->decoded);
        for (List<PlayingSource>::iterator it = gVoices.begin(); it != gVoices.end();)
        {
            PlayingSource& voice = **it;
            ++it;
            if (voice.m_WaitingForClip && voice.m_Clip.GetInstanceID() == job->clipID)
                voice.TakeDecodedClip(decoded);
        }
    }
}

void PlayingSource::TakeDecodedClip(bool decoded)
{
    m_WaitingForClip = false;
    const AudioClip* clip = m_Clip;
    if (!decoded || clip == nullptr || m_Source == 0)
    {
        Cleanup();
        return;
    }
    OpenAL::Sourcei(m_Source, AL_BUFFER, ALint(clip->GetCurrentBuffer()));
    OpenAL::Sourcei(m_Source, AL_LOOPING, m_Loop ? AL_TRUE : AL_FALSE);
    if (m_PlayWhenReady)
        OpenAL::SourcePlay(m_Source);
    m_PlayWhenReady = false;
}

void PlayingSource::SetPauseStreaming(bool pause)
{
    ClipLoading::SetPaused(pause);
    gShouldPause = pause;
    if (!gNeedsStreamingThread)
        return;
    if (pause && gStreamingThread.IsRunning())
        gStreamingThread.WaitForExit();
    else if (!pause && !gStreamingThreadless && !gStreamingThread.IsRunning())
        gStreamingThread.Run(&StreamingThreadMain, nullptr);
}

bool PlayingSource::IsStreamingPaused()
{
    return gShouldPause;
}

void PlayingSource::SetStreamingThreadless(bool threadless)
{
    gStreamingThreadless = threadless;
    if (threadless && gStreamingThread.IsRunning())
    {
        // The thread ends at its next look at the flag; the flag is put back for the mixer.
        const bool paused = gShouldPause;
        gShouldPause = true;
        gStreamingThread.WaitForExit();
        gShouldPause = paused;
    }
    else if (!threadless)
        SetPauseStreaming(gShouldPause);
}

bool PlayingSource::IsStreamingThreadless()
{
    return gStreamingThreadless;
}

bool PlayingSource::IsStreamingThreadRunning()
{
    return gStreamingThread.IsRunning();
}

void PlayingSource::Play()
{
    if (IsNativeClip())
    {
        AudioClip* clip = m_Clip;
        if (clip == nullptr)
            return;
        if (SoundEngine_GetBackgroundMusicClip() != clip)
            SoundEngine_LoadBackgroundMusicTrack(*clip, false);
        SoundEngine_SetBackgroundMusicLooping(m_Loop);
        SoundEngine_StartBackgroundMusic();
        return;
    }
    StartVoice();
}

void PlayingSource::StartVoice()
{
    if (m_Source == 0)
        return;
    m_Started = true;
    if (m_WaitingForClip)
    {
        m_PlayWhenReady = true;
        return;
    }
    // Played again while it plays or after it ran out, a stream starts its clip afresh as a
    // clip in memory does: OpenAL alone would replay only the buffers still queued, a jump back
    // by what was queued ahead. Paused, it goes on where it was, as a clip in memory does.
    if (m_StreamType == AudioClip::kDecodedStream && m_Decoder != nullptr)
    {
        const ALint state = OpenAL::GetSourcei(m_Source, AL_SOURCE_STATE);
        if (state == AL_PLAYING || state == AL_STOPPED)
            RestartStream();
    }
    OpenAL::SourcePlay(m_Source);
}

void PlayingSource::Pause()
{
    if (IsNativeClip())
        SoundEngine_PauseBackgroundMusic();
    m_PlayWhenReady = false;
    if (m_Source != 0)
        OpenAL::SourcePause(m_Source);
}

void PlayingSource::Stop()
{
    if (IsNativeClip())
        SoundEngine_StopBackgroundMusic(false);
    if (m_Source != 0)
        Cleanup();
}

bool PlayingSource::IsPlaying()
{
    if (IsNativeClip())
        return SoundEngine_IsBackgroundMusicPlaying();
    if (m_WaitingForClip)
        return m_PlayWhenReady;
    const ALint state = OpenAL::GetSourcei(m_Source, AL_SOURCE_STATE);
    if (state == AL_PLAYING)
        return true;
    // A stream that ran dry still counts as playing until it is relaunched or cleaned up.
    if (state == AL_STOPPED)
        return !m_Finished || HoldsSoundQueuedWhileStopped();
    return false;
}

void PlayingSource::SetVolume(float volume)
{
    if (IsNativeClip())
    {
        const AudioClip* clip = m_Clip;
        if (clip != nullptr && clip == SoundEngine_GetBackgroundMusicClip())
            SoundEngine_SetMasterVolume(volume);
    }
}

void PlayingSource::SetLooping(bool loop)
{
    const AudioClip* clip = m_Clip;
    if (clip != nullptr && clip == SoundEngine_GetBackgroundMusicClip())
        SoundEngine_SetBackgroundMusicLooping(loop);
    m_Loop = loop;
    // Streams loop in their refills.
    if (m_Source != 0 && m_StreamType == AudioClip::kStaticBuffer)
        OpenAL::Sourcei(m_Source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void PlayingSource::Cleanup()
{
    ScopedLock lock(gStreamingMutex);
    if (m_Source == 0)
        return;
    m_WaitingForClip = false;
    m_PlayWhenReady = false;
    OpenAL::SourceStop(m_Source);
    std::vector<ALuint> unqueued;
    if (m_StreamType == AudioClip::kDownloadStream)
    {
        const ALint queued = OpenAL::GetSourcei(m_Source, AL_BUFFERS_QUEUED);
        for (ALint i = 0; i < queued; ++i)
        {
            const ALuint buffer = OpenAL::SourceUnqueueBuffer(m_Source);
            if (buffer != 0)
                unqueued.push_back(buffer);
        }
    }
    OpenAL::SourceRewind(m_Source);
    // A source holding a buffer keeps OpenAL from deleting it: the pooled name lets go of the
    // clip's buffer and of the stream's queue, so that both can be deleted. Nor does it keep
    // looping: a stream that took it over would loop its queue and never have it refilled.
    OpenAL::Sourcei(m_Source, AL_BUFFER, 0);
    OpenAL::Sourcei(m_Source, AL_LOOPING, AL_FALSE);
    AudioManager::m_ReusableOpenALSourceIDs.push_back(m_Source);
    m_Source = 0;

    m_QueuedSounds.clear();
    if (m_StreamType == AudioClip::kDecodedStream)
    {
        gPlayingStreams.erase(this);
        if (m_Decoder != nullptr)
            m_Decoder->Cleanup();
        for (unsigned& buffer : m_StreamBuffers)
        {
            OpenAL::DeleteBuffer(buffer);
            buffer = 0;
        }
    }
    else if (m_StreamType == AudioClip::kDownloadStream)
    {
        for (ALuint buffer : unqueued)
            OpenAL::DeleteBuffer(buffer);
    }
}

bool PlayingSource::CleanupIfStopped()
{
    if (!m_Started)
        return false;
    ALint state = OpenAL::GetSourcei(m_Source, AL_SOURCE_STATE);
    if (state == AL_INITIAL)
    {
        const AudioClip* clip = m_Clip;
        if (clip != nullptr && clip->GetStreamType() != m_StreamType)
            state = AL_STOPPED;
    }
    if (state != AL_STOPPED)
        return false;
    if (m_Finished && !HoldsSoundQueuedWhileStopped())
    {
        // A stream cut off by its decoder ends for good: that is said, as the end of the sound
        // is not.
        const AudioClip* clip = m_Clip;
        if (m_DecodeFailed && clip != nullptr)
            ErrorStringObject("AudioClip '" + clip->GetName() + "' stops: its sound could not be decoded further", const_cast<AudioClip*>(clip));
        Cleanup();
        return true;
    }
    if (m_StreamType == AudioClip::kDecodedStream)
    {
        // The queue ran dry before the streaming thread refilled it. Played again, the source
        // starts over from the first buffer on its queue: what it played is refilled first.
        printf_console("Relaunching Vorbis sound\n");
        ScopedLock lock(gStreamingMutex);
        UpdateStream();
        OpenAL::SourcePlay(m_Source);
    }
    return false;
}

void PlayingSource::StreamTimeSeek(float seconds)
{
    // A voice begun on a long file's head seeks in its whole pages: the seek waits for them,
    // outside the lock.
    const AudioClip* clip = m_Clip;
    if (m_Decoder != nullptr && m_Decoder->IsReadingHead() && clip != nullptr)
        clip->GetOggVorbisPages();
    ScopedLock lock(gStreamingMutex);
    if (m_Decoder == nullptr)
        return;
    const ALint state = m_Source != 0 && m_StreamType == AudioClip::kDecodedStream ? OpenAL::GetSourcei(m_Source, AL_SOURCE_STATE) : AL_NONE;
    // A stream that played to its end is cleaned up as it is.
    if (state == AL_NONE || (state == AL_STOPPED && m_Finished && !HoldsSoundQueuedWhileStopped()))
    {
        m_Decoder->SetTimePosition(seconds);
        return;
    }
    EmptyStreamQueue();
    m_Decoder->SetTimePosition(seconds);
    m_Finished = false;
    m_DecodeFailed = false;
    QueueStreamStart();
    // A time past its end leaves a stream that does not loop nothing to play: it stops now,
    // paused or not, as a clip in memory does.
    if (m_Finished && m_QueuedSounds.empty() && !m_DecodeFailed)
    {
        Cleanup();
        return;
    }
    // A stream that ran dry still counts as playing; a paused one is left waiting before its
    // first queued sample, as a voice set up but not yet played.
    if (state == AL_PLAYING || state == AL_STOPPED)
        OpenAL::SourcePlay(m_Source);
}

float PlayingSource::StreamTimeTell() const
{
    ScopedLock lock(gStreamingMutex);
    if (m_Decoder == nullptr)
        return 0.0f;
    if (m_Source == 0 || m_QueuedSounds.empty())
        return float(m_Decoder->GetTimePosition());
    const ALint state = OpenAL::GetSourcei(m_Source, AL_SOURCE_STATE);
    // Stopped, a stream stands where it ran dry: at the first sound refilled since, or at the end
    // of what it played.
    if (state == AL_STOPPED)
    {
        for (const QueuedSound& sound : m_QueuedSounds)
        {
            if (sound.queuedWhileStopped)
                return float(sound.TimeAt(0, m_StreamFrequency));
        }
        const QueuedSound& last = m_QueuedSounds.back();
        return float(last.TimeAt(last.frames, m_StreamFrequency));
    }
    // One not yet played stands at the start of what is queued.
    if (state != AL_PLAYING && state != AL_PAUSED)
        return float(m_QueuedSounds.front().TimeAt(0, m_StreamFrequency));
    // The offset counts from the first buffer still on the queue, played or not.
    int offset = OpenAL::GetSourcei(m_Source, AL_SAMPLE_OFFSET);
    for (const QueuedSound& sound : m_QueuedSounds)
    {
        if (offset < sound.frames)
            return float(sound.TimeAt(offset, m_StreamFrequency));
        offset -= sound.frames;
    }
    const QueuedSound& last = m_QueuedSounds.back();
    return float(last.TimeAt(last.frames, m_StreamFrequency));
}

float PlayingSource::MusicTimeTell() const
{
    const AudioClip* clip = m_Clip;
    if (!m_Native || clip == nullptr || clip != SoundEngine_GetBackgroundMusicClip())
        return 0.0f;
    return SoundEngine_GetBackgroundMusicTime();
}

void PlayingSource::CleanupVoicesOfClip(const AudioClip& clip)
{
    const int clipID = clip.GetInstanceID();
    for (List<PlayingSource>::iterator it = gVoices.begin(); it != gVoices.end(); ++it)
    {
        PlayingSource& voice = **it;
        if (voice.m_Clip.GetInstanceID() == clipID)
            voice.Cleanup();
    }
}

void PlayingSource::TakeClipPages(const AudioClip& clip)
{
    const int clipID = clip.GetInstanceID();
    for (List<PlayingSource>::iterator it = gVoices.begin(); it != gVoices.end();)
    {
        PlayingSource& voice = **it;
        ++it;
        if (voice.m_Clip.GetInstanceID() != clipID || voice.m_StreamType != AudioClip::kDecodedStream || voice.m_Decoder == nullptr
            || !voice.m_Decoder->IsReadingHead())
            continue;
        ScopedLock lock(gStreamingMutex);
        if (!voice.m_Decoder->TakeClipPages(clip))
            voice.Cleanup();
    }
}

void TestSeams::SetStreamingThreadProbe(void (*probe)())
{
    gStreamingThreadProbe = probe;
}
