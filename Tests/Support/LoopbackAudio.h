#pragma once
// The test programs' audio device: the engine's offline device (OpenAL Soft's loopback device),
// which has no output of its own and mixes only when a test asks, as stereo floats at 44100 Hz,
// the same samples on every run. Also the questions a test asks OpenAL about what the engine set,
// without the test including OpenAL itself.
#include "Runtime/Audio/AudioDevice.h"
#include "Runtime/Audio/OfflineAudio.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

// Installs the loopback device as the one the next audio start-up opens (done once per test
// program when the engine's classes are registered).
void InstallLoopbackAudioDevice();
const AudioDeviceFactory& GetLoopbackAudioDeviceFactory();

// The loopback device's sample rate.
const int kLoopbackFrequency = kOfflineAudioFrequency;

// Mixes the next frames of every playing voice: interleaved left and right samples. Empty when
// no loopback device is open.
std::vector<float> RenderLoopbackAudio(int frames);
// The left channel of interleaved stereo.
std::vector<float> LeftChannel(const std::vector<float>& stereo);
float PeakLevel(const std::vector<float>& samples, size_t begin = 0, size_t end = size_t(-1));
// Sign changes between neighbouring samples of [begin, end).
int CountZeroCrossings(const std::vector<float>& samples, size_t begin = 0, size_t end = size_t(-1));

// What OpenAL holds now.
namespace OpenALState
{
enum SourceState
{
    kNoSuchSource,
    kInitial,
    kPlaying,
    kPaused,
    kStopped,
};

bool IsSource(unsigned source);
bool IsBuffer(unsigned buffer);
SourceState GetSourceState(unsigned source);
float GetSourceGain(unsigned source);
float GetSourceMinGain(unsigned source);
float GetSourceMaxGain(unsigned source);
float GetSourceRolloff(unsigned source);
float GetSourcePitch(unsigned source);
bool GetSourceLooping(unsigned source);
// True when the source's position is relative to the listener (a 2D sound at the origin).
bool IsSourceRelative(unsigned source);
Vector3f GetSourcePosition(unsigned source);
Vector3f GetSourceVelocity(unsigned source);
unsigned GetSourceBuffer(unsigned source);
int GetSourceBuffersQueued(unsigned source);
int GetSourceBuffersProcessed(unsigned source);
int GetSourceSampleOffset(unsigned source);

// A buffer's layout: channels, bits per sample, bytes, Hz.
int GetBufferChannels(unsigned buffer);
int GetBufferBits(unsigned buffer);
int GetBufferSize(unsigned buffer);
int GetBufferFrequency(unsigned buffer);

Vector3f GetListenerPosition();
Vector3f GetListenerVelocity();
// The at-vector and the up-vector.
void GetListenerOrientation(Vector3f& at, Vector3f& up);
float GetListenerGain();
float GetSpeedOfSound();
float GetDopplerFactor();
bool IsInverseDistanceClampedModel();
}
