#pragma once
// The OpenAL calls the audio subsystem makes, each guarded: while no context of ours is current
// (the device failed to open, or was never opened) every call does nothing and every query
// answers 0, so that the rest of the engine runs on silently. Nothing is logged per call.
// Only the audio subsystem includes this header.
#include "Runtime/Utilities/Vector3.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace OpenAL
{
// True while the audio manager's context is current.
bool IsReady();
// Set by the audio manager's start-up and shut-down.
void SetReady(bool ready);

void Listenerf(ALenum parameter, ALfloat value);
void Listenerfv(ALenum parameter, const ALfloat* values);
void SpeedOfSound(ALfloat speed);
void DopplerFactor(ALfloat factor);
void DistanceModel(ALenum model);
bool IsExtensionPresent(const char* name);
ALenum GetEnumValue(const char* name);

// A new source name; 0 when OpenAL has none to give.
ALuint GenSource();
void DeleteSource(ALuint source);
void Sourcef(ALuint source, ALenum parameter, ALfloat value);
void Sourcefv(ALuint source, ALenum parameter, const ALfloat* values);
void Sourcei(ALuint source, ALenum parameter, ALint value);
ALint GetSourcei(ALuint source, ALenum parameter);
// The sample frames a buffer holds; 0 for none.
ALint GetBufferFrames(ALuint buffer);
void SourcePlay(ALuint source);
void SourcePause(ALuint source);
void SourceStop(ALuint source);
void SourceRewind(ALuint source);
void SourceQueueBuffer(ALuint source, ALuint buffer);
// The oldest processed buffer taken off the queue; 0 when none was processed.
ALuint SourceUnqueueBuffer(ALuint source);

// A new buffer name; 0 when OpenAL has none to give.
ALuint GenBuffer();
void BufferData(ALuint buffer, ALenum format, const void* data, ALsizei size, ALsizei frequency);
// Writes whole sample frames into a buffer already sized by BufferData (with no data) in the same
// format, at a byte offset; OpenAL holds its buffer lock only for this piece, where a whole
// BufferData holds it for the whole copy and every stream's refill waits behind it.
void BufferSubData(ALuint buffer, ALenum format, const void* data, ALsizei offset, ALsizei size);
void DeleteBuffer(ALuint buffer);

// A world position or direction in OpenAL's space, whose z axis points the other way.
inline Vector3f ToOpenALSpace(const Vector3f& v)
{
    return Vector3f(v.x, v.y, -v.z);
}

// The velocity from the last position to this one (both in OpenAL's space) over the step being
// run, which becomes the last position. Faster than 1000 units a second counts as a jump, not a
// motion, and gives no velocity.
Vector3f StepVelocity(const Vector3f& position, Vector3f& lastPosition);
}
