extern alias EngineCalls;

using System.IO;
using HalvoEngine;

// Says the player's peak resident memory so far (the kernel's VmHWM) every tenth frame, so that a
// test follows how the player's memory grows through one run: "PeakMemoryProbe: frame N peak K kB".
public class PeakMemoryProbe : MonoBehaviour
{
    // After the frame's scripts; the frame's drawing comes after, and shows in the next line.
    void LateUpdate()
    {
        int frame = EngineCalls::HalvoEngine.Time.get_frameCount();
        if (frame % 10 != 0)
            return;
        foreach (string line in File.ReadAllLines("/proc/self/status"))
        {
            if (line.StartsWith("VmHWM:"))
                Debug.Log("PeakMemoryProbe: frame " + frame + " peak " + line.Substring(6).Trim());
        }
    }
}
