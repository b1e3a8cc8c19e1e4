using HalvoEngine;

// A button and a drawn picture over a backdrop of its own: the picture on screen is the probe's
// alone, whatever the scene under it draws, and the backdrop keeps the touches from the scene's
// own controls. The button says when it is clicked, in the log and on its face.
public class GUIButtonProbe : MonoBehaviour
{
    int clicks;

    void OnGUI()
    {
        // In front of every other script's GUI: drawn last, and the first to hear a touch.
        GUI.depth = -100;
        GUISkin skin = GUI.skin;
        GUI.DrawTexture(new Rect(0, 0, Screen.width, Screen.height), skin.box.normal.background, ScaleMode.StretchToFill, false);
        GUI.DrawTexture(new Rect(110, 60, 100, 220), skin.button.normal.background, ScaleMode.ScaleToFit);
        if (GUI.Button(new Rect(40, 360, 240, 60), clicks == 0 ? "Press me" : "Clicked " + clicks))
        {
            ++clicks;
            Debug.Log("GUIButtonProbe: click " + clicks);
        }
        Event evt = Event.current;
        if (evt.isMouse)
            evt.Use();
    }
}
