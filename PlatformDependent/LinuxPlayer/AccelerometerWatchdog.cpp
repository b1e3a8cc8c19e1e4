/*
 * Passes samples to a sink and, on ticks without both a delegate and a first sample, counts down
 * to the next forced registration.
 */
#include "PlatformDependent/LinuxPlayer/AccelerometerWatchdog.h"

#include "PlatformDependent/iPhonePlayer/HalvoInputEntryPoints.h"
#include "Runtime/Utilities/LogAssert.h"

AccelerometerWatchdog::AccelerometerWatchdog()
    : m_Active(false)
    , m_HasDelegate(false)
    , m_Counter(0)
    , m_Sink(&HalvoDidAccelerate)
{
}

void AccelerometerWatchdog::Register()
{
    // There is no device to subscribe to: samples arrive through OnSample while this holds.
    m_HasDelegate = true;
}

void AccelerometerWatchdog::OnSample(float x, float y, float z, double timestamp)
{
    if (m_Sink != nullptr)
        m_Sink(x, y, z, timestamp);
    m_Active = true;
}

void AccelerometerWatchdog::Tick()
{
    if (m_Active && m_HasDelegate)
        return;
    // Starting from 0, the first such tick registers at once and leaves 89, so the next
    // registration comes 90 ticks later.
    if (m_Counter <= 0)
    {
        printf_console("-> force accelerometer registration\n");
        Register();
        m_Counter = kRegistrationInterval;
    }
    --m_Counter;
}
