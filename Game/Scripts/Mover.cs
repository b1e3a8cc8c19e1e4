using HalvoEngine;

// Moves its game object; its behaviour arrives with the script behaviours.
public class Mover : MonoBehaviour
{
}
