using System.Collections;
using HalvoEngine;

// A goal's trigger volume: the ball entering it runs the goal sequence, which counts the goal,
// shows the picture to the scorer and puts the ball back on the centre spot, or ends the match.
public class GoalTrigger : MonoBehaviour
{
    public AudioSource goalSound;
    public GameObject ball;
    public Transform ballTransform;
    public Rigidbody ballBody;
    public ScoreBoard scoreBoard;
    public FingerPlayerSpawner spawner;
    public MatchHud hud;
    public bool countsForBottom = true;
    public bool busy = false;

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    void Start()
    {
        ball = GameObject.FindFirstWithTag(GameTexts.BallTag);
        ballTransform = ball.transform;
        ballBody = ball.rigidbody;
        scoreBoard = (ScoreBoard)FindObjectOfType(typeof(ScoreBoard));
        spawner = (FingerPlayerSpawner)FindObjectOfType(typeof(FingerPlayerSpawner));
        hud = (MatchHud)FindObjectOfType(typeof(MatchHud));
    }

    void OnTriggerEnter(Collider other)
    {
        if (other.CompareTag(GameTexts.BallTag))
            StartCoroutine_Auto(GoalSequence());
    }

    public IEnumerator GoalSequence()
    {
        return new GoalSequence(this).GetEnumerator();
    }
}
