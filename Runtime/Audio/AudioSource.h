#pragma once
// Plays clips at its game object's position: one voice for its own clip and one per one-shot,
// with volume, gain limits, roll-off, pitch and looping, scaled by the master volume.
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

class AudioClip;

class AudioSource : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioSource, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    // A voice started by PlayOneShot, with the scale of the source's volume it plays at.
    struct OneShotSound
    {
        float volumeScale = 1.0f;
        PlayingSource voice;
        PPtr<AudioClip> clip;
    };

    // The pitch is kept within these.
    static constexpr float kMinPitch = 0.1f;
    static constexpr float kMaxPitch = 10.0f;

    explicit AudioSource(ObjectCreationMode mode);
    ~AudioSource() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    std::string DescribeMissingReference(const std::string& field) const override;
    void CheckConsistency() override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void Play();
    void Pause();
    void Stop();
    bool IsPlaying();
    void PlayOneShot(AudioClip& clip, float volumeScale);

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    float GetRolloffFactor() const { return m_RolloffFactor; }
    void SetRolloffFactor(float rolloff);
    float GetMinVolume() const { return m_MinVolume; }
    void SetMinVolume(float volume);
    float GetMaxVolume() const { return m_MaxVolume; }
    void SetMaxVolume(float volume);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake);
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);
    void SetSecPosition(float seconds);
    float GetSecPosition();
    // 0 decides again at the next update; see AudioManager::VelocityUpdateMode.
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    // After a change of the master volume: the gains of every voice again.
    void UpdateListenerVolume();

    PlayingSource& GetMainVoice() { return m_Channel; }
    int GetOneShotCount() const { return int(m_OneShots.size()); }
    PlayingSource& GetOneShotVoice(int index) { return m_OneShots[size_t(index)]->voice; }

    // Run through the delayed-call manager at the frame's update point after the source joins.
    static void PlayOnAwakeDelayed(Object* object, void* userData);

private:
    // The master-volume rule: the volume as it reaches OpenAL.
    float Effective(float volume) const;
    void SetupState(PlayingSource& voice, float volume, bool loop);
    void Setup(AudioClip* clip, PlayingSource& voice, float volume, bool loop);
    void UpdatePosition(unsigned source);
    void DoUpdate();
    void StopOneShots();
    void ClampPitch();

    PlayingSource m_Channel;
    PPtr<AudioClip> m_audioClip;
    Vector3f m_LastPosition;
    float m_Pitch;
    float m_Volume;
    float m_MinVolume;
    float m_MaxVolume;
    float m_RolloffFactor;
    bool m_Loop;
    bool m_IgnoreListenerVolume;
    bool m_PlayOnAwake;
    int m_VelocityUpdateMode;
    std::vector<OneShotSound*> m_OneShots;
};
