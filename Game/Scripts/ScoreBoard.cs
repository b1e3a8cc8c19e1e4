using HalvoEngine;

// The match's score: one per match scene, counted by the goal triggers and read by the heads-up
// display. A new match scene starts at 0 to 0.
public class ScoreBoard : MonoBehaviour
{
    public int bottomGoals = 0;
    public int topGoals = 0;

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }
}
