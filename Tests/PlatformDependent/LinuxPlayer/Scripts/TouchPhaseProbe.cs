using HalvoEngine;

// Says each touch it sees begin, end or be cancelled, with where it was (scripts' points, origin
// bottom left), in the order the frames show them.
public class TouchPhaseProbe : MonoBehaviour
{
    void Update()
    {
        for (int i = 0; i < iPhoneInput.touchCount; ++i)
        {
            iPhoneTouch touch = iPhoneInput.GetTouch(i);
            string phase = touch.phase == iPhoneTouchPhase.Began ? "began"
                : touch.phase == iPhoneTouchPhase.Ended ? "ended"
                : touch.phase == iPhoneTouchPhase.Canceled ? "cancelled" : null;
            if (phase != null)
                Debug.Log("TouchPhaseProbe: " + phase + " at " + touch.position.x + ", " + touch.position.y);
        }
    }
}
