#pragma once
// The host's accelerometer subscription and its watchdog. The phone's accelerometer can lose
// its delegate; the host then registers again, and keeps trying every 90 ticks until samples
// flow. Linux has no accelerometer: samples come from the input script only, and until the first
// one arrives the watchdog re-registers just as it would on the phone.
class AccelerometerWatchdog
{
public:
    // Ticks between forced registrations (1.5 seconds at 60 ticks a second).
    enum
    {
        kRegistrationInterval = 90,
    };

    typedef void SampleSink(float x, float y, float z, double timestamp);

    AccelerometerWatchdog();

    // Sets the delegate afresh at 60 samples a second.
    void Register();
    // Forgets the delegate, as the platform may do.
    void LoseDelegate() { m_HasDelegate = false; }
    bool HasDelegate() const { return m_HasDelegate; }

    // One sample: handed to the engine, and the subscription counts as active from now on.
    void OnSample(float x, float y, float z, double timestamp);
    bool IsActive() const { return m_Active; }

    // The watchdog's part of a tick, after the input step and the frame.
    void Tick();

    int GetCounter() const { return m_Counter; }
    // Where samples go; the engine's HalvoDidAccelerate unless a test puts its own in place.
    void SetSampleSink(SampleSink* sink) { m_Sink = sink; }

private:
    bool m_Active;
    bool m_HasDelegate;
    int m_Counter;
    SampleSink* m_Sink;
};
