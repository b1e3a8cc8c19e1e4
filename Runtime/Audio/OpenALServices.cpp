/*
 * Thin wrappers over the OpenAL C calls, all behind one atomic flag that the main thread and the
 * streaming thread both read. Source and buffer calls also skip the name 0, which is what a failed
 * generation returns, so a caller may pass such a name on unchecked. Queries start from 0 and keep
 * it when OpenAL writes nothing. StepVelocity stands apart: it is plain arithmetic on positions
 * and runs with or without a device.
 */
#include "Runtime/Audio/OpenALServices.h"

#include "Runtime/Input/TimeManager.h"

// OpenAL Soft (1.19) exports the piecewise upload without naming it among its extensions, and
// alGetProcAddress does not find it: it is linked directly, declared here as its header would.
extern "C" {
AL_API ALvoid AL_APIENTRY alBufferSubDataSOFT(ALuint buffer, ALenum format, const ALvoid* data, ALsizei offset, ALsizei length);
}

#include <atomic>

namespace OpenAL
{
namespace
{
// Read by the streaming thread as well as the main thread.
std::atomic<bool> gReady(false);

// Compared with a squared length, which spares a square root: 1000 * 1000 = 1000000.
const float kMaxSquaredSpeed = 1000000.0f;
}

bool IsReady()
{
    return gReady.load(std::memory_order_acquire);
}

void SetReady(bool ready)
{
    // Release pairs with the acquire in IsReady: a thread that sees true also sees what was
    // written before this store.
    gReady.store(ready, std::memory_order_release);
}

void Listenerf(ALenum parameter, ALfloat value)
{
    if (IsReady())
        alListenerf(parameter, value);
}

void Listenerfv(ALenum parameter, const ALfloat* values)
{
    if (IsReady())
        alListenerfv(parameter, values);
}

void SpeedOfSound(ALfloat speed)
{
    if (IsReady())
        alSpeedOfSound(speed);
}

void DopplerFactor(ALfloat factor)
{
    if (IsReady())
        alDopplerFactor(factor);
}

void DistanceModel(ALenum model)
{
    if (IsReady())
        alDistanceModel(model);
}

bool IsExtensionPresent(const char* name)
{
    return IsReady() && alIsExtensionPresent(name) == AL_TRUE;
}

ALenum GetEnumValue(const char* name)
{
    return IsReady() ? alGetEnumValue(name) : 0;
}

ALuint GenSource()
{
    if (!IsReady())
        return 0;
    ALuint source = 0;
    // A failed generation leaves the name untouched; a stale error must not be taken for it.
    alGetError();
    alGenSources(1, &source);
    return alGetError() == AL_NO_ERROR ? source : 0;
}

void DeleteSource(ALuint source)
{
    if (IsReady() && source != 0)
        alDeleteSources(1, &source);
}

void Sourcef(ALuint source, ALenum parameter, ALfloat value)
{
    if (IsReady() && source != 0)
        alSourcef(source, parameter, value);
}

void Sourcefv(ALuint source, ALenum parameter, const ALfloat* values)
{
    if (IsReady() && source != 0)
        alSourcefv(source, parameter, values);
}

void Sourcei(ALuint source, ALenum parameter, ALint value)
{
    if (IsReady() && source != 0)
        alSourcei(source, parameter, value);
}

ALint GetSourcei(ALuint source, ALenum parameter)
{
    ALint value = 0;
    if (IsReady() && source != 0)
        alGetSourcei(source, parameter, &value);
    return value;
}

ALint GetBufferFrames(ALuint buffer)
{
    ALint bytes = 0, channels = 0, bits = 0;
    if (IsReady() && buffer != 0)
    {
        alGetBufferi(buffer, AL_SIZE, &bytes);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_BITS, &bits);
    }
    // Bytes divided by the bytes of one frame: 16384 bytes of 16-bit stereo give 16384 / (2 * 2) =
    // 4096. Requiring at least 8 bits keeps the divisor from becoming 0.
    return channels > 0 && bits >= 8 ? bytes / (channels * (bits / 8)) : 0;
}

void SourcePlay(ALuint source)
{
    if (IsReady() && source != 0)
        alSourcePlay(source);
}

void SourcePause(ALuint source)
{
    if (IsReady() && source != 0)
        alSourcePause(source);
}

void SourceStop(ALuint source)
{
    if (IsReady() && source != 0)
        alSourceStop(source);
}

void SourceRewind(ALuint source)
{
    if (IsReady() && source != 0)
        alSourceRewind(source);
}

void SourceQueueBuffer(ALuint source, ALuint buffer)
{
    if (IsReady() && source != 0)
        alSourceQueueBuffers(source, 1, &buffer);
}

ALuint SourceUnqueueBuffer(ALuint source)
{
    // Stays 0 when nothing was processed. OpenAL then records an error that lasts until alGetError
    // is next called, one reason the generators clear it first.
    ALuint buffer = 0;
    if (IsReady() && source != 0)
        alSourceUnqueueBuffers(source, 1, &buffer);
    return buffer;
}

ALuint GenBuffer()
{
    if (!IsReady())
        return 0;
    ALuint buffer = 0;
    // As in GenSource: a leftover error would make a good new name look failed, and the name would
    // be lost.
    alGetError();
    alGenBuffers(1, &buffer);
    return alGetError() == AL_NO_ERROR ? buffer : 0;
}

void BufferData(ALuint buffer, ALenum format, const void* data, ALsizei size, ALsizei frequency)
{
    if (IsReady() && buffer != 0)
        alBufferData(buffer, format, data, size, frequency);
}

void BufferSubData(ALuint buffer, ALenum format, const void* data, ALsizei offset, ALsizei size)
{
    if (IsReady() && buffer != 0 && size > 0)
        alBufferSubDataSOFT(buffer, format, data, offset, size);
}

void DeleteBuffer(ALuint buffer)
{
    if (IsReady() && buffer != 0)
        alDeleteBuffers(1, &buffer);
}

// With an inverse step of 50, a move of 0.5 units gives 25 units a second and is kept; a move of
// 30 gives 1500, whose square 2250000 is over the limit, so the result is zero. Without a time
// manager the factor is 0.
Vector3f StepVelocity(const Vector3f& position, Vector3f& lastPosition)
{
    const TimeManager* time = GetTimeManager();
    Vector3f velocity = (position - lastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    // Stored before the speed check, so that after a jump the next step measures from the new
    // place.
    lastPosition = position;
    if (SqrMagnitude(velocity) > kMaxSquaredSpeed)
        velocity = Vector3f(0.0f, 0.0f, 0.0f);
    return velocity;
}
}
