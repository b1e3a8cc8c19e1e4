extern alias EngineCalls;

using System.Collections;
using HalvoEngine;

// Placed in the start-up scene, which opens the menu in its first frame. The probe keeps itself
// across level loads and starts a coroutine; once the menu is up it says what reached it (the
// level's message, its updates, the coroutine's steps) and adds a game script by type and
// another by name.
public class LevelChangeProbe : MonoBehaviour
{
    int steps;
    int stepsAtLoad = -1;
    int updatesSinceLoad = -1;

    void Start()
    {
        EngineCalls::HalvoEngine.Object.INTERNAL_CALL_DontDestroyOnLoad(gameObject);
        StartCoroutine_Auto(Count());
    }

    IEnumerator Count()
    {
        while (true)
        {
            ++steps;
            yield return null;
        }
    }

    void OnLevelWasLoaded(int level)
    {
        stepsAtLoad = steps;
        updatesSinceLoad = 0;
        Debug.Log("LevelChangeProbe: level " + level + " loaded, " + (this != null ? "alive" : "gone"));
    }

    void Update()
    {
        if (updatesSinceLoad < 0 || ++updatesSinceLoad != 3)
            return;
        Debug.Log("LevelChangeProbe: updates go on, the coroutine " + (steps > stepsAtLoad ? "steps on" : "stopped"));
        GameObject holder = new GameObject("Added after the change");
        Component byType = holder.AddComponent(typeof(ScoreBoard));
        Component byName = holder.AddComponent("DeviceSetup");
        Debug.Log("LevelChangeProbe: added by type " + Describe(byType) + ", by name " + Describe(byName));
    }

    static string Describe(Component component)
    {
        return component != null ? component.GetType().Name : "nothing";
    }
}
