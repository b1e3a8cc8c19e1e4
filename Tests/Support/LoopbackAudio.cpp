/*
 * Gives tests a device that mixes on request, helpers to measure the mixed samples, and read
 * access to OpenAL's current state. A test installs the device factory before audio starts, lets
 * the engine play, then renders frames and examines them. The state queries go through a few small
 * readers that first check for a current context and, for sources and buffers, a valid name. When
 * that check fails they return zeros, so a zero can mean either a real value or nothing to ask;
 * IsSource and IsBuffer tell the two apart.
 */
#include "Tests/Support/LoopbackAudio.h"

#include "Runtime/Audio/AudioTestSeams.h"
#include "Runtime/Audio/OfflineAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

namespace
{
// OpenAL's state belongs to a context, so without a current one there is nothing to query. Each
// reader here asks this before it makes an AL call.
bool HaveContext()
{
    return alcGetCurrentContext() != nullptr;
}

float SourceFloat(unsigned source, ALenum parameter)
{
    // The starting zero is the answer when there is no context or no such source, and it also
    // stands if the query itself fails.
    ALfloat value = 0.0f;
    if (HaveContext() && alIsSource(source))
        alGetSourcef(source, parameter, &value);
    return value;
}

int SourceInt(unsigned source, ALenum parameter)
{
    ALint value = 0;
    if (HaveContext() && alIsSource(source))
        alGetSourcei(source, parameter, &value);
    return value;
}

Vector3f SourceVector(unsigned source, ALenum parameter)
{
    ALfloat value[3] = {0.0f, 0.0f, 0.0f};
    if (HaveContext() && alIsSource(source))
        alGetSourcefv(source, parameter, value);
    return Vector3f(value[0], value[1], value[2]);
}

int BufferInt(unsigned buffer, ALenum parameter)
{
    ALint value = 0;
    if (HaveContext() && alIsBuffer(buffer))
        alGetBufferi(buffer, parameter, &value);
    return value;
}

Vector3f ListenerVector(ALenum parameter)
{
    ALfloat value[3] = {0.0f, 0.0f, 0.0f};
    if (HaveContext())
        alGetListenerfv(parameter, value);
    return Vector3f(value[0], value[1], value[2]);
}
}

const AudioDeviceFactory& GetLoopbackAudioDeviceFactory()
{
    return GetOfflineAudioDeviceFactory();
}

void InstallLoopbackAudioDevice()
{
    TestSeams::SetAudioDeviceFactory(&GetLoopbackAudioDeviceFactory());
}

std::vector<float> RenderLoopbackAudio(int frames)
{
    // Two floats per frame, so 100 frames give 200 samples. A negative count is raised to 0 first,
    // since converting it to size_t would ask for an enormous vector.
    std::vector<float> samples(size_t(std::max(frames, 0)) * 2);
    if (frames <= 0 || !RenderOfflineAudio(samples.data(), frames))
        samples.clear();
    return samples;
}

std::vector<float> LeftChannel(const std::vector<float>& stereo)
{
    std::vector<float> left;
    left.reserve(stereo.size() / 2);
    // Takes the even indices; testing i + 1 drops an unpaired sample at the end.
    for (size_t i = 0; i + 1 < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    return left;
}

float PeakLevel(const std::vector<float>& samples, size_t begin, size_t end)
{
    // The default end is the largest size_t, which this brings down to the real length. An empty
    // range gives a peak of 0.
    end = std::min(end, samples.size());
    float peak = 0.0f;
    for (size_t i = begin; i < end; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

int CountZeroCrossings(const std::vector<float>& samples, size_t begin, size_t end)
{
    end = std::min(end, samples.size());
    int crossings = 0;
    // Starts at begin + 1 because each step looks back one sample; a range of fewer than two
    // samples gives 0.
    for (size_t i = begin + 1; i < end; ++i)
    {
        if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
            ++crossings;
    }
    return crossings;
}

namespace OpenALState
{
bool IsSource(unsigned source)
{
    return HaveContext() && alIsSource(source) == AL_TRUE;
}

bool IsBuffer(unsigned buffer)
{
    // OpenAL accepts 0 as the valid "no buffer" name, so it is excluded here to mean a real
    // buffer.
    return HaveContext() && buffer != 0 && alIsBuffer(buffer) == AL_TRUE;
}

SourceState GetSourceState(unsigned source)
{
    // Tested first so that a missing source is reported as such, not through the reader's fallback
    // zero.
    if (!IsSource(source))
        return kNoSuchSource;
    switch (SourceInt(source, AL_SOURCE_STATE))
    {
    case AL_INITIAL:
        return kInitial;
    case AL_PLAYING:
        return kPlaying;
    case AL_PAUSED:
        return kPaused;
    case AL_STOPPED:
        return kStopped;
    default:
        return kNoSuchSource;
    }
}

float GetSourceGain(unsigned source)
{
    return SourceFloat(source, AL_GAIN);
}

float GetSourceMinGain(unsigned source)
{
    return SourceFloat(source, AL_MIN_GAIN);
}

float GetSourceMaxGain(unsigned source)
{
    return SourceFloat(source, AL_MAX_GAIN);
}

float GetSourceRolloff(unsigned source)
{
    return SourceFloat(source, AL_ROLLOFF_FACTOR);
}

float GetSourcePitch(unsigned source)
{
    return SourceFloat(source, AL_PITCH);
}

bool GetSourceLooping(unsigned source)
{
    return SourceInt(source, AL_LOOPING) == AL_TRUE;
}

bool IsSourceRelative(unsigned source)
{
    return SourceInt(source, AL_SOURCE_RELATIVE) == AL_TRUE;
}

Vector3f GetSourcePosition(unsigned source)
{
    return SourceVector(source, AL_POSITION);
}

Vector3f GetSourceVelocity(unsigned source)
{
    return SourceVector(source, AL_VELOCITY);
}

unsigned GetSourceBuffer(unsigned source)
{
    // Gives 0 when no buffer is attached, the same value as for a missing source.
    return unsigned(SourceInt(source, AL_BUFFER));
}

int GetSourceBuffersQueued(unsigned source)
{
    // Buffers already played still count here until they are unqueued, so this includes those
    // counted as processed.
    return SourceInt(source, AL_BUFFERS_QUEUED);
}

int GetSourceBuffersProcessed(unsigned source)
{
    return SourceInt(source, AL_BUFFERS_PROCESSED);
}

int GetSourceSampleOffset(unsigned source)
{
    return SourceInt(source, AL_SAMPLE_OFFSET);
}

int GetBufferChannels(unsigned buffer)
{
    return BufferInt(buffer, AL_CHANNELS);
}

int GetBufferBits(unsigned buffer)
{
    return BufferInt(buffer, AL_BITS);
}

int GetBufferSize(unsigned buffer)
{
    return BufferInt(buffer, AL_SIZE);
}

int GetBufferFrequency(unsigned buffer)
{
    return BufferInt(buffer, AL_FREQUENCY);
}

Vector3f GetListenerPosition()
{
    return ListenerVector(AL_POSITION);
}

Vector3f GetListenerVelocity()
{
    return ListenerVector(AL_VELOCITY);
}

void GetListenerOrientation(Vector3f& at, Vector3f& up)
{
    // OpenAL writes the orientation as six floats in one call, the at-vector first and then the
    // up-vector, so the array must hold both.
    ALfloat value[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (HaveContext())
        alGetListenerfv(AL_ORIENTATION, value);
    at = Vector3f(value[0], value[1], value[2]);
    up = Vector3f(value[3], value[4], value[5]);
}

float GetListenerGain()
{
    ALfloat value = 0.0f;
    if (HaveContext())
        alGetListenerf(AL_GAIN, &value);
    return value;
}

float GetSpeedOfSound()
{
    // A result of 0 means there is no context, as OpenAL does not accept a speed of sound of zero.
    return HaveContext() ? alGetFloat(AL_SPEED_OF_SOUND) : 0.0f;
}

float GetDopplerFactor()
{
    return HaveContext() ? alGetFloat(AL_DOPPLER_FACTOR) : 0.0f;
}

bool IsInverseDistanceClampedModel()
{
    return HaveContext() && alGetInteger(AL_DISTANCE_MODEL) == AL_INVERSE_DISTANCE_CLAMPED;
}
}
