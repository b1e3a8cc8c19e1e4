using HalvoEngine;

// A button of the built-in skin that its level first draws a second into play, in a corner the
// game's touches do not reach: the level's drawing preparation must have readied it, or the frame
// that first draws it builds the GL driver's code for it.
public class LateButtonProbe : MonoBehaviour
{
    int frames;

    void Update()
    {
        ++frames;
    }

    void OnGUI()
    {
        if (frames < 60)
            return;
        if (GUI.Button(new Rect(200, 440, 110, 30), "Late"))
            Debug.Log("LateButtonProbe: clicked");
    }
}
