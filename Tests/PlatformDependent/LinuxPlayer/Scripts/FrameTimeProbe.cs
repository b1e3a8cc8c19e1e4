extern alias EngineCalls;

using HalvoEngine;

// Says when each frame's scripts run, by the wall's clock, so that a test finds a frame that
// stalled: "FrameTimeProbe: frame N at T", T in seconds since the start.
public class FrameTimeProbe : MonoBehaviour
{
    void Update()
    {
        Debug.Log("FrameTimeProbe: frame " + EngineCalls::HalvoEngine.Time.get_frameCount() + " at "
            + Time.realtimeSinceStartup.ToString("R", System.Globalization.CultureInfo.InvariantCulture));
    }
}
