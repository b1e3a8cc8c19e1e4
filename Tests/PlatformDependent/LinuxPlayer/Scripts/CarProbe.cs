using System.Globalization;
using HalvoEngine;

// Says where the showcase's car is and how fast it goes at frames 60 and 300, and at frame 300
// how high the box on the stilt stands.
public class CarProbe : MonoBehaviour
{
    int frame;

    static Rigidbody Named(string name)
    {
        foreach (Object found in FindObjectsOfType(typeof(Rigidbody)))
        {
            if (found.name == name)
                return (Rigidbody)found;
        }
        return null;
    }

    void Update()
    {
        ++frame;
        if (frame != 60 && frame != 300)
            return;
        Rigidbody car = Named("Car");
        Vector3 at = car.transform.position;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "CarProbe: frame {0} car at {1:F3}, {2:F3}, {3:F3} speed {4:F3}", frame, at.x, at.y,
            at.z, car.velocity.length));
        if (frame == 300)
            Debug.Log(string.Format(CultureInfo.InvariantCulture, "CarProbe: stilt at {0:F3}", Named("Stilt").transform.position.y));
    }
}
