#include "Runtime/Audio/AudioManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(AudioManager)

void AudioManager::FixedUpdate()
{
}

void AudioManager::Update()
{
}

void AudioManager::SetPause(bool)
{
}

AudioManager* GetAudioManager()
{
    return static_cast<AudioManager*>(GetManagerFromContext(ManagerContext::kAudioManager));
}
