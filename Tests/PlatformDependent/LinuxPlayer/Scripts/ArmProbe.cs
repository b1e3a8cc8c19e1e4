extern alias EngineCalls;
using System.Globalization;
using HalvoEngine;

// Says at frames 30 and 150 how far the showcase's arm bends its elbow: the forearm bone's turn
// about z in degrees, which only moves while the arm's renderer is seen and lets its clip play.
public class ArmProbe : MonoBehaviour
{
    int frame;

    void LateUpdate()
    {
        ++frame;
        if (frame != 30 && frame != 150)
            return;
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(Transform)))
        {
            if (found.name != "Forearm")
                continue;
            double bend = EngineCalls::HalvoEngine.Transform.LocalTurnAboutZ(found);
            Debug.Log(string.Format(CultureInfo.InvariantCulture, "ArmProbe: frame {0} elbow {1:F1}", frame, bend));
        }
    }
}
