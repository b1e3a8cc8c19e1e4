using System.Globalization;
using HalvoEngine;

// Says where the match's ball stands when the match starts and when the player quits.
public class BallWatcher : MonoBehaviour
{
    Transform ball;

    void Start()
    {
        ball = GameObject.FindGameObjectWithTag("Ball").transform;
        Report("start");
    }

    void OnApplicationQuit()
    {
        Report("quit");
    }

    void Report(string when)
    {
        Vector3 at = ball.position;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "BallWatcher: {0} at {1:F3}, {2:F3}, {3:F3}", when, at.x, at.y, at.z));
    }
}
