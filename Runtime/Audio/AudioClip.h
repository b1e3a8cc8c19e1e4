#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstdint>

class WWW;

// A sound asset, loaded or streamed from a web request.
class AudioClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AudioClip, NamedObject)
public:
    // With a web request the clip streams its sound from the request's data.
    explicit AudioClip(ObjectCreationMode mode, WWW* stream = nullptr) : NamedObject(mode), m_Stream(stream) {}

    // Takes Ogg Vorbis data as the clip's sound; false when it cannot be read.
    bool SetOggVorbis(const uint8_t* data, int size);

private:
    WWW* m_Stream;
};
