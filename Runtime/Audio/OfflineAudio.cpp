/*
 * Puts three functions of its own into a copy of the default device factory, so that opening,
 * context creation and closing go to the loopback device. The open leaves the device in
 * gOfflineDevice, which the query and the rendering go by, so rendering fails before that open and
 * after the close.
 */
#include "Runtime/Audio/OfflineAudio.h"

#include "Runtime/Audio/PlayingSource.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace
{
ALCdevice* gOfflineDevice = nullptr;

void* OpenOfflineDevice()
{
    // Looked up at run time: an OpenAL without the extension makes the open return null.
    LPALCLOOPBACKOPENDEVICESOFT open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (open == nullptr)
        return nullptr;
    ALCdevice* device = open(nullptr);
    if (device != nullptr)
        gOfflineDevice = device;
    return device;
}

void* CreateOfflineContext(void* device)
{
    // Name and value pairs, ended by the 0. At this rate 10 ms is 441 frames, or 882 floats.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, kOfflineAudioFrequency,
        ALC_HRTF_SOFT, ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
        0,
    };
    return alcCreateContext(static_cast<ALCdevice*>(device), attributes);
}

bool CloseOfflineDevice(void* device)
{
    // Forgotten before the close, so that no later render is handed a closed device.
    if (device == gOfflineDevice)
        gOfflineDevice = nullptr;
    return alcCloseDevice(static_cast<ALCdevice*>(device)) == ALC_TRUE;
}

AudioDeviceFactory MakeOfflineFactory()
{
    AudioDeviceFactory factory = GetDefaultAudioDeviceFactory();
    factory.openDevice = &OpenOfflineDevice;
    factory.createContext = &CreateOfflineContext;
    factory.closeDevice = &CloseOfflineDevice;
    return factory;
}
}

const AudioDeviceFactory& GetOfflineAudioDeviceFactory()
{
    static const AudioDeviceFactory factory = MakeOfflineFactory();
    return factory;
}

bool IsOfflineAudioOpen()
{
    return gOfflineDevice != nullptr;
}

bool RenderOfflineAudio(float* stereo, int frames)
{
    if (gOfflineDevice == nullptr || frames < 0)
        return false;
    // Looked up once; a null result is kept too.
    static const LPALCRENDERSAMPLESSOFT render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (render == nullptr)
        return false;
    if (frames > 0)
        render(gOfflineDevice, stereo, frames);
    return true;
}

bool MixOfflineAudio(float* stereo, int frames)
{
    // Runs before the mixing, and even when the render then returns false.
    if (!PlayingSource::IsStreamingPaused())
        PlayingSource::RunStreamingPass();
    return RenderOfflineAudio(stereo, frames);
}
