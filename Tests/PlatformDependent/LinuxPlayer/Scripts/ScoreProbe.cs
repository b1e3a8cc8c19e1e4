using HalvoEngine;

// Says the match's score, bottom player first, when it first finds the score board and whenever
// the score changes after, so that a test follows a whole match through the log.
public class ScoreProbe : MonoBehaviour
{
    ScoreBoard board;
    int bottomGoals = -1;
    int topGoals = -1;

    // After the frame's scripts and coroutines, so a goal counted this frame is said this frame.
    void LateUpdate()
    {
        if (board == null)
            board = (ScoreBoard)FindObjectOfType(typeof(ScoreBoard));
        if (board == null || (board.bottomGoals == bottomGoals && board.topGoals == topGoals))
            return;
        bottomGoals = board.bottomGoals;
        topGoals = board.topGoals;
        Debug.Log("ScoreProbe: " + bottomGoals + " to " + topGoals);
    }
}
