#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDevice.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/Audio/OfflineAudio.h"
#include "Runtime/Audio/OpenALAudioQueue.h"
#include "Runtime/Audio/OpenALServices.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

IMPLEMENT_CLASS_HAS_INIT(AudioManager)

std::vector<unsigned> AudioManager::m_ReusableOpenALSourceIDs;
bool AudioManager::s_HaveAudio = true;

namespace
{
const float kDefaultSpeedOfSound = 343.3f;

// Where the clean-up failure is reported from.
const char* const kCleanupSourceFile = "Runtime/Audio/AudioManager";
const int kCleanupSourceLine = 137;

ALCcontext* impl_AlutContext = nullptr;
// True while a device is open.
bool impl_AlutDone = false;
ALCdevice* gDevice = nullptr;
bool gCloseAtExitRegistered = false;

void* OpenDefaultDevice()
{
    return alcOpenDevice(nullptr);
}

void* CreateContextWithoutAttributes(void* device)
{
    return alcCreateContext(static_cast<ALCdevice*>(device), nullptr);
}

bool MakeContextCurrent(void* context)
{
    return alcMakeContextCurrent(static_cast<ALCcontext*>(context)) == ALC_TRUE;
}

int GetDeviceError(void* device)
{
    return int(alcGetError(static_cast<ALCdevice*>(device)));
}

bool CloseDevice(void* device)
{
    return alcCloseDevice(static_cast<ALCdevice*>(device)) == ALC_TRUE;
}

const AudioDeviceFactory kDefaultFactory = {
    &OpenDefaultDevice,
    &CreateContextWithoutAttributes,
    &MakeContextCurrent,
    &GetDeviceError,
    &CloseDevice,
};

const AudioDeviceFactory* gFactory = &kDefaultFactory;
// The factory that opened the device closes it, whatever is installed meanwhile.
const AudioDeviceFactory* gOpenedBy = nullptr;

// A process that ends without the engine's clean-up (the player's quit) still lets the device
// finish its output and leave cleanly.
void CloseAudioAtExit()
{
    if (impl_AlutDone)
        AudioManager::CleanupClass();
}

void CloseDevice(const AudioDeviceFactory& factory, ALCdevice* device)
{
    factory.closeDevice(device);
    impl_AlutDone = false;
    gDevice = nullptr;
}

void SetListenerDefaults()
{
    const ALfloat origin[3] = {0.0f, 0.0f, 0.0f};
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    OpenAL::Listenerfv(AL_POSITION, origin);
    OpenAL::Listenerfv(AL_VELOCITY, origin);
    OpenAL::Listenerfv(AL_ORIENTATION, orientation);
}
}

const AudioDeviceFactory& GetDefaultAudioDeviceFactory()
{
    return kDefaultFactory;
}

void TestSeams::SetAudioDeviceFactory(const AudioDeviceFactory* factory)
{
    gFactory = factory;
}

const AudioDeviceFactory* TestSeams::GetAudioDeviceFactory()
{
    return gFactory;
}

void UseOfflineAudioOutput()
{
    // OpenAL Soft starts every backend of its list at its first call, and PulseAudio's client then
    // makes folders for a server it never talks to, which it leaves when the session has no
    // runtime folder. The loopback device mixes without any backend: only the silent one is listed,
    // before that first call.
    setenv("ALSOFT_DRIVERS", "null", 1);
    gFactory = &GetOfflineAudioDeviceFactory();
    PlayingSource::SetStreamingThreadless(true);
}

void AudioManager::InitializeClass()
{
    // The class callbacks may run more than once in a process; the open device serves them all.
    if (impl_AlutDone)
        return;

    impl_AlutContext = nullptr;
    bool haveAudio = false;
    const AudioDeviceFactory* factory = gFactory;
    ALCdevice* device = factory != nullptr ? static_cast<ALCdevice*>(factory->openDevice()) : nullptr;
    if (factory != nullptr && device == nullptr)
        printf_console("Failed OpenAL device initialization\n");
    if (device != nullptr)
    {
        ALCcontext* context = static_cast<ALCcontext*>(factory->createContext(device));
        if (context == nullptr)
        {
            printf_console("Failed OpenAL context initialization\n");
            factory->closeDevice(device);
        }
        else if (!factory->makeContextCurrent(context))
        {
            printf_console("Failed openal making context active initialization\n");
            alcDestroyContext(context);
            factory->closeDevice(device);
        }
        else
        {
            alcProcessContext(context);
            impl_AlutContext = context;
            impl_AlutDone = true;
            gDevice = device;
            gOpenedBy = factory;
            haveAudio = true;
            OpenAL::SetReady(true);
            if (!gCloseAtExitRegistered)
            {
                gCloseAtExitRegistered = true;
                std::atexit(&CloseAudioAtExit);
            }
        }
    }
    s_HaveAudio = haveAudio;
    PlayingSource::SetPauseStreaming(false);
}

void AudioManager::CleanupClass()
{
    SoundEngine_Teardown();
    for (unsigned source : m_ReusableOpenALSourceIDs)
        OpenAL::DeleteSource(source);
    m_ReusableOpenALSourceIDs.clear();
    PlayingSource::SetPauseStreaming(true);

    if (!s_HaveAudio || !impl_AlutDone)
        return;
    const AudioDeviceFactory& factory = *gOpenedBy;
    ALCdevice* device = gDevice;
    if (factory.makeContextCurrent(nullptr))
    {
        OpenAL::SetReady(false);
        device = alcGetContextsDevice(impl_AlutContext);
        alcDestroyContext(impl_AlutContext);
        impl_AlutContext = nullptr;
        if (factory.getDeviceError(device) == 0)
        {
            CloseDevice(factory, device);
            return;
        }
    }
    DebugStringToFile("OpenAL cleanup failed", 0, kCleanupSourceFile, kCleanupSourceLine, kLogError);
    // Left open, the device would keep its output thread running to the end of the process.
    OpenAL::SetReady(false);
    if (impl_AlutContext != nullptr)
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(impl_AlutContext);
        impl_AlutContext = nullptr;
    }
    CloseDevice(factory, device);
}

bool AudioManager::IsDeviceOpen()
{
    return impl_AlutDone;
}

AudioManager::AudioManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_Volume(1.0f)
    , m_CurrentVolume(1.0f)
    , m_SpeedOfSound(kDefaultSpeedOfSound)
    , m_DopplerFactor(0.0f)
    , m_IsPaused(false)
{
    AudioClip::InitOpenALFormats();
    SetListenerDefaults();
    OpenAL::SpeedOfSound(m_SpeedOfSound);
    OpenAL::DopplerFactor(m_DopplerFactor);
    OpenAL::DistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
}

AudioManager::~AudioManager()
{
}

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kDontAnimate);
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_CurrentVolume = m_Volume;
    OpenAL::SpeedOfSound(m_SpeedOfSound);
    OpenAL::DopplerFactor(m_DopplerFactor);
    UpdateSourceVolumes();
}

void AudioManager::SetVolume(float volume)
{
    m_CurrentVolume = volume;
    UpdateSourceVolumes();
}

void AudioManager::UpdateSourceVolumes()
{
    for (Sources::iterator it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource* source = *it++;
        if (source != nullptr)
            source->UpdateListenerVolume();
    }
}

void AudioManager::PauseIfPlaying(unsigned source)
{
    if (source != 0 && OpenAL::GetSourcei(source, AL_SOURCE_STATE) == AL_PLAYING)
    {
        m_PausedSources.insert(int(source));
        OpenAL::SourcePause(source);
    }
}

void AudioManager::SetPause(bool pause)
{
    m_IsPaused = pause;
    if (pause)
    {
        m_PausedSources.clear();
        for (Sources::iterator it = m_Sources.begin(); it != m_Sources.end();)
        {
            AudioSource* source = *it++;
            if (source == nullptr)
                continue;
            PauseIfPlaying(source->GetMainVoice().GetSourceName());
            for (int i = 0; i < source->GetOneShotCount(); ++i)
                PauseIfPlaying(source->GetOneShotVoice(i).GetSourceName());
        }
        OpenAL::Listenerf(AL_GAIN, 0.0f);
        if (impl_AlutContext != nullptr)
            alcSuspendContext(impl_AlutContext);
        // The music's output holds still as the platform's would while the player is paused,
        // and goes on from there; the music player itself is not paused.
        SuspendAudioQueues(true);
        PlayingSource::SetPauseStreaming(true);
    }
    else
    {
        for (int name : m_PausedSources)
            OpenAL::SourcePlay(ALuint(name));
        m_PausedSources.clear();
        if (impl_AlutContext != nullptr)
            alcProcessContext(impl_AlutContext);
        OpenAL::Listenerf(AL_GAIN, 1.0f);
        SuspendAudioQueues(false);
        PlayingSource::SetPauseStreaming(false);
    }
}

void AudioManager::AddAudioSource(const PPtr<AudioSource>& source)
{
    m_Sources.insert(source);
}

void AudioManager::RemoveAudioSource(const PPtr<AudioSource>& source)
{
    m_Sources.erase(source);
}

void AudioManager::AddAudioListener(AudioListener* listener, ListNode_<AudioListener>& node)
{
    m_Listeners.push_back(node);
    listener->Update();
}

void AudioManager::RemoveAudioListener(AudioListener*, ListNode_<AudioListener>& node)
{
    m_Listeners.RemoveNode(node);
}

AudioListener* AudioManager::GetActiveListener()
{
    return m_Listeners.empty() ? nullptr : m_Listeners.back().GetData();
}

int AudioManager::GetAutomaticUpdateMode(Halvo::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return kVelocityUpdateDynamic;
    if (gameObject->QueryComponentImplementation(ClassID(Rigidbody)) != nullptr)
        return kVelocityUpdateFixed;
    Transform* transform = gameObject->QueryComponent<Transform>();
    for (Transform* father = transform != nullptr ? transform->GetParent() : nullptr; father != nullptr; father = father->GetParent())
    {
        Halvo::GameObject* above = father->GetGameObjectPtr();
        if (above != nullptr && above->QueryComponentImplementation(ClassID(Rigidbody)) != nullptr)
            return kVelocityUpdateFixed;
    }
    return kVelocityUpdateDynamic;
}

bool AudioManager::IsUpdateStep(int& mode, Halvo::GameObject* gameObject, int step)
{
    if (mode == kVelocityUpdateAuto)
        mode = GetAutomaticUpdateMode(gameObject);
    return mode == step;
}

void AudioManager::Update()
{
    // What the streaming and clip loading threads finished for the main thread: music buffers to
    // refill, long files' pages read and clips decoded on load. A mixer that runs the streaming
    // passes itself has every page read taken here, so that the same frame always learns a long
    // clip's length and damage.
    DeliverAudioQueueCallbacks();
    AudioClip::DeliverPageReads(PlayingSource::IsStreamingThreadless());
    PlayingSource::DeliverClipDecodes();
    if (AudioListener* listener = GetActiveListener())
        listener->Update();
    // The next entry is taken first: an update may take its own source out of the set.
    for (Sources::iterator it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource* source = *it++;
        if (source != nullptr)
            source->Update();
    }
}

void AudioManager::FixedUpdate()
{
    if (AudioListener* listener = GetActiveListener())
        listener->FixedUpdate();
    for (Sources::iterator it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSource* source = *it++;
        if (source != nullptr)
            source->FixedUpdate();
    }
}

AudioManager* GetAudioManager()
{
    return static_cast<AudioManager*>(GetManagerFromContext(ManagerContext::kAudioManager));
}
