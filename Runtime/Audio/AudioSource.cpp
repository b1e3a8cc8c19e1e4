/*
 * Keeps one main voice for the assigned clip and a list of heap-allocated one-shot voices, and
 * pushes this component's settings to both through OpenAL. Voices are set up on demand by Play and
 * PlayOneShot, and a source name of 0 means a voice holds no OpenAL source. Setters store a value
 * and pass it to the live voices, while volumes go through Effective first, which applies the
 * master volume. Update and FixedUpdate both lead to DoUpdate, which moves the voices with the
 * transform and reclaims those that have stopped, so one-shots are freed there or in StopOneShots.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/OpenALServices.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/Time.h"

#include <algorithm>

IMPLEMENT_CLASS(AudioSource)

using OpenAL::ToOpenALSpace;

// The automatic update mode is only a starting value: the first Update or FixedUpdate replaces it
// with a decided one.
AudioSource::AudioSource(ObjectCreationMode mode)
    : Behaviour(mode)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_Pitch(1.0f)
    , m_Volume(1.0f)
    , m_MinVolume(0.0f)
    , m_MaxVolume(1.0f)
    , m_RolloffFactor(0.1f)
    , m_Loop(false)
    , m_IgnoreListenerVolume(false)
    , m_PlayOnAwake(true)
    , m_VelocityUpdateMode(AudioManager::kVelocityUpdateAuto)
{
}

AudioSource::~AudioSource()
{
    StopOneShots();
    m_Channel.Stop();
    // A source destroyed while registered must not stay in the manager's set.
    if (m_IsAdded)
    {
        if (AudioManager* manager = GetAudioManager())
            manager->RemoveAudioSource(this);
    }
}

// The field name compared here has to match the one Transfer gives the clip reference, or the
// message falls back to the general one.
std::string AudioSource::DescribeMissingReference(const std::string& field) const
{
    return field == "m_audioClip" ? std::string("it has no clip to play") : Super::DescribeMissingReference(field);
}

// The ignore-listener flag and the velocity update mode are not transferred, so a loaded source
// starts with the constructor's values for them. The loop flag is stored as "Loop", unlike its
// member name.
template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_audioClip, "m_audioClip", kKeepReferenceOnRemap);
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kDontAnimate);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume", kDontAnimate);
    transfer.Transfer(m_Pitch, "m_Pitch", kDontAnimate);
    transfer.Transfer(m_MinVolume, "m_MinVolume");
    transfer.Transfer(m_MaxVolume, "m_MaxVolume");
    transfer.Transfer(m_RolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

float AudioSource::Effective(float volume) const
{
    if (m_IgnoreListenerVolume)
        return volume;
    // With no manager the master factor is 1 and the volume passes unchanged. With one, a volume
    // of 0.5 under a master volume of 0.5 gives 0.25.
    const AudioManager* manager = GetAudioManager();
    return volume * (manager != nullptr ? manager->GetVolume() : 1.0f);
}

void AudioSource::ClampPitch()
{
    if (m_Pitch < kMinPitch)
        m_Pitch = kMinPitch;
    else if (m_Pitch > kMaxPitch)
        m_Pitch = kMaxPitch;
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    ClampPitch();
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The player loads without consistency checks: a stored pitch out of range is mended here.
    ClampPitch();
    Super::AwakeFromLoad(mode);
    // When the object did not come from disk, a main voice may already exist with old settings, so
    // the current ones are applied to it again. One-shots are dropped in either case.
    if ((mode & kDidLoadFromDisk) == 0 && m_Channel.GetSourceName() != 0)
        SetupState(m_Channel, m_Volume, m_Loop);
    StopOneShots();
}

void AudioSource::Activate()
{
    Super::Activate();
}

void AudioSource::Deactivate(Halvo::DeactivateOperation operation)
{
    // Objects that outlive a level load keep playing through it.
    if (operation == Halvo::kDeactivateForLevelLoad)
        return;
    Super::Deactivate(operation);
    m_Channel.Stop();
    StopOneShots();
}

void AudioSource::AddToManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->AddAudioSource(this);
    // Playback is not started here but through a delayed call, so the state tested now may have
    // changed by the time the call runs.
    if (m_PlayOnAwake && IsWorldPlaying())
        CallDelayed(&AudioSource::PlayOnAwakeDelayed, this, -10.0f, nullptr, 0.0f, nullptr, kRunDynamicFrameRate);
}

void AudioSource::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioSource(this);
}

// Checks everything again, since the world may have stopped, the source may have been deactivated
// or a script may have started it since the call was queued. A main voice that already plays is
// left alone rather than started twice.
void AudioSource::PlayOnAwakeDelayed(Object* object, void*)
{
    AudioSource* source = static_cast<AudioSource*>(object);
    if (!IsWorldPlaying())
        return;
    if (source->m_Channel.GetSourceName() != 0 && source->m_Channel.IsPlaying())
        return;
    if (source->IsActive() && source->m_PlayOnAwake)
        source->Play();
}

// The gain limits are scaled by the master volume like the gain itself. OpenAL clamps the final
// gain to them, so an unscaled minimum of 0.3 would keep the source audible with the master volume
// at 0.
void AudioSource::SetupState(PlayingSource& voice, float volume, bool loop)
{
    const unsigned name = voice.GetSourceName();
    voice.SetVolume(Effective(volume));
    OpenAL::Sourcef(name, AL_GAIN, Effective(volume));
    OpenAL::Sourcef(name, AL_MIN_GAIN, Effective(m_MinVolume));
    OpenAL::Sourcef(name, AL_MAX_GAIN, Effective(m_MaxVolume));
    OpenAL::Sourcef(name, AL_ROLLOFF_FACTOR, m_RolloffFactor);
    OpenAL::Sourcef(name, AL_PITCH, m_Pitch);
    voice.SetLooping(loop);
}

void AudioSource::Setup(AudioClip* clip, PlayingSource& voice, float volume, bool loop)
{
    // On failure no state is applied; callers find out by testing the voice's source name for 0.
    if (!voice.Setup(clip, loop))
        return;
    SetupState(voice, volume, loop);
    // A source updated every frame places its new voice at once.
    Update();
}

void AudioSource::UpdatePosition(unsigned source)
{
    if (source == 0)
        return;
    const Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    const Vector3f position = ToOpenALSpace(transform->GetPosition());
    OpenAL::Sourcefv(source, AL_POSITION, &position.x);
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip;
}

void AudioSource::Play()
{
    // An existing voice is used again with the settings it has; only a missing one is set up. If
    // set-up yields no source, for instance because there is no clip to play, the call ends
    // quietly.
    if (m_Channel.GetSourceName() == 0)
    {
        Setup(m_audioClip, m_Channel, m_Volume, m_Loop);
        if (m_Channel.GetSourceName() == 0)
            return;
    }
    UpdatePosition(m_Channel.GetSourceName());
    m_Channel.Play();
    SetVolume(m_Volume);
}

void AudioSource::Pause()
{
    m_Channel.Pause();
}

void AudioSource::Stop()
{
    m_Channel.Stop();
}

bool AudioSource::IsPlaying()
{
    if (m_Channel.GetSourceName() == 0)
        return false;
    return m_Channel.IsPlaying();
}

// Each call gets its own record, so one-shots overlap each other and the main voice. The record is
// owned by m_OneShots once pushed; before that, a failed set-up deletes it here. It never loops,
// whatever m_Loop says, so that it ends by itself and DoUpdate can reclaim it.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    OneShotSound* oneShot = new OneShotSound();
    oneShot->clip = &clip;
    Setup(&clip, oneShot->voice, volumeScale * m_Volume, false);
    oneShot->volumeScale = volumeScale;
    const unsigned name = oneShot->voice.GetSourceName();
    if (name == 0)
    {
        delete oneShot;
        return;
    }
    // The record is not in m_OneShots yet, so the update made during set-up passed it by; it must
    // be placed before it starts.
    UpdatePosition(name);
    oneShot->voice.StartVoice();
    m_OneShots.push_back(oneShot);
}

void AudioSource::SetVolume(float volume)
{
    m_Channel.SetVolume(Effective(volume));
    OpenAL::Sourcef(m_Channel.GetSourceName(), AL_GAIN, Effective(volume));
    // Each one-shot keeps its own scale on top of the source's volume: volume 0.5, scale 0.5 and
    // master 0.8 give a gain of 0.2.
    for (OneShotSound* oneShot : m_OneShots)
        OpenAL::Sourcef(oneShot->voice.GetSourceName(), AL_GAIN, Effective(volume * oneShot->volumeScale));
    m_Volume = volume;
    SetDirty();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    SetVolume(m_Volume);
}

void AudioSource::SetPitch(float pitch)
{
    m_Pitch = pitch;
    // Clamped before it reaches OpenAL: a request for 20 becomes 10, and one for 0 becomes 0.1.
    ClampPitch();
    OpenAL::Sourcef(m_Channel.GetSourceName(), AL_PITCH, m_Pitch);
    for (OneShotSound* oneShot : m_OneShots)
        OpenAL::Sourcef(oneShot->voice.GetSourceName(), AL_PITCH, m_Pitch);
    SetDirty();
}

void AudioSource::SetRolloffFactor(float rolloff)
{
    m_RolloffFactor = rolloff;
    OpenAL::Sourcef(m_Channel.GetSourceName(), AL_ROLLOFF_FACTOR, m_RolloffFactor);
    for (OneShotSound* oneShot : m_OneShots)
        OpenAL::Sourcef(oneShot->voice.GetSourceName(), AL_ROLLOFF_FACTOR, m_RolloffFactor);
    SetDirty();
}

void AudioSource::SetMinVolume(float volume)
{
    m_MinVolume = volume;
    // The limits are not sent directly, since they too must be scaled by the master volume.
    UpdateListenerVolume();
    SetDirty();
}

void AudioSource::SetMaxVolume(float volume)
{
    m_MaxVolume = volume;
    UpdateListenerVolume();
    SetDirty();
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // Only the main voice follows the flag; one-shots stay unlooped.
    m_Channel.SetLooping(loop);
    SetDirty();
}

void AudioSource::SetPlayOnAwake(bool playOnAwake)
{
    m_PlayOnAwake = playOnAwake;
    SetDirty();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Compared by instance ID, with 0 standing for no clip, so assigning the current clip again
    // does not interrupt it.
    const int instanceID = clip != nullptr ? clip->GetInstanceID() : 0;
    if (instanceID == m_audioClip.GetInstanceID())
        return;
    m_Channel.Stop();
    m_audioClip = clip;
    SetDirty();
}

void AudioSource::SetSecPosition(float seconds)
{
    if (m_Channel.GetSourceName() == 0)
        return;
    if (m_Channel.IsStream())
    {
        m_Channel.StreamTimeSeek(seconds);
        return;
    }
    const AudioClip* clip = m_audioClip;
    if (clip == nullptr)
        return;
    // A time past its end puts a clip in memory where a stream goes: at its end, so that it
    // stops, or looping, back at its start; one before its start, at its start.
    const ALint frames = OpenAL::GetBufferFrames(clip->GetCurrentBuffer());
    // Computed in double because a float cannot hold each frame number above 16777216, about 380
    // seconds at 44100 Hz. For a two-second clip at that rate (88200 frames), 1.5 seconds gives
    // frame 66150, while 3 seconds gives 132300 and takes the past-the-end branch. A buffer
    // reporting no frames skips that branch.
    const double offset = std::max(0.0, double(clip->GetFrequency()) * double(seconds));
    if (frames > 0 && offset >= double(frames))
    {
        if (!m_Loop)
        {
            m_Channel.Stop();
            return;
        }
        OpenAL::Sourcei(m_Channel.GetSourceName(), AL_SAMPLE_OFFSET, 0);
        return;
    }
    OpenAL::Sourcei(m_Channel.GetSourceName(), AL_SAMPLE_OFFSET, ALint(offset));
}

float AudioSource::GetSecPosition()
{
    if (m_Channel.GetSourceName() == 0)
        return 0.0f;
    if (m_Channel.IsMusic())
        return m_Channel.MusicTimeTell();
    if (m_Channel.IsStream())
        return m_Channel.StreamTimeTell();
    const AudioClip* clip = m_audioClip;
    if (clip == nullptr || clip->GetFrequency() <= 0)
        return 0.0f;
    // The inverse of the seek: frame 66150 at 44100 Hz reads back as 1.5 seconds. The frequency
    // was checked above, so this never divides by zero.
    return float(OpenAL::GetSourcei(m_Channel.GetSourceName(), AL_SAMPLE_OFFSET)) / float(clip->GetFrequency());
}

// Unlike SetVolume, this recomputes the gain limits as well, and neither stores a value nor marks
// the object dirty.
void AudioSource::UpdateListenerVolume()
{
    m_Channel.SetVolume(Effective(m_Volume));
    const float minGain = Effective(m_MinVolume);
    const float maxGain = Effective(m_MaxVolume);
    const unsigned name = m_Channel.GetSourceName();
    if (name != 0)
    {
        OpenAL::Sourcef(name, AL_GAIN, Effective(m_Volume));
        OpenAL::Sourcef(name, AL_MIN_GAIN, minGain);
        OpenAL::Sourcef(name, AL_MAX_GAIN, maxGain);
    }
    for (OneShotSound* oneShot : m_OneShots)
    {
        const unsigned oneShotName = oneShot->voice.GetSourceName();
        if (oneShotName == 0)
            continue;
        OpenAL::Sourcef(oneShotName, AL_GAIN, Effective(m_Volume * oneShot->volumeScale));
        OpenAL::Sourcef(oneShotName, AL_MIN_GAIN, minGain);
        OpenAL::Sourcef(oneShotName, AL_MAX_GAIN, maxGain);
    }
}

// IsUpdateStep writes the decided mode back into m_VelocityUpdateMode, so a source moves in the
// frame update or in the fixed step, not in both.
void AudioSource::Update()
{
    if (AudioManager::IsUpdateStep(m_VelocityUpdateMode, GetGameObjectPtr(), AudioManager::kVelocityUpdateDynamic))
        DoUpdate();
}

void AudioSource::FixedUpdate()
{
    if (AudioManager::IsUpdateStep(m_VelocityUpdateMode, GetGameObjectPtr(), AudioManager::kVelocityUpdateFixed))
        DoUpdate();
}

void AudioSource::DoUpdate()
{
    if (m_Channel.GetSourceName() == 0 && m_OneShots.empty())
        return;
    const Transform* transform = QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? ToOpenALSpace(transform->GetPosition()) : m_LastPosition;
    const Vector3f velocity = OpenAL::StepVelocity(position, m_LastPosition);

    // The clean-up test comes first so that a voice which has just ended is released instead of
    // being moved.
    if (m_Channel.GetSourceName() != 0 && !m_Channel.CleanupIfStopped())
    {
        OpenAL::Sourcefv(m_Channel.GetSourceName(), AL_POSITION, &position.x);
        OpenAL::Sourcefv(m_Channel.GetSourceName(), AL_VELOCITY, &velocity.x);
    }

    for (size_t i = 0; i < m_OneShots.size();)
    {
        PlayingSource& voice = m_OneShots[i]->voice;
        if (voice.GetSourceName() != 0)
            voice.CleanupIfStopped();
        if (voice.GetSourceName() != 0)
        {
            OpenAL::Sourcefv(voice.GetSourceName(), AL_POSITION, &position.x);
            OpenAL::Sourcefv(voice.GetSourceName(), AL_VELOCITY, &velocity.x);
            ++i;
            continue;
        }
        // Finished and cleaned up: the last record takes its place and this index is seen again.
        OneShotSound* finished = m_OneShots[i];
        // With three records and the first finished, the third moves to index 0 and the list
        // shrinks to two. The order of one-shots is therefore not kept. If the finished record is
        // the last, it is simply popped.
        m_OneShots[i] = m_OneShots.back();
        m_OneShots.pop_back();
        delete finished;
    }
}

// Stops each source before its voice is cleaned up, then frees the records. The list is cleared at
// the end, so no deleted pointer stays in it and a second call does nothing.
void AudioSource::StopOneShots()
{
    for (OneShotSound* oneShot : m_OneShots)
    {
        if (oneShot->voice.GetSourceName() != 0)
        {
            OpenAL::SourceStop(oneShot->voice.GetSourceName());
            oneShot->voice.Cleanup();
        }
        delete oneShot;
    }
    m_OneShots.clear();
}
