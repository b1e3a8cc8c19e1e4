#include "Runtime/Audio/AudioClip.h"

IMPLEMENT_CLASS(AudioClip)

bool AudioClip::SetOggVorbis(const uint8_t*, int)
{
    return false;
}
