using System.Globalization;
using HalvoEngine;

// The menu: says when it is loaded and where each new touch lands.
public class Menu : MonoBehaviour
{
    void OnLevelWasLoaded(int level)
    {
        Debug.Log("Menu: level " + level + " loaded at t = " + Number(Time.time));
    }

    void Update()
    {
        for (int i = 0; i < iPhoneInput.touchCount; ++i)
        {
            iPhoneTouch touch = iPhoneInput.GetTouch(i);
            if (touch.phase == iPhoneTouchPhase.Began)
                Debug.Log("Menu: touch " + touch.fingerId + " began at " + Number(touch.position.x) + ", " + Number(touch.position.y));
        }
    }

    // The log reads the same whatever the machine's language.
    static string Number(float value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}
