#include "Runtime/Audio/AudioSource.h"

IMPLEMENT_CLASS(AudioSource)

void AudioSource::AddToManager()
{
}

void AudioSource::Deactivate(Halvo::DeactivateOperation)
{
}
