using System.Globalization;
using HalvoEngine;

// A press-and-release control of its own that says which mouse events reach it, where, and under
// which control IDs; at the quit it says whether every GUI pass handed out the same IDs, and which
// skin its first pass had.
public class GUIRecorder : MonoBehaviour
{
    int passes;
    int changedPasses;
    int firstButton = -1;
    int firstOther = -1;
    string skin;

    void OnGUI()
    {
        Event evt = Event.current;
        int button = GUIUtility.NextControlID(FocusType.Native);
        int other = GUIUtility.NextControlID(FocusType.Passive);
        ++passes;
        if (firstButton < 0)
        {
            firstButton = button;
            firstOther = other;
            skin = GUI.skin != null ? GUI.skin.name : "none";
        }
        else if (button != firstButton || other != firstOther)
        {
            ++changedPasses;
        }

        EventType type = evt.TypeSeenByControl(button);
        if (type != EventType.MouseDown && type != EventType.MouseUp)
            return;
        Debug.Log("GUIRecorder: " + type + " at " + Number(evt.mousePosition.x) + ", " + Number(evt.mousePosition.y)
            + ", controls " + button + " and " + other);
        if (type == EventType.MouseDown)
        {
            GUIUtility.activeControl = button;
            evt.Use();
        }
        else if (GUIUtility.activeControl == button)
        {
            GUIUtility.activeControl = 0;
            evt.Use();
        }
    }

    void OnApplicationQuit()
    {
        Debug.Log("GUIRecorder: " + passes + " passes, controls " + firstButton + " and " + firstOther + ", changed in "
            + changedPasses + ", skin " + skin);
    }

    // The log reads the same whatever the machine's language.
    static string Number(float value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}
