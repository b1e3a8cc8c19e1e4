using HalvoEngine;

// The heads-up display: both players' scores, the goal picture in the scorer's half and the
// winner's picture. What the top player reads is drawn turned by 180 degrees, so that it stands
// upright from the far side of the device.
public class MatchHud : MonoBehaviour
{
    public Texture goalPicture;
    public Texture bottomWinPicture;
    public Texture topWinPicture;
    public GUIStyle bottomScoreStyle;
    public GUIStyle topScoreStyle;
    public ScoreBoard scoreBoard;
    // Set and cleared by the goal sequence.
    public bool showBottomGoal = false;
    public bool showTopGoal = false;
    public bool showTopWin = false;
    public bool showBottomWin = false;
    public bool showScores = true;

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    // Everything is placed by hand: no layout event before each GUI event.
    void Awake()
    {
        useGUILayout = false;
    }

    void Start()
    {
        scoreBoard = (ScoreBoard)FindObjectOfType(typeof(ScoreBoard));
    }
}
