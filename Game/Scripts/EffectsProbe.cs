using System.Globalization;
using HalvoEngine;

// Says once what the showcase's effects are made of: the lens flare's brightness, the camera's own
// sky and the radius of the round shadow the projector casts.
public class EffectsProbe : MonoBehaviour
{
    public LensFlare flare;
    public Skybox sky;
    public Projector shadow;

    void Start()
    {
        string skyName = sky != null && sky.material != null ? sky.material.name : "none";
        Debug.Log("Effects: flare brightness " + Number(flare != null ? flare.brightness : 0f) + ", sky " + skyName + ", shadow radius " +
            Number(shadow != null ? shadow.orthographicSize : 0f));
    }

    // The log reads the same whatever the machine's language.
    static string Number(float value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}
