using HalvoEngine;

// Says so, then never lets its first frame end: what the host does on a quit signal while a
// frame is stuck.
public class EndlessFrame : MonoBehaviour
{
    void Update()
    {
        Debug.Log("EndlessFrame: this frame never ends");
        long turns = 0;
        while (turns >= 0)
            turns = (turns + 1) & 0xFFFF;
    }
}
