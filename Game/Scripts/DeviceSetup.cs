using HalvoEngine;

// Sets the device up for two players face to face over it: every finger counts, the screen may
// dim while nobody touches it, and the picture stays upright in portrait.
public class DeviceSetup : MonoBehaviour
{
    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    void Start()
    {
        iPhoneInput.multiTouchEnabled = true;
        iPhoneSettings.screenCanDarken = true;
        iPhoneSettings.verticalOrientation = true;
    }
}
