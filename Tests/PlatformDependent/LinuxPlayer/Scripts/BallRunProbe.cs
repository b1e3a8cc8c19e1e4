using System;
using System.Collections.Generic;
using System.Globalization;
using HalvoEngine;

// Plays many drags in one match, each from a place a test chooses. The plan, in BALL_RUN_PLAN, is
// "FRAME:X:Z" entries parted by spaces: in that frame, before the pieces follow their fingers, the
// ball is put at rest at (X, its radius, Z), the camera straight above it as its glide would end,
// and a run starts, which lasts until the next entry's frame or the quit. The goals' triggers are
// taken out at the start, so that a goal's two seconds do not hold up the next drag: a ball that
// ends in a goal stays in its net. A line a run:
// "BallRunProbe: run N at X, Z: moved D, launched A, highest H, outside O, ends X, Y, Z"
// where D is the farthest the ball got from where it was put; A the angle (degrees, up positive)
// at which the step that first set it moving sent it, the push alone; H the highest its centre
// rose; and O the farthest its centre got out of the pitch and the goals (0 when never): past a
// board's inner face, or past the goal line but outside a goal's mouth, or past a goal's back net.
public class BallRunProbe : MonoBehaviour
{
    const float kBallRadius = 0.25f;
    const float kBoardFaceX = 5.0f;
    const float kGoalLineZ = 7.65f;
    const float kMouthX = 1.2f;
    const float kBackNetZ = 8.27f;

    struct Entry
    {
        public int frame;
        public float x, z;
    }

    List<Entry> plan = new List<Entry>();
    int next;
    Rigidbody ball;
    Transform ballTransform;

    int run = -1;
    Vector3 origin;
    float moved, launched, highest, outside;
    bool moving;

    void Start()
    {
        ball = GameObject.FindGameObjectWithTag("Ball").rigidbody;
        ballTransform = ball.transform;
        foreach (HalvoEngine.Object trigger in FindObjectsOfType(typeof(GoalTrigger)))
            Destroy(((GoalTrigger)trigger).gameObject);
        string text = Environment.GetEnvironmentVariable("BALL_RUN_PLAN");
        if (text == null)
            return;
        foreach (string item in text.Split(new char[] {' '}, StringSplitOptions.RemoveEmptyEntries))
        {
            string[] parts = item.Split(':');
            Entry entry;
            entry.frame = int.Parse(parts[0], CultureInfo.InvariantCulture);
            entry.x = float.Parse(parts[1], CultureInfo.InvariantCulture);
            entry.z = float.Parse(parts[2], CultureInfo.InvariantCulture);
            plan.Add(entry);
        }
    }

    void Update()
    {
        // The fixed clock's time stands 0.8 of a frame behind the input file's frame number.
        if (next >= plan.Count || Time.time * 60.0f + 1.3f < plan[next].frame)
            return;
        EndRun();
        Entry entry = plan[next++];
        ball.velocity = Vector3.zero;
        ball.angularVelocity = Vector3.zero;
        origin = new Vector3(entry.x, kBallRadius, entry.z);
        ballTransform.position = origin;
        Transform camera = Camera.primary.transform;
        camera.position = new Vector3(entry.x, camera.position.y, entry.z);
        moved = 0.0f;
        launched = 0.0f;
        moving = false;
        highest = origin.y;
        outside = 0.0f;
        run += 1;
    }

    // After every step, so that nothing the ball does between frames is missed.
    void FixedUpdate()
    {
        if (run < 0)
            return;
        Vector3 at = ballTransform.position;
        Vector3 velocity = ball.velocity;
        float across = Mathf.Sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        if (!moving && across > 0.05f)
        {
            moving = true;
            launched = (float)(Math.Atan2(velocity.y, across) * 180.0 / Math.PI);
        }
        moved = Math.Max(moved, new Vector3(at.x - origin.x, at.y - origin.y, at.z - origin.z).length);
        highest = Math.Max(highest, at.y);
        float x = Math.Abs(at.x), z = Math.Abs(at.z);
        outside = Math.Max(outside, z <= kGoalLineZ ? x - kBoardFaceX : Math.Max(x - kMouthX, z - kBackNetZ));
    }

    void OnApplicationQuit()
    {
        EndRun();
    }

    void EndRun()
    {
        if (run < 0)
            return;
        Vector3 at = ballTransform.position;
        Debug.Log(string.Format(CultureInfo.InvariantCulture,
            "BallRunProbe: run {0} at {1:F2}, {2:F2}: moved {3:F3}, launched {4:F1}, highest {5:F3}, outside {6:F3}, ends {7:F3}, {8:F3}, {9:F3}",
            run, origin.x, origin.z, moved, launched, highest, Math.Max(0.0f, outside), at.x, at.y, at.z));
    }
}
