extern alias EngineCalls;
using System.Collections.Generic;
using HalvoEngine;
using Calls = EngineCalls::HalvoEngine;

// Makes animation events and takes the showcase swinger's animation states, keeping some in a
// static list that is never emptied and dropping the others, then quits at frame 5: the player
// must let go of every record scripts made or held.
public class ScriptRecordsProbe : MonoBehaviour
{
    static readonly List<object> kept = new List<object>();
    int frame;

    void Start()
    {
        object animation = null;
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(Transform)))
        {
            if (found.name == "Swinger")
                animation = Calls.GameObject.INTERNAL_CALL_GetComponentByName(((Transform)found).gameObject, "Animation");
        }
        for (int i = 0; i < 4; ++i)
        {
            object made = Calls.AnimationEvent.Make();
            if (i % 2 == 0)
                kept.Add(made);
            object state = Calls.Animation.INTERNAL_CALL_GetState(animation, "Showcase Sway");
            if (i % 2 == 1)
                kept.Add(state);
        }
        Debug.Log("ScriptRecordsProbe: kept " + kept.Count + " records" + (kept[1] != null ? " with a state" : ""));
    }

    void Update()
    {
        if (++frame == 5)
            Calls.Application.INTERNAL_CALL_Quit();
    }
}
