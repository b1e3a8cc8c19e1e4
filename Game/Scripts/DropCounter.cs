using HalvoEngine;

// Counts the fountain's drops that bounce on something, from the particle collider's messages,
// and says how many at the quit.
public class DropCounter : MonoBehaviour
{
    int bounces;

    void OnParticleCollision(GameObject other)
    {
        ++bounces;
    }

    void OnApplicationQuit()
    {
        Debug.Log("DropCounter: " + bounces + " drops bounced");
    }
}
