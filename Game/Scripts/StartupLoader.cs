using HalvoEngine;

// Leaves the start-up scene for the menu as soon as the game has started.
public class StartupLoader : MonoBehaviour
{
    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    void Start()
    {
        Application.LoadLevel(1);
    }
}
