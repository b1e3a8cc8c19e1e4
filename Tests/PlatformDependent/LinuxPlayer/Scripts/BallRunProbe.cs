extern alias EngineCalls;
using System;
using System.Collections.Generic;
using System.Globalization;
using HalvoEngine;

// Plays many drags in one match, each from a place a test chooses. The plan, in BALL_RUN_PLAN, is
// "FRAME:X:Z" entries parted by spaces: in that frame, before the pieces follow their fingers, the
// ball is put at rest at (X, its radius, Z), the camera straight above it as its glide would end,
// and a run starts, which lasts until the next entry's frame or the quit. The pitch's measures come
// from the test, in BALL_RUN_PITCH: "BOARD_FACE_X:GOAL_LINE_Z:MOUTH_X:BACK_NET_Z". With
// BALL_RUN_NO_LID set, the clear lid over the pitch is taken out at the start; with
// BALL_RUN_DRAW_NOTHING set, the camera draws nothing of the scene. The goals'
// triggers are taken out at the start, so that a goal's two seconds do not hold up the next drag:
// a ball that ends in a goal stays in its net. A line a run:
// "BallRunProbe: run N at X, Z: moved D, launched A heading W, highest H, outside O, deepest P,
// sunk S, pieces L to U, overspeed V, ends X, Y, Z"
// where D is the farthest the ball got from where it was put; A the angle (degrees, up positive)
// at which the step that first set it moving sent it, the push alone, and W the way it went
// across the ground then (degrees from +x towards +z); H the highest its centre
// rose; O the farthest its centre got out of the pitch and the goals (0 when never): past a
// board's inner face, or past the goal line but outside a goal's mouth, or past a goal's back net;
// P the deepest the ball reached into a board or a goal's back net; S the deepest into the ground;
// L and U the lowest and highest any piece stood (its sphere's centre stands higher, at the
// ball's height above where the piece stands on the ground); and V how much faster than it moved
// over a step (or the step before, which a ball a sweep stopped against a board arrived at) the
// ball's velocity read after it, beyond the fastest any finger's handle or piece has moved over a
// step in the run (a push gives the ball what the finger gave the piece, and a piece born where
// its finger landed catches up with a handle already gone on in its first step; the camera,
// following the ball, carries a finger's point on the pitch faster than the finger moves on the
// screen).
public class BallRunProbe : MonoBehaviour
{
    float boardFaceX = 5.0f;
    float goalLineZ = 7.65f;
    float mouthX = 1.2f;
    float backNetZ = 8.27f;
    float ballRadius;

    struct Entry
    {
        public int frame;
        public float x, z;
    }

    List<Entry> plan = new List<Entry>();
    int next;
    Rigidbody ball;
    Transform ballTransform;

    Dictionary<FingerPlayer, Vector3> handles = new Dictionary<FingerPlayer, Vector3>();
    Dictionary<FingerPlayer, Vector3> bodies = new Dictionary<FingerPlayer, Vector3>();
    int run = -1;
    Vector3 origin, last;
    float lastStepped, fastestFinger;
    float moved, launched, heading, highest, outside, deepest, sunk, pieceLow, pieceHigh, overspeed;
    bool moving, tracked;

    void Start()
    {
        // On the software renderer drawing is most of a frame's cost; the camera still turns the
        // fingers' points into rays.
        if (Environment.GetEnvironmentVariable("BALL_RUN_DRAW_NOTHING") != null)
            EngineCalls::HalvoEngine.Camera.set_cullingMask(Camera.primary, 0);
        ball = GameObject.FindGameObjectWithTag("Ball").rigidbody;
        ballTransform = ball.transform;
        ballRadius = ((SphereCollider)ball.collider).radius * ballTransform.localScale.x;
        foreach (HalvoEngine.Object trigger in FindObjectsOfType(typeof(GoalTrigger)))
            Destroy(((GoalTrigger)trigger).gameObject);
        if (Environment.GetEnvironmentVariable("BALL_RUN_NO_LID") != null)
        {
            foreach (HalvoEngine.Object box in FindObjectsOfType(typeof(BoxCollider)))
            {
                if (((BoxCollider)box).gameObject.name == "Lid")
                    Destroy(((BoxCollider)box).gameObject);
            }
        }
        string pitch = Environment.GetEnvironmentVariable("BALL_RUN_PITCH");
        if (pitch != null)
        {
            string[] measures = pitch.Split(':');
            boardFaceX = Number(measures[0]);
            goalLineZ = Number(measures[1]);
            mouthX = Number(measures[2]);
            backNetZ = Number(measures[3]);
        }
        string text = Environment.GetEnvironmentVariable("BALL_RUN_PLAN");
        if (text == null)
            return;
        foreach (string item in text.Split(new char[] {' '}, StringSplitOptions.RemoveEmptyEntries))
        {
            string[] parts = item.Split(':');
            Entry entry;
            entry.frame = int.Parse(parts[0], CultureInfo.InvariantCulture);
            entry.x = Number(parts[1]);
            entry.z = Number(parts[2]);
            plan.Add(entry);
        }
    }

    static float Number(string text)
    {
        return float.Parse(text, CultureInfo.InvariantCulture);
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
        origin = new Vector3(entry.x, ballRadius, entry.z);
        ballTransform.position = origin;
        Transform camera = Camera.primary.transform;
        camera.position = new Vector3(entry.x, camera.position.y, entry.z);
        moved = 0.0f;
        launched = 0.0f;
        heading = 0.0f;
        moving = false;
        tracked = false;
        highest = origin.y;
        outside = 0.0f;
        deepest = 0.0f;
        sunk = 0.0f;
        pieceLow = float.PositiveInfinity;
        pieceHigh = float.NegativeInfinity;
        overspeed = 0.0f;
        fastestFinger = 0.0f;
        run += 1;
    }

    // Before every step, so that nothing the ball does between frames is missed: the ball stands
    // where the last step left it, with the velocity it left it.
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
            heading = (float)(Math.Atan2(velocity.z, velocity.x) * 180.0 / Math.PI);
        }
        float step = EngineCalls::HalvoEngine.Time.get_fixedDeltaTime();
        float fingers = 0.0f;
        Dictionary<FingerPlayer, Vector3> now = new Dictionary<FingerPlayer, Vector3>();
        Dictionary<FingerPlayer, Vector3> nowBodies = new Dictionary<FingerPlayer, Vector3>();
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(FingerPlayer)))
        {
            FingerPlayer piece = (FingerPlayer)found;
            Vector3 handle = piece.handleTransform.position, body = piece.transform.position, before;
            if (handles.TryGetValue(piece, out before))
                fingers = Math.Max(fingers, new Vector3(handle.x - before.x, handle.y - before.y, handle.z - before.z).length / step);
            if (bodies.TryGetValue(piece, out before))
                fingers = Math.Max(fingers, new Vector3(body.x - before.x, body.y - before.y, body.z - before.z).length / step);
            fastestFinger = Math.Max(fastestFinger, fingers);
            now[piece] = handle;
            nowBodies[piece] = body;
        }
        handles = now;
        bodies = nowBodies;
        // A ball put somewhere by the run's start moved by no step of its own. One a sweep stopped
        // against what it met within the step reads the speed it arrived at, the step before's.
        if (tracked)
        {
            float stepped = new Vector3(at.x - last.x, at.y - last.y, at.z - last.z).length / step;
            overspeed = Math.Max(overspeed, velocity.length - Math.Max(stepped, lastStepped) - fastestFinger);
            lastStepped = stepped;
        }
        else
            lastStepped = 0.0f;
        last = at;
        tracked = true;
        moved = Math.Max(moved, new Vector3(at.x - origin.x, at.y - origin.y, at.z - origin.z).length);
        highest = Math.Max(highest, at.y);
        sunk = Math.Max(sunk, ballRadius - at.y);
        float x = Math.Abs(at.x), z = Math.Abs(at.z);
        float beyond = z <= goalLineZ ? x - boardFaceX : Math.Max(x - mouthX, z - backNetZ);
        outside = Math.Max(outside, beyond);
        // Into a side board, an end board beside a goal's mouth (the ball still short of the line),
        // or a goal's back net.
        float into = x - boardFaceX;
        if (x > mouthX)
            into = Math.Max(into, z - goalLineZ);
        into = Math.Max(into, z - backNetZ);
        deepest = Math.Max(deepest, into + ballRadius);
        foreach (FingerPlayer piece in now.Keys)
        {
            float height = piece.transform.position.y;
            pieceLow = Math.Min(pieceLow, height);
            pieceHigh = Math.Max(pieceHigh, height);
        }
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
        // A run no piece took part in says so by its pieces' standing on the ground.
        if (pieceLow > pieceHigh)
            pieceLow = pieceHigh = 0.0f;
        Debug.Log(string.Format(CultureInfo.InvariantCulture,
            "BallRunProbe: run {0} at {1:F2}, {2:F2}: moved {3:F3}, launched {4:F1} heading {15:F1}, highest {5:F3}, outside {6:F3}, "
                + "deepest {7:F3}, sunk {8:F3}, pieces {9:F3} to {10:F3}, overspeed {11:F3}, ends {12:F3}, {13:F3}, {14:F3}",
            run, origin.x, origin.z, moved, launched, highest, Math.Max(0.0f, outside), Math.Max(0.0f, deepest), Math.Max(0.0f, sunk),
            pieceLow, pieceHigh, overspeed, at.x, at.y, at.z, heading));
    }
}
