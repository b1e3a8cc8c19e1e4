#include "Runtime/Audio/AudioListener.h"

IMPLEMENT_CLASS(AudioListener)
