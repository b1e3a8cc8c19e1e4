#pragma once
// How the audio manager opens and closes its output device. The engine starts with the system's
// default device and a context without attributes; test programs put in an off-line device they
// render from by hand, and tools that only write data none, through the test seam
// (AudioTestSeams.h).

// The device calls of audio start-up and shut-down, on opaque handles (an OpenAL device and
// context), so that callers outside the audio subsystem need no OpenAL headers.
struct AudioDeviceFactory
{
    // Opens the output device; null when there is none.
    void* (*openDevice)();
    // Makes a context on the device; null when it cannot.
    void* (*createContext)(void* device);
    // Makes the context current (null: none); false when that fails.
    bool (*makeContextCurrent)(void* context);
    // The device's error code after its context was destroyed; 0 when it went cleanly.
    int (*getDeviceError)(void* device);
    // Closes the device; false when it refused.
    bool (*closeDevice)(void* device);
};

// The default device, a context without attributes.
const AudioDeviceFactory& GetDefaultAudioDeviceFactory();
