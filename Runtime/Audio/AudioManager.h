#pragma once
// The project's audio settings and the owner of the sound device: opens and closes OpenAL with
// the engine, applies master volume, speed of sound, Doppler factor and pause, and drives the
// registered sources and the active listener every frame and fixed step.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/LinkedList.h"

#include <set>
#include <vector>

class AudioSource;
class AudioListener;
namespace Halvo
{
class GameObject;
}

class AudioManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::set<PPtr<AudioSource>> Sources;
    typedef List<AudioListener> Listeners;

    // When sources and listeners refresh their position and velocity.
    enum VelocityUpdateMode
    {
        kVelocityUpdateAuto = 0,
        kVelocityUpdateFixed = 1,
        kVelocityUpdateDynamic = 2,
    };

    explicit AudioManager(ObjectCreationMode mode);
    ~AudioManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Open and close the device and context for the whole run (class callbacks).
    static void InitializeClass();
    static void CleanupClass();
    // True when the last start-up opened the device (true before any start-up).
    static bool HaveAudio() { return s_HaveAudio; }
    // True while the device is open.
    static bool IsDeviceOpen();

    // The master volume in effect; the stored one is what the settings hold.
    float GetVolume() const { return m_CurrentVolume; }
    void SetVolume(float volume);
    float GetStoredVolume() const { return m_Volume; }
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    float GetDopplerFactor() const { return m_DopplerFactor; }

    bool GetPause() const { return m_IsPaused; }
    void SetPause(bool pause);
    // The source names SetPause(true) paused, which resuming plays again.
    const std::set<int>& GetPausedSources() const { return m_PausedSources; }

    void AddAudioSource(const PPtr<AudioSource>& source);
    void RemoveAudioSource(const PPtr<AudioSource>& source);
    const Sources& GetSources() const { return m_Sources; }
    void AddAudioListener(AudioListener* listener, ListNode_<AudioListener>& node);
    void RemoveAudioListener(AudioListener* listener, ListNode_<AudioListener>& node);
    // The listener that drives OpenAL: the one added last; null when there is none.
    AudioListener* GetActiveListener();

    // 1 (the fixed step) when the game object or one of its ancestors has a rigid body, else 2.
    static int GetAutomaticUpdateMode(Halvo::GameObject* gameObject);
    // Decides an undecided update mode from the game object, then tells whether a source or
    // listener with that mode refreshes itself in the step of the given mode.
    static bool IsUpdateStep(int& mode, Halvo::GameObject* gameObject, int step);
    void UpdateSourceVolumes();

    void Update();
    void FixedUpdate();

    // Source names given back by voices, taken again last in, first out.
    static std::vector<unsigned> m_ReusableOpenALSourceIDs;

private:
    // Pauses a voice that plays and remembers it for the resume.
    void PauseIfPlaying(unsigned source);

    float m_Volume;
    float m_CurrentVolume;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    bool m_IsPaused;
    Sources m_Sources;
    Listeners m_Listeners;
    std::set<int> m_PausedSources;

    static bool s_HaveAudio;
};

AudioManager* GetAudioManager();
