using HalvoEngine;

// A behaviour whose per-frame method does nothing: what remains is the cost of reaching it.
public class EmptyUpdate : MonoBehaviour
{
    void Update() {}
}
