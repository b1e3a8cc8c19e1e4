using HalvoEngine;

// Leaves the start-up scene for the menu at the first touch that begins off the panel, whose
// touches are its own.
public class Loader : MonoBehaviour
{
    public ShowcasePanel panel;
    bool loading;

    void Update()
    {
        if (loading)
            return;
        for (int i = 0; i < iPhoneInput.touchCount; ++i)
        {
            iPhoneTouch touch = iPhoneInput.GetTouch(i);
            // Touches count from the bottom left, the GUI from the top left.
            if (touch.phase == iPhoneTouchPhase.Began && (panel == null || !panel.Covers(new Vector2(touch.position.x, Screen.height - touch.position.y))))
            {
                // The load happens at the end of the frame; a second touch of this frame must not ask again.
                loading = true;
                Application.LoadLevel(1);
                return;
            }
        }
    }
}
