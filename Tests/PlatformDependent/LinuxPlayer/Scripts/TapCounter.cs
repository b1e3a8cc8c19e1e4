using HalvoEngine;

// Counts the touches a script sees beginning and ending, and says the counts at the quit.
public class TapCounter : MonoBehaviour
{
    int began;
    int ended;

    void Update()
    {
        for (int i = 0; i < iPhoneInput.touchCount; ++i)
        {
            iPhoneTouchPhase phase = iPhoneInput.GetTouch(i).phase;
            if (phase == iPhoneTouchPhase.Began)
                ++began;
            else if (phase == iPhoneTouchPhase.Ended)
                ++ended;
        }
    }

    void OnApplicationQuit()
    {
        Debug.Log("TapCounter: began " + began + ", ended " + ended);
    }
}
