using HalvoEngine;

// Says when it starts, so that copies made at run time show they came alive.
public class Marker : MonoBehaviour
{
    void Start()
    {
        Debug.Log("Marker: " + name + " started");
    }
}
