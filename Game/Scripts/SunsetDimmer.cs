using System.Globalization;
using HalvoEngine;

// Turns the showcase towards dusk once: at the set time it lowers the sun to a dusky intensity,
// lays a dusky tint over the ambient light, so that every exhibit stays lit, and lets a light fog
// in, then says what the sun and the scene took of it.
public class SunsetDimmer : MonoBehaviour
{
    public Light sun;
    public float intensity = 0.4f;
    public float atSeconds = 2f;
    // Red, green and blue; the scene stores its own.
    public Vector3 ambient = new Vector3(0.45f, 0.35f, 0.42f);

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
