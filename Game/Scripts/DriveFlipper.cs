using System.Collections;
using HalvoEngine;

// Sends its configurable joint's drive to the other side every few seconds: the drive slides the
// body to the target and holds it there until the next flip.
public class DriveFlipper : MonoBehaviour
{
    // The scene stores the joint and the first target; the interval is in seconds.
    public ConfigurableJoint joint;
    public Vector3 target = new Vector3(1f, 0f, 0f);
    public float interval = 2f;

    IEnumerator Start()
    {
        while (true)
        {
            joint.targetPosition = target;
            yield return new WaitForSeconds(interval);
            target = target * -1f;
        }
    }
}
