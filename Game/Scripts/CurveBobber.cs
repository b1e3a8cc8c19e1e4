using System.Collections;
using System.Globalization;
using HalvoEngine;

// Rides its game object up and down a curve of its height over time, and says how high it is
// once a second.
public class CurveBobber : MonoBehaviour
{
    // The scene stores its keys and how it wraps before and after them.
    public AnimationCurve height;

    void Update()
    {
        Vector3 position = transform.position;
        transform.position = new Vector3(position.x, height.Evaluate(Time.time), position.z);
    }

    IEnumerator Start()
    {
        while (true)
        {
            yield return new WaitForSeconds(1f);
            Debug.Log("CurveBobber: y = " + Number(transform.position.y) + " at t = " + Number(Time.time));
        }
    }

    // The log reads the same whatever the machine's language, to the last digit.
    static string Number(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }
}
