using HalvoEngine;

// Reads through a null reference in its first frames: caught in the first two, left to the engine
// in the third. The compiled code's read faults, and the runtime makes that an exception.
public class NullReferenceProbe : MonoBehaviour
{
    int frames;
    string missing = null;

    void Update()
    {
        ++frames;
        if (frames > 3)
            return;
        if (frames == 3)
            Debug.Log("NullReferenceProbe: uncaught length " + missing.Length);
        try
        {
            Debug.Log("NullReferenceProbe: length " + missing.Length);
        }
        catch (System.NullReferenceException)
        {
            Debug.Log("NullReferenceProbe: caught in frame " + frames);
        }
    }
}
