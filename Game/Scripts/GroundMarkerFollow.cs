using HalvoEngine;

// Keeps a marker on the ground under a moving object, so that players see where a ball in the
// air will come down.
public class GroundMarkerFollow : MonoBehaviour
{
    public Transform target;
    public Transform cachedTransform;
    public float offsetX = 0.0f;
    public float offsetZ = 0.0f;
    public float height = 0.05f;

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    void Start()
    {
        cachedTransform = transform;
    }

    void Update()
    {
        // A target that is gone, destroyed or never stored, leaves the marker where it is.
        if (!target)
            return;
        Vector3 position = cachedTransform.position;
        position.x = target.position.x + offsetX;
        cachedTransform.position = position;
        position = cachedTransform.position;
        position.y = height;
        cachedTransform.position = position;
        position = cachedTransform.position;
        position.z = target.position.z + offsetZ;
        cachedTransform.position = position;
    }
}
