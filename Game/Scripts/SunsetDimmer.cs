using System.Globalization;
using HalvoEngine;

// Turns the showcase towards evening once: at the set time it asks the sun for an intensity, lays
// a dusky ambient light over the scene and lets the fog in, then says what the sun and the scene
// took of it.
public class SunsetDimmer : MonoBehaviour
{
    public Light sun;
    // More than a light can take: the sun keeps what it can.
    public float intensity = 12f;
    public float atSeconds = 2f;
    // Red, green and blue; the scene stores its own.
    public Vector3 ambient = new Vector3(0.3f, 0.2f, 0.25f);

    bool done;

    void Update()
    {
        if (done || Time.time < atSeconds)
            return;
        done = true;
        sun.intensity = intensity;
        RenderSettings.ambientLight = new Color(ambient.x, ambient.y, ambient.z, 1f);
        RenderSettings.fog = true;
        Color took = RenderSettings.ambientLight;
        Debug.Log("SunsetDimmer: intensity " + Number(sun.intensity));
        Debug.Log("SunsetDimmer: ambient " + Number(took.r) + ", " + Number(took.g) + ", " + Number(took.b) + (RenderSettings.fog ? " with fog" : " without fog"));
    }

    // The log reads the same whatever the machine's language.
    static string Number(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }
}
