using HalvoEngine;

// Puts the first match of a run at 9 to 0 before its first frame, so that one goal played by touch
// ends it; every later match of the run starts as the game starts it. The flag outlives the match
// scene on purpose: it is the probe's, not the game's.
public class NineGoalsUp : MonoBehaviour
{
    static bool s_Done;

    void Start()
    {
        if (s_Done)
            return;
        s_Done = true;
        ScoreBoard board = (ScoreBoard)FindObjectOfType(typeof(ScoreBoard));
        board.bottomGoals = 9;
    }
}
