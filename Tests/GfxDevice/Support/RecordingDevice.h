#pragma once
// A graphics device whose GL calls go to a recorder instead of a driver, with the capability
// record filled as the player fills it. Tests read the calls a request made.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGL.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

typedef std::vector<std::string> Calls;

class RecordingDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gGraphicsCaps.InitGLES();
        m_Device.reset(new GfxDevice());
        m_GL.Clear();
    }
    void TearDown() override { m_Device.reset(); }

    // The calls since the last TakeCalls (or since the device was made).
    Calls TakeCalls()
    {
        Calls calls = m_GL.Calls();
        m_GL.Clear();
        return calls;
    }

    GfxDevice& Device() { return *m_Device; }

    GLESRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
};

inline GfxDevice* MakeRecordingGfxDevice()
{
    return new GfxDevice();
}
inline GfxDevice* MakeNoGfxDevice()
{
    return nullptr;
}

// The same with the device installed as the global one, for code that reaches it through
// GetGfxDevice (texture environments and passes).
class GlobalRecordingDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gGraphicsCaps.InitGLES();
        TestSeams::SetGfxDeviceFactory(&MakeRecordingGfxDevice);
        ASSERT_TRUE(InitializeGfxDevice());
        m_GL.Clear();
    }
    void TearDown() override
    {
        TestSeams::SetGfxDeviceFactory(&MakeNoGfxDevice);
        InitializeGfxDevice();
        TestSeams::SetGfxDeviceFactory(nullptr);
        gGraphicsCaps.InitGLES();
    }

    Calls TakeCalls()
    {
        Calls calls = m_GL.Calls();
        m_GL.Clear();
        return calls;
    }

    GfxDevice& Device() { return GetGfxDevice(); }
    TextureUnitStateGLES& Unit(int unit) { return GetGfxDevice().GetState().textures[unit]; }

    GLESRecorder m_GL;
};
