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

    void OnGUI()
    {
        // The score labels have no size: their styles grow them away from the point on each
        // player's edge, the bottom one upward, the turned one downward on the screen.
        if (showScores)
        {
            GUI.Label(new Rect(160, 480, 0, 0), GameTexts.BottomScorePrefix + scoreBoard.bottomGoals, bottomScoreStyle);
            GUI.matrix = Turned(160, 0);
            GUI.Label(new Rect(0, 0, 0, 0), GameTexts.TopScorePrefix + scoreBoard.topGoals, topScoreStyle);
            GUI.matrix = Matrix4x4.identity;
        }
        // The goal picture is centred in the scorer's half, the win pictures in the middle.
        if (showBottomGoal)
            GUI.DrawTexture(new Rect(10, 275, 300, 170), goalPicture);
        if (showTopGoal)
        {
            GUI.matrix = Turned(310, 205);
            GUI.DrawTexture(new Rect(0, 0, 300, 170), goalPicture);
            GUI.matrix = Matrix4x4.identity;
        }
        if (showBottomWin)
            GUI.DrawTexture(new Rect(5, 111, 310, 258), bottomWinPicture);
        if (showTopWin)
        {
            GUI.matrix = Turned(315, 369);
            GUI.DrawTexture(new Rect(0, 0, 310, 258), topWinPicture);
            GUI.matrix = Matrix4x4.identity;
        }
    }

    // The frame in which a point (x, y) lands on the screen at (x0 - x, y0 - y).
    static Matrix4x4 Turned(float x0, float y0)
    {
        return Matrix4x4.TRS(new Vector3(x0, y0, 0), Quaternion.Euler(0, 0, 180), Vector3.one);
    }
}
