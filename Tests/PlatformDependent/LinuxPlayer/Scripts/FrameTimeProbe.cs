extern alias EngineCalls;

using HalvoEngine;

// Says when each frame's scripts run, by the wall's clock, and how much processor time the main
// thread has had, so that a test finds a frame that stalled on the player's own work whether or
// not the machine's other work kept it waiting for a core: "FrameTimeProbe: frame N at T cpu C",
// T and C in seconds.
public class FrameTimeProbe : MonoBehaviour
{
    void Update()
    {
        // The thread's time on a processor in nanoseconds, the first of its scheduler figures.
        string figures = System.IO.File.ReadAllText("/proc/thread-self/schedstat");
        double cpu = double.Parse(figures.Split(' ')[0], System.Globalization.CultureInfo.InvariantCulture) * 1e-9;
        Debug.Log("FrameTimeProbe: frame " + EngineCalls::HalvoEngine.Time.get_frameCount() + " at "
            + Time.realtimeSinceStartup.ToString("R", System.Globalization.CultureInfo.InvariantCulture) + " cpu "
            + cpu.ToString("R", System.Globalization.CultureInfo.InvariantCulture));
    }
}
