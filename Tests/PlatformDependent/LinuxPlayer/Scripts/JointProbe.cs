extern alias EngineCalls;
using System;
using System.Globalization;
using HalvoEngine;

// Says at frame 210 how the showcase's joints stand, one line each: the paddle's hinge speed in
// degrees a second, the weight's place, the limb's two bends in degrees (the upper limb from
// level, the lower one from the upper) and the block's x beside the x its drive aims at.
public class JointProbe : MonoBehaviour
{
    // Where the limb hangs from, as the scene places it.
    public static readonly Vector3 Shoulder = new Vector3(0.5f, 3.4f, 6f);
    int frames;

    void LateUpdate()
    {
        if (++frames != 210)
            return;
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(HingeJoint)))
            Say("paddle speed {0:F2}", EngineCalls::HalvoEngine.HingeJoint.get_velocity(found));
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(SpringJoint)))
        {
            Vector3 at = ((SpringJoint)found).transform.position;
            Say("weight at {0:F4}, {1:F4}, {2:F4}", at.x, at.y, at.z);
        }
        Vector3 upper = Find("Upper Limb"), lower = Find("Lower Limb");
        // Each capsule's centre lies half way along it: the elbow lies twice as far from the
        // shoulder as the upper centre.
        Vector3 upperDirection = Between(Shoulder, upper);
        Vector3 elbow = new Vector3(Shoulder.x + 2f * upperDirection.x, Shoulder.y + 2f * upperDirection.y, Shoulder.z + 2f * upperDirection.z);
        Say("limb bends {0:F2}, {1:F2}", Angle(upperDirection, new Vector3(1f, 0f, 0f)), Angle(Between(elbow, lower), upperDirection));
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(DriveFlipper)))
        {
            DriveFlipper flipper = (DriveFlipper)found;
            Say("block x {0:F4}, aimed at {1:F4} from where it started", flipper.transform.position.x, flipper.target.x);
        }
    }

    static Vector3 Find(string name)
    {
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(Rigidbody)))
        {
            Rigidbody body = (Rigidbody)found;
            if (body.name == name)
                return body.transform.position;
        }
        return new Vector3(0f, 0f, 0f);
    }

    static Vector3 Between(Vector3 from, Vector3 to) { return new Vector3(to.x - from.x, to.y - from.y, to.z - from.z); }

    static double Angle(Vector3 a, Vector3 b)
    {
        double dot = (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z;
        double length = Math.Sqrt(((double)a.x * a.x + (double)a.y * a.y + (double)a.z * a.z) * ((double)b.x * b.x + (double)b.y * b.y + (double)b.z * b.z));
        return Math.Acos(Math.Max(-1.0, Math.Min(1.0, dot / length))) * 180.0 / Math.PI;
    }

    static void Say(string format, params object[] values)
    {
        Debug.Log("JointProbe: " + string.Format(CultureInfo.InvariantCulture, format, values));
    }
}
