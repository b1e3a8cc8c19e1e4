extern alias EngineCalls;
using System;
using System.Collections.Generic;
using System.Globalization;
using HalvoEngine;

// Plays many drags in one match, each from a place a test chooses. The plan, in BALL_RUN_PLAN, is
// "FRAME:X:Z" or "FRAME:X:Z:VX:VZ" entries parted by spaces: in that frame, before the pieces
// follow their fingers, the ball is put at rest at (X, its radius, Z), the camera straight above it
// as its glide would end, and a run starts, which lasts until the next entry's frame or the quit;
// with VX and VZ, two frames later (when the run's first finger lands) the ball is sent rolling
// across the ground at (VX, 0, VZ); with a sixth number D as well, it is sent D frames later than
// that, from (X, Z) again and spinning as a ball rolling at that speed does, so that a finger that
// lands the frame after finds it drawn rolling at (X, Z). The pitch's measures come from the
// test, in BALL_RUN_PITCH: "BOARD_FACE_X:GOAL_LINE_Z:MOUTH_X:BACK_NET_Z". With BALL_RUN_NO_LID set, the clear lid over the
// pitch is taken out at the start; with BALL_RUN_DRAW_NOTHING set, the camera draws nothing of the
// scene; with BALL_RUN_CAMERA_STILL set, the camera stays where each run puts it rather than
// gliding after the ball, so that a finger's point on the pitch moves as the finger does. Unless BALL_RUN_GOALS is set, the goals' triggers are taken out at the start, so that a
// goal's two seconds do not hold up the next drag: a ball that ends in a goal stays in its net. A
// line a run:
// "BallRunProbe: run N at X, Z: moved D, launched A heading W, highest H, outside O, deepest P,
// sunk S, pieces L to U, overspeed V, ends X, Y, Z, stray Q, lead E, grip I, start T, fastest F,
// launch K, advance R, back B, goals G"
// where D is the farthest the ball got from where it was put; A the angle (degrees, up positive)
// at which the step that first set it moving sent it, the push alone, and W the way it went
// across the ground then (degrees from +x towards +z); H the highest its centre rose; O the
// farthest its centre got out of the pitch and the goals (0 when never): past a board's inner
// face, or past the goal line but outside a goal's mouth, or past a goal's back net; P the deepest
// the ball reached into a board or a goal's back net; S the deepest into the ground; L and U the
// lowest and highest any piece stood (its collider's middle stands higher, at the ball's height
// above where the piece stands on the ground). V and Q say how much faster than it moved over a
// step (or the step before, which a ball a sweep stopped against a board arrived at) the ball's
// velocity read after it: V over the steps in which a piece's path came near enough the ball, where
// it began or ended the step, to meet it, beyond how fast the camera, which the fingers' points on
// the pitch move with, moved over that step or the one before (the test holds it to what a hit from
// the run's fingers could give), Q over all the others, where nothing gave the ball a speed it had
// not moved with. E is the farthest, across the ground, any piece stood from the point of the pitch
// its moving finger was last seen on, after the step that took in that move (a piece whose finger
// rests is not watched); I the farthest any piece's handle stood from its finger's point; T how
// many steps after the run's first finger move the ball first moved (-1 when it was moving already
// or never moved); F the ball's fastest speed across the ground, and K its fastest over the first
// five steps it moved; R the farthest it went on, along the way it was sent rolling, from where it
// was when the run's first finger landed, or was drawn the frame before for a ball sent rolling
// before it (0 for a run without a roll); B the farthest it came back out of a goal over the goal
// line while a goal picture showed (-1 when none showed); and G the goals counted in the run (the
// score board is put back to nil at each run's start, so that no run is the match's tenth goal).
// After it, a line "BallRunHold: run N held W frames M pinned P off T into U against A recede R loose L",
// which says how the pieces stood from 10 frames after their fingers stopped moving until the
// fingers moved again or lifted: M such frames were seen (a frame for each resting piece); in P of
// them the ball stood in the piece's way to its handle. W is the farthest, across the ground, a
// piece stood from its handle in the others. Where the ball stands in the way, nothing but the ball
// holds the piece back, and the ball must be held in turn: T is the farthest a piece's middle stood
// from the ball's beyond touching it, U the farthest it pressed into it, and A the widest gap
// between the ball and whatever it leans on (a board, a net, a goal's side or another piece). R is
// the farthest a resting piece got from its handle beyond the nearest it had stood since, but for
// what it came back out of the ball in its way it had pressed into. L is the farthest a piece
// stood from its handle while the ball in its way leaned on nothing (farther than kLeaning from
// all it may lean on). All 0 when no finger rested that long. Then "pinned Q recoil C", over every
// step after one that left the ball pinned (leaning on a board, a net or a goal's side, and a
// piece touching it from the other side, its handle beyond it, pushing it into that): Q is how
// much faster the ball read going into what it leaned on than it moved into it over that step
// or the one that brought it there, which it reads arriving (units a second), and C the farthest
// a piece that pressed it there moved back from it over the next step, beyond coming out of the
// ball it had pressed into and beyond its handle's own move back.
public class BallRunProbe : MonoBehaviour
{
    // The steps, from the first in which the ball moves, over which its launch speed is taken.
    const int kLaunchSteps = 5;
    // A ball no nearer than this to all it may lean on leans on nothing, beyond what the contacts
    // settle.
    const float kLeaning = 0.05f;
    // How squarely a piece must push the ball against what it leans on to press it there (the
    // cosine of the widest angle from straight into it).
    const float kPressing = 0.1f;
    // A piece no farther than this from touching the ball touches it, beyond what the contacts
    // settle.
    const float kTouching = 0.02f;
    float boardFaceX = 5.0f;
    float goalLineZ = 7.65f;
    float mouthX = 1.2f;
    float backNetZ = 8.27f;
    float ballRadius;

    struct Entry
    {
        public int frame;
        public float x, z, vx, vz;
        public bool rolls;
        public int delay;
        public bool rollsFromTheStart;
    }

    List<Entry> plan = new List<Entry>();
    int next;
    Rigidbody ball;
    Transform ballTransform;
    MatchHud hud;
    ScoreBoard scores;
    int fingerLayerMask;

    // Each finger's point on the pitch as its last report placed it, and the points the step about
    // to run takes in.
    // Where each piece stood at the last step, and how near the ball a piece's path over a step
    // must come for the piece to have met it: its reach and the ball's, and more.
    Dictionary<FingerPlayer, Vector3> lastBodies = new Dictionary<FingerPlayer, Vector3>();
    const float kNear = 1.0f;
    Dictionary<int, Vector3> fingerPoints = new Dictionary<int, Vector3>();
    Dictionary<int, Vector3> simulatedPoints = new Dictionary<int, Vector3>();
    // The fingers that moved in the last frame, and those whose moves the step about to run takes in.
    List<int> movingFingers = new List<int>();
    List<int> simulatedMoves = new List<int>();
    int run = -1;
    Entry current;
    int rollFrame;
    Vector3 origin, last, cameraLast, rollWay, landedAt;
    float lastStepped, lastCameraStepped;
    float moved, launched, heading, highest, outside, deepest, sunk, pieceLow, pieceHigh, overspeed, stray;
    float lead, grip, fastest, launch, advance, back;
    // Each piece's handle and body as the last frame left them, and the frames its handle has
    // rested there; how the rested pieces stood.
    Dictionary<FingerPlayer, Vector3> restingAt = new Dictionary<FingerPlayer, Vector3>();
    Dictionary<FingerPlayer, int> restingFor = new Dictionary<FingerPlayer, int>();
    Dictionary<FingerPlayer, float> nearest = new Dictionary<FingerPlayer, float>();
    float held, standOff, into, against, recede, loose;
    // The ways back out of what the ball leaned on, pinned, as the last step left it, with its
    // velocity then; and each piece that pressed it there, where it stood and the way it pressed.
    List<Vector3> pinnedAways = new List<Vector3>();
    // The speed it came at into each over that step: one a step brought there reads it.
    List<float> pinnedArrivals = new List<float>();
    Dictionary<FingerPlayer, Vector3> pressedHandles = new Dictionary<FingerPlayer, Vector3>();
    Vector3 pinnedVelocity;
    Dictionary<FingerPlayer, Vector3> pressedFrom = new Dictionary<FingerPlayer, Vector3>();
    Dictionary<FingerPlayer, Vector3> pressedWay = new Dictionary<FingerPlayer, Vector3>();
    float pinned, recoil;
    int restFrames, pinnedFrames;
    int start, stepsSinceMove, stepsMoving;
    bool moving, tracked, landed, fingerMoved;

    void Start()
    {
        // On the software renderer drawing is most of a frame's cost; the camera still turns the
        // fingers' points into rays.
        if (Environment.GetEnvironmentVariable("BALL_RUN_DRAW_NOTHING") != null)
            EngineCalls::HalvoEngine.Camera.set_cullingMask(Camera.primary, 0);
        ball = GameObject.FindGameObjectWithTag("Ball").rigidbody;
        ballTransform = ball.transform;
        ballRadius = ((SphereCollider)ball.collider).radius * ballTransform.localScale.x;
        hud = (MatchHud)FindObjectOfType(typeof(MatchHud));
        scores = (ScoreBoard)FindObjectOfType(typeof(ScoreBoard));
        fingerLayerMask = 1 << LayerMask.NameToLayer(GameTexts.FingerLayer);
        if (Environment.GetEnvironmentVariable("BALL_RUN_GOALS") == null)
        {
            foreach (HalvoEngine.Object trigger in FindObjectsOfType(typeof(GoalTrigger)))
                Destroy(((GoalTrigger)trigger).gameObject);
        }
        if (Environment.GetEnvironmentVariable("BALL_RUN_CAMERA_STILL") != null)
            ((CameraFollow)FindObjectOfType(typeof(CameraFollow))).enabled = false;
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
            Entry entry = new Entry();
            entry.frame = int.Parse(parts[0], CultureInfo.InvariantCulture);
            entry.x = Number(parts[1]);
            entry.z = Number(parts[2]);
            entry.rolls = parts.Length >= 5;
            if (entry.rolls)
            {
                entry.vx = Number(parts[3]);
                entry.vz = Number(parts[4]);
            }
            entry.rollsFromTheStart = parts.Length >= 6;
            if (entry.rollsFromTheStart)
                entry.delay = int.Parse(parts[5], CultureInfo.InvariantCulture);
            plan.Add(entry);
        }
    }

    static float Number(string text)
    {
        return float.Parse(text, CultureInfo.InvariantCulture);
    }

    // The frame the input file numbers this one: the fixed clock's time stands 0.8 of a frame behind
    // it.
    static bool Reached(int frame)
    {
        return Time.time * 60.0f + 1.3f >= frame;
    }

    void Update()
    {
        if (next < plan.Count && Reached(plan[next].frame))
            StartRun();
        if (run < 0)
            return;
        if (current.rolls && rollFrame > 0 && Reached(rollFrame))
        {
            rollFrame = 0;
            if (current.rollsFromTheStart)
            {
                ballTransform.position = origin;
                ball.angularVelocity = new Vector3(current.vz / ballRadius, 0.0f, -current.vx / ballRadius);
            }
            ball.velocity = new Vector3(current.vx, 0.0f, current.vz);
            rollWay = new Vector3(current.vx, 0.0f, current.vz);
            rollWay = rollWay * (1.0f / rollWay.length);
            // Sent rolling by the probe, not by a step.
            tracked = false;
        }
        WatchFingers();
    }

    void StartRun()
    {
        EndRun();
        current = plan[next++];
        ball.velocity = Vector3.zero;
        ball.angularVelocity = Vector3.zero;
        origin = new Vector3(current.x, ballRadius, current.z);
        ballTransform.position = origin;
        Transform camera = Camera.primary.transform;
        camera.position = new Vector3(current.x, camera.position.y, current.z);
        rollFrame = current.rolls ? current.frame + 2 + current.delay : 0;
        rollWay = Vector3.zero;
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
        stray = 0.0f;
        held = 0.0f;
        standOff = 0.0f;
        into = 0.0f;
        against = 0.0f;
        recede = 0.0f;
        loose = 0.0f;
        restFrames = 0;
        pinnedFrames = 0;
        pinned = 0.0f;
        recoil = 0.0f;
        pinnedAways.Clear();
        pressedFrom.Clear();
        pressedWay.Clear();
        lead = 0.0f;
        grip = 0.0f;
        fastest = 0.0f;
        launch = 0.0f;
        stepsMoving = 0;
        advance = 0.0f;
        back = -1.0f;
        start = -1;
        stepsSinceMove = 0;
        landed = false;
        fingerMoved = false;
        // Nine goals a player at most, or the tenth would end the match: each run starts at nil.
        scores.bottomGoals = 0;
        scores.topGoals = 0;
        run += 1;
    }

    // Where each finger's report puts it on the pitch, as its piece reads it: a finger that lands
    // or moves is seen there; one that rests stays where it was last seen.
    void WatchFingers()
    {
        movingFingers.Clear();
        foreach (iPhoneTouch touch in iPhoneInput.touches)
        {
            iPhoneTouchPhase phase = touch.phase;
            if (phase == iPhoneTouchPhase.Ended || phase == iPhoneTouchPhase.Canceled)
            {
                fingerPoints.Remove(touch.fingerId);
                continue;
            }
            if (phase == iPhoneTouchPhase.Began)
            {
                simulatedPoints.Remove(touch.fingerId);
                if (!landed)
                {
                    landed = true;
                    landedAt = current.rollsFromTheStart ? origin : ballTransform.position;
                }
            }
            else if (phase == iPhoneTouchPhase.Moved && !fingerMoved)
            {
                fingerMoved = true;
                stepsSinceMove = 0;
            }
            if (phase != iPhoneTouchPhase.Began && phase != iPhoneTouchPhase.Moved)
                continue;
            if (phase == iPhoneTouchPhase.Moved)
                movingFingers.Add(touch.fingerId);
            RaycastHit hit;
            if (Physics.Raycast(Camera.primary.ScreenPointToRay(touch.position), out hit, float.PositiveInfinity, fingerLayerMask))
                fingerPoints[touch.fingerId] = hit.point;
        }
    }

    static float Across(Vector3 a, Vector3 b)
    {
        return Mathf.Sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }

    // How near, across the ground, the point came to the path from one place to another.
    static float AcrossFromPath(Vector3 point, Vector3 from, Vector3 to)
    {
        float wayX = to.x - from.x, wayZ = to.z - from.z;
        float length2 = wayX * wayX + wayZ * wayZ;
        float t = length2 > 0.0f ? Mathf.ClampToUnit(((point.x - from.x) * wayX + (point.z - from.z) * wayZ) / length2) : 0.0f;
        return Across(point, new Vector3(from.x + wayX * t, point.y, from.z + wayZ * t));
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
            if (fingerMoved)
                start = stepsSinceMove;
        }
        if (fingerMoved && !moving)
            stepsSinceMove += 1;
        fastest = Math.Max(fastest, across);
        if (moving && stepsMoving < kLaunchSteps)
        {
            launch = Math.Max(launch, across);
            stepsMoving += 1;
        }
        float step = EngineCalls::HalvoEngine.Time.get_fixedDeltaTime();
        List<FingerPlayer> pieces = new List<FingerPlayer>();
        Dictionary<FingerPlayer, Vector3> bodies = new Dictionary<FingerPlayer, Vector3>();
        bool pieceNear = false;
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(FingerPlayer)))
        {
            FingerPlayer piece = (FingerPlayer)found;
            Vector3 body = piece.transform.position, before;
            if (!lastBodies.TryGetValue(piece, out before))
                before = body;
            pieceNear = pieceNear || AcrossFromPath(at, before, body) < kNear || (tracked && AcrossFromPath(last, before, body) < kNear);
            bodies[piece] = body;
            Vector3 point;
            if (fingerPoints.TryGetValue(piece.fingerId, out point))
                grip = Math.Max(grip, Across(piece.handleTransform.position, point));
            if (simulatedPoints.TryGetValue(piece.fingerId, out point) && simulatedMoves.Contains(piece.fingerId))
                lead = Math.Max(lead, Across(piece.transform.position, point));
            pieces.Add(piece);
        }
        // A piece taken away since the last step took part in that step.
        foreach (FingerPlayer gone in lastBodies.Keys)
            pieceNear = pieceNear || !bodies.ContainsKey(gone);
        lastBodies = bodies;
        simulatedPoints = new Dictionary<int, Vector3>(fingerPoints);
        simulatedMoves = new List<int>(movingFingers);
        movingFingers.Clear();
        // A ball put somewhere by the run's start moved by no step of its own. One a sweep stopped
        // against what it met within the step reads the speed it arrived at, the step before's.
        Vector3 camera = Camera.primary.transform.position;
        if (tracked)
        {
            float stepped = new Vector3(at.x - last.x, at.y - last.y, at.z - last.z).length / step;
            float cameraStepped = Across(camera, cameraLast) / step;
            float faster = velocity.length - Math.Max(stepped, lastStepped);
            if (pieceNear)
                overspeed = Math.Max(overspeed, faster - Math.Max(cameraStepped, lastCameraStepped));
            else
                stray = Math.Max(stray, faster);
            lastStepped = stepped;
            lastCameraStepped = cameraStepped;
        }
        else
        {
            lastStepped = 0.0f;
            lastCameraStepped = 0.0f;
        }
        WatchPinned(at, velocity, pieces, step);
        last = at;
        cameraLast = camera;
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
        if (landed && rollWay.length > 0.0f)
            advance = Math.Max(advance, (at.x - landedAt.x) * rollWay.x + (at.z - landedAt.z) * rollWay.z);
        if (hud.showBottomGoal || hud.showTopGoal)
            back = Math.Max(back, goalLineZ - z);
        foreach (FingerPlayer piece in pieces)
        {
            float height = piece.transform.position.y;
            pieceLow = Math.Min(pieceLow, height);
            pieceHigh = Math.Max(pieceHigh, height);
        }
    }

    // The ball as the last step left it pinned: how much faster it read going into what it leaned
    // on than it moved into it since, and how far back the pieces pressing it moved; then whether
    // this step left it pinned.
    void WatchPinned(Vector3 at, Vector3 velocity, List<FingerPlayer> pieces, float step)
    {
        if (tracked)
        {
            for (int i = 0; i < pinnedAways.Count; ++i)
            {
                Vector3 away = pinnedAways[i];
                float read = -(pinnedVelocity.x * away.x + pinnedVelocity.z * away.z);
                float moved = -((at.x - last.x) * away.x + (at.z - last.z) * away.z) / step;
                pinned = Math.Max(pinned, read - Math.Max(moved, pinnedArrivals[i]));
            }
            foreach (FingerPlayer piece in pieces)
            {
                Vector3 from, way, handleFrom;
                if (!pressedFrom.TryGetValue(piece, out from) || !pressedWay.TryGetValue(piece, out way)
                    || !pressedHandles.TryGetValue(piece, out handleFrom))
                    continue;
                Vector3 now = piece.transform.position, handle = piece.handleTransform.position;
                float handleBack = -((handle.x - handleFrom.x) * way.x + (handle.z - handleFrom.z) * way.z);
                recoil = Math.Max(recoil, -((now.x - from.x) * way.x + (now.z - from.z) * way.z) - Math.Max(0.0f, handleBack));
            }
        }
        bool arrived = tracked;
        pinnedAways.Clear();
        pinnedArrivals.Clear();
        pressedFrom.Clear();
        pressedWay.Clear();
        pressedHandles.Clear();
        pinnedVelocity = velocity;
        List<Vector3> leaning = new List<Vector3>();
        float x = Math.Abs(at.x), z = Math.Abs(at.z);
        float sx = at.x < 0.0f ? -1.0f : 1.0f, sz = at.z < 0.0f ? -1.0f : 1.0f;
        if (z <= goalLineZ)
        {
            if (boardFaceX - x - ballRadius <= kLeaning)
                leaning.Add(new Vector3(-sx, 0.0f, 0.0f));
            if (x > mouthX && goalLineZ - z - ballRadius <= kLeaning)
                leaning.Add(new Vector3(0.0f, 0.0f, -sz));
        }
        else
        {
            if (backNetZ - z - ballRadius <= kLeaning)
                leaning.Add(new Vector3(0.0f, 0.0f, -sz));
            if (mouthX - x - ballRadius <= kLeaning)
                leaning.Add(new Vector3(-sx, 0.0f, 0.0f));
        }
        if (leaning.Count == 0)
            return;
        foreach (FingerPlayer piece in pieces)
        {
            Vector3 body = piece.transform.position, handle = piece.handleTransform.position;
            float apart = Across(body, at);
            if (apart > Reach(piece) + kTouching || apart <= 0.0f)
                continue;
            Vector3 way = new Vector3((at.x - body.x) / apart, 0.0f, (at.z - body.z) / apart);
            // Held there by its handle, beyond the ball.
            if ((handle.x - body.x) * way.x + (handle.z - body.z) * way.z <= 0.0f)
                continue;
            bool presses = false;
            foreach (Vector3 away in leaning)
            {
                if (way.x * away.x + way.z * away.z < -kPressing)
                {
                    presses = true;
                    if (!pinnedAways.Contains(away))
                    {
                        pinnedAways.Add(away);
                        pinnedArrivals.Add(arrived ? -((at.x - last.x) * away.x + (at.z - last.z) * away.z) / step : 0.0f);
                    }
                }
            }
            // Pressed into the ball, the contact sends it back out by as much: no recoil.
            if (presses)
            {
                float overlap = Math.Max(0.0f, Reach(piece) - apart);
                pressedFrom[piece] = new Vector3(body.x - way.x * overlap, body.y, body.z - way.z * overlap);
                pressedWay[piece] = way;
                pressedHandles[piece] = handle;
            }
        }
    }

    // After every script has moved its handle this frame.
    void LateUpdate()
    {
        if (run < 0)
            return;
        Dictionary<FingerPlayer, Vector3> at = new Dictionary<FingerPlayer, Vector3>();
        Dictionary<FingerPlayer, int> frames = new Dictionary<FingerPlayer, int>();
        List<FingerPlayer> pieces = new List<FingerPlayer>();
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(FingerPlayer)))
            pieces.Add((FingerPlayer)found);
        Vector3 ballAt = ballTransform.position;
        foreach (FingerPlayer piece in pieces)
        {
            Vector3 handle = piece.handleTransform.position, body = piece.transform.position, before;
            int rested = 0;
            if (restingAt.TryGetValue(piece, out before) && before.x == handle.x && before.z == handle.z)
                rested = restingFor[piece] + 1;
            at[piece] = handle;
            frames[piece] = rested;
            if (rested < 10)
                continue;
            restFrames += 1;
            float off = Across(body, handle);
            bool clear = Clear(piece, body, handle);
            float beyond = Across(body, ballAt) - Reach(piece);
            // A piece pressed into the ball in its way stands that much nearer its handle than it
            // can rest: the contact sends it back out.
            float resting = clear ? off : off + Math.Max(0.0f, -beyond);
            float least = rested > 10 ? Math.Min(nearest[piece], resting) : resting;
            nearest[piece] = least;
            recede = Math.Max(recede, resting - least);
            if (clear)
            {
                held = Math.Max(held, off);
                continue;
            }
            // The ball stops the piece short of its handle only touching it, and only leaning on
            // something that holds it in turn.
            pinnedFrames += 1;
            standOff = Math.Max(standOff, beyond);
            into = Math.Max(into, -beyond);
            float leaning = LeaningGap(piece, pieces);
            against = Math.Max(against, leaning);
            if (leaning > kLeaning)
                loose = Math.Max(loose, off);
        }
        restingAt = at;
        restingFor = frames;
    }

    // How far, across the ground, a piece's middle stands from the ball's when the two touch.
    float Reach(FingerPlayer piece)
    {
        CapsuleCollider post = piece.collider as CapsuleCollider;
        SphereCollider round = piece.collider as SphereCollider;
        float radius = post != null ? post.radius : round != null ? round.radius : 0.0f;
        return ballRadius + radius * piece.transform.localScale.x;
    }

    // Whether the ball stands clear of the piece's way across the ground from where it is to the
    // point: farther from that stretch than the two touch at.
    bool Clear(FingerPlayer piece, Vector3 from, Vector3 to)
    {
        return AcrossFromPath(ballTransform.position, from, to) > Reach(piece);
    }

    // The narrowest gap between the ball and what may hold it against a piece: a side board, an
    // end board beside a goal's mouth, a goal's back net or side, or another piece.
    float LeaningGap(FingerPlayer pressing, List<FingerPlayer> pieces)
    {
        Vector3 at = ballTransform.position;
        float x = Math.Abs(at.x), z = Math.Abs(at.z);
        float gap = boardFaceX - x;
        if (x > mouthX)
            gap = Math.Min(gap, goalLineZ - z);
        else if (z > goalLineZ)
            gap = Math.Min(gap, Math.Min(backNetZ - z, mouthX - x));
        gap -= ballRadius;
        foreach (FingerPlayer other in pieces)
        {
            if (other != pressing)
                gap = Math.Min(gap, Across(other.transform.position, at) - Reach(other));
        }
        return Math.Max(0.0f, gap);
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
                + "deepest {7:F3}, sunk {8:F3}, pieces {9:F3} to {10:F3}, overspeed {11:F3}, ends {12:F3}, {13:F3}, {14:F3}, "
                + "stray {24:F3}, lead {16:F3}, grip {22:F3}, start {17}, fastest {18:F3}, launch {23:F3}, advance {19:F3}, back {20:F3}, "
                + "goals {21}",
            run, origin.x, origin.z, moved, launched, highest, Math.Max(0.0f, outside), Math.Max(0.0f, deepest), Math.Max(0.0f, sunk),
            pieceLow, pieceHigh, overspeed, at.x, at.y, at.z, heading, lead, start, fastest, advance, back,
            scores.bottomGoals + scores.topGoals, grip, launch, stray));
        Debug.Log(string.Format(CultureInfo.InvariantCulture,
            "BallRunHold: run {0} held {1:F3} frames {2} pinned {3} off {4:F3} into {5:F3} against {6:F3} recede {7:F3} loose {8:F3} "
                + "pinned {9:F3} recoil {10:F3}",
            run, held, restFrames, pinnedFrames, standOff, into, against, recede, loose, pinned, recoil));
    }
}
