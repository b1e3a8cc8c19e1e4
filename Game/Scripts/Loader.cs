using HalvoEngine;

// Leaves the start-up scene for the menu at the first touch that begins.
public class Loader : MonoBehaviour
{
    bool loading;

    void Update()
    {
        if (loading)
            return;
        for (int i = 0; i < iPhoneInput.touchCount; ++i)
        {
            if (iPhoneInput.GetTouch(i).phase == iPhoneTouchPhase.Began)
            {
                // The load happens at the end of the frame; a second touch of this frame must not ask again.
                loading = true;
                Application.LoadLevel(1);
                return;
            }
        }
    }
}
