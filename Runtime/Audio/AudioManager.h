#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Owns the audio device and updates the audio sources.
class AudioManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AudioManager, GlobalGameManager)
public:
    explicit AudioManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    void FixedUpdate();
    void Update();
    void SetPause(bool pause);
};

AudioManager* GetAudioManager();
