using System.Globalization;
using HalvoEngine;

// Hears the beat of the clip its game object plays, and says when it came.
public class SwayEvents : MonoBehaviour
{
    void Beat(AnimationEvent beat)
    {
        Debug.Log("SwayEvents: Beat at t = " + Time.time.ToString("R", CultureInfo.InvariantCulture));
    }
}
