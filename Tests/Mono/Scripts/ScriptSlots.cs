using System.Collections;
using HalvoEngine;

// Script classes whose methods fill, or are refused from, the method slots of their script assets.

public class AllSlots : MonoBehaviour
{
    void Update() {}
    void LateUpdate() {}
    void FixedUpdate() {}
    void Awake() {}
    void Start() {}
    void Main() {}
    void OnRenderObject(int queue) {}
    void OnPreCullObject() {}
    void PreRender() {}
    void PostRender() {}
    void OnEnable() {}
    void OnDisable() {}
    void OnRenderImage(RenderTexture source, RenderTexture destination) {}
    void OnDrawGizmos() {}
    void OnSceneGUI() {}
    void OnGUI() {}
    void OnValidate() {}
    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info) {}
    void OnNetworkInstantiate(NetworkMessageInfo info) {}
    // Static methods never fill a slot.
    static void OnApplicationQuit() {}
}

public class CoroutineStart : MonoBehaviour
{
    IEnumerator Start() { yield return null; }
    IEnumerator Main() { yield return null; }
    object OnRenderObject() { return null; }
    void OnSerializeNetworkView(BitStream stream) {}
}

public class BadSlots : MonoBehaviour
{
    void Update(int frame) {}
    IEnumerator LateUpdate() { yield return null; }
    void OnRenderObject(string queue) {}
    void OnRenderImage(RenderTexture source) {}
    void OnSerializeNetworkView(int stream) {}
    void OnNetworkInstantiate(NetworkMessageInfo info, int extra) {}
    void OnGUI(Event e) {}
    IEnumerator Awake() { yield return null; }
}

public class MoreBadSlots : MonoBehaviour
{
    void OnRenderObject(int queue, int extra) {}
    void OnRenderImage(RenderTexture source, Texture2D destination) {}
    void OnSerializeNetworkView(BitStream stream, int info) {}
}

public class BaseScript : MonoBehaviour
{
    public void Update() {}
    public virtual void LateUpdate() {}
    public void OnGUI() {}
}

public class DerivedScript : BaseScript
{
    public override void LateUpdate() {}
    public new void OnGUI() {}
}

public class ScriptableThing : ScriptableObject
{
    void Awake() {}
    void OnEnable() {}
}

// Neither a script component nor a scriptable object.
public class NotAScript
{
    void Update() {}
}

// Start and Main fill two slots each: a refused one is still reported once.
public class StartWithParameter : MonoBehaviour
{
    void Start(int frame) {}
}

// Counts its calls, for the calls through the method slots' thunks.
public class SlotCounter : MonoBehaviour
{
    static int updates;

    void Update()
    {
        updates++;
    }

    void LateUpdate()
    {
        throw new System.InvalidOperationException("late update failed"); // the line of the slot's throw
    }
}
