using HalvoEngine;

// A player piece under one finger: a body without gravity or rotation, tied by a fixed joint to
// an invisible kinematic handle that jumps to the point under the finger, so that the joint drags
// the piece through the simulation and the piece pushes the ball instead of being set onto it.
public class FingerPlayer : MonoBehaviour
{
    public GameObject handle;
    public FixedJoint joint;
    public Transform handleTransform;
    public Rigidbody handleBody;
    public Rigidbody body;
    public Transform cachedTransform;
    public int fingerId = 0;

    // A finger that lands on the ball or where its piece would stand in it gets a table game's
    // answer: a mallet cannot be put down inside the puck, so the piece stands where it touches the
    // ball. A finger beside the drawn ball puts it on the side the finger is on. A finger on the
    // ball as the player saw it (as the frame before the landing drew it, however far the ball has
    // rolled since) puts it in front of a rolling ball as the ball stands when the piece first
    // takes part in the physics, so the ball meets it as a wall; on a ball at rest, on the side of
    // the ball the finger landed on (for a finger on its very middle, its player's own end), where
    // it blocks and pins the ball from its first frame as a mallet held on the puck does, until its
    // first move, which puts it on the side that move comes from, so that it pushes the ball the
    // finger's way. The piece then keeps to where it was put from its finger, as a mallet held off
    // its middle does, so that it moves as the finger moves and a push sends the ball on as a hit
    // from that finger would; the distance closes only as the finger comes towards the piece, which
    // never moves it faster than the finger.
    // A ball faster than this (units a second) is rolling: a finger put on it meets it in front.
    const float kRollingSpeed = 1.0f;
    // A finger nearer than this (units) to the drawn ball's middle is on its middle.
    const float kOnTheMiddle = 0.01f;
    Transform ballTransform;
    Rigidbody ballBody;
    float reach;
    bool firstMove;
    bool seen;
    Vector3 drawnBall;
    float offsetX, offsetZ;
    float lastX, lastZ, lastBallX, lastBallZ;

    // Where the frame before the finger's landing drew the ball: what the player put the finger
    // on. The spawner says it before the piece is set up.
    public void SawTheBallAt(Vector3 drawn)
    {
        drawnBall = drawn;
        seen = true;
    }

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    void Start()
    {
        cachedTransform = transform;
        body = (Rigidbody)gameObject.AddComponent(typeof(Rigidbody));
        body.drag = 0.0f;
        body.angularDrag = 0.0f;
        body.useGravity = false;
        body.freezeRotation = true;
        body.interpolation = RigidbodyInterpolation.None;

        handle = new GameObject(name + GameTexts.HandleSuffix);
        handleTransform = handle.transform;
        handleBody = (Rigidbody)handle.AddComponent(typeof(Rigidbody));
        handleBody.isKinematic = true;
        handleBody.drag = 0.0f;
        handleBody.angularDrag = 0.0f;
        handleBody.useGravity = false;
        handleBody.freezeRotation = true;
        handleBody.interpolation = RigidbodyInterpolation.None;
        joint = (FixedJoint)handle.AddComponent(typeof(FixedJoint));
        // The handle stands on the piece before the joint ties them, so the joint holds them there.
        handleTransform.position = cachedTransform.position;
        joint.connectedBody = body;

        // Pieces push the ball and nothing else: not the pitch, the goals or one another.
        Collider own = collider;
        foreach (Collider other in FindObjectsOfType(typeof(Collider)))
        {
            if (other.tag != GameTexts.BallTag && other != own)
                Physics.IgnoreCollision(own, other, true);
        }

        Vector3 landed = cachedTransform.position;
        lastX = landed.x;
        lastZ = landed.z;
        GameObject ballObject = GameObject.FindGameObjectWithTag(GameTexts.BallTag);
        SphereCollider ballShell = ballObject != null ? ballObject.transform.collider as SphereCollider : null;
        if (ballShell == null)
            return;
        ballTransform = ballObject.transform;
        ballBody = ballObject.rigidbody;
        Vector3 at = ballTransform.position;
        float ballRadius = ballShell.radius * ballTransform.localScale.x;
        reach = ballRadius + Radius(own) * cachedTransform.localScale.x;
        lastBallX = at.x;
        lastBallZ = at.z;
        Vector3 drawn = seen ? drawnBall : at;
        if (OnTheDrawnBall(landed, drawn, ballRadius))
        {
            Vector3 rolling = ballBody.velocity;
            if (Mathf.Sqrt(rolling.x * rolling.x + rolling.z * rolling.z) > kRollingSpeed)
            {
                StandBeside(rolling.x, rolling.z);
                return;
            }
            float sideX = landed.x - drawn.x, sideZ = landed.z - drawn.z;
            if (Mathf.Sqrt(sideX * sideX + sideZ * sideZ) < kOnTheMiddle)
                ComingFrom(landed, out sideX, out sideZ);
            StandBeside(sideX, sideZ);
            firstMove = true;
            return;
        }
        if (Overlapping())
            StandBeside(landed.x - at.x, landed.z - at.z);
    }

    // The way across the ground a finger that landed still at the point comes from: its player's
    // own end of the screen, below the middle for the bottom player, above it for the top one.
    void ComingFrom(Vector3 landed, out float x, out float z)
    {
        Vector2 at = Touch().position;
        float end = at.y < Screen.height * 0.5f ? -1.0f : 1.0f;
        Vector3 from = OnTheGround(new Vector3(at.x, at.y + end, 0.0f), landed.y);
        Vector3 to = OnTheGround(new Vector3(at.x, at.y, 0.0f), landed.y);
        x = from.x - to.x;
        z = from.z - to.z;
    }

    // Where the ray through the screen point meets the level at the height.
    static Vector3 OnTheGround(Vector3 screenPoint, float height)
    {
        Ray ray = Camera.primary.ScreenPointToRay(screenPoint);
        Vector3 origin = ray.origin, way = ray.direction;
        float t = way.y != 0.0f ? (height - origin.y) / way.y : 0.0f;
        return new Vector3(origin.x + way.x * t, height, origin.z + way.z * t);
    }

    // This frame's record of the piece's finger (the last one wins), or an empty one.
    iPhoneTouch Touch()
    {
        iPhoneTouch record = new iPhoneTouch();
        foreach (iPhoneTouch touch in iPhoneInput.touches)
        {
            if (touch.fingerId == fingerId)
                record = touch;
        }
        return record;
    }

    // How far the piece reaches out across the ground: its round's radius, or its upright post's.
    static float Radius(Collider own)
    {
        SphereCollider round = own as SphereCollider;
        if (round != null)
            return round.radius;
        CapsuleCollider post = own as CapsuleCollider;
        return post != null ? post.radius : 0.0f;
    }

    // Whether the piece's round and the ball's overlap, seen from above.
    bool Overlapping()
    {
        Vector3 at = ballTransform.position;
        Vector3 centre = cachedTransform.position;
        float x = at.x - centre.x, z = at.z - centre.z;
        return Mathf.Sqrt(x * x + z * z) < reach;
    }

    // Whether the finger's ray, from the camera to where it met the pitch, passes through the
    // ball: whether the finger is on the ball as the player sees it.
    static bool OnTheDrawnBall(Vector3 landed, Vector3 at, float ballRadius)
    {
        Vector3 eye = Camera.primary.transform.position;
        float dx = landed.x - eye.x, dy = landed.y - eye.y, dz = landed.z - eye.z;
        float bx = at.x - eye.x, by = at.y - eye.y, bz = at.z - eye.z;
        float t = Mathf.ClampToUnit((bx * dx + by * dy + bz * dz) / (dx * dx + dy * dy + dz * dz));
        float cx = bx - dx * t, cy = by - dy * t, cz = bz - dz * t;
        return cx * cx + cy * cy + cz * cz <= ballRadius * ballRadius;
    }

    // Puts the piece and its handle where the piece touches the ball on the side the way (x, z)
    // points to from the ball's middle; from then on the piece keeps to that spot's place from the
    // finger's last point. It stands a hair inside touching, so that the two touch from the next
    // step on, as a ball resting against it would; and it is held still while it is put, so that
    // it is there when that step starts and its handle's move carries it from there at once (a
    // moving body put somewhere new stays where it was put while its handle moves on).
    void StandBeside(float x, float z)
    {
        float length = Mathf.Sqrt(x * x + z * z);
        if (length <= 0.0f)
            return;
        Vector3 at = ballTransform.position;
        float apart = reach * 0.99f / length;
        Vector3 spot = new Vector3(at.x + x * apart, cachedTransform.position.y, at.z + z * apart);
        body.isKinematic = true;
        cachedTransform.position = spot;
        handleTransform.position = spot;
        body.isKinematic = false;
        offsetX = spot.x - lastX;
        offsetZ = spot.z - lastZ;
    }

    void Update()
    {
        iPhoneTouch record = Touch();
        if (record.phase != iPhoneTouchPhase.Moved)
            return;
        Ray ray = Camera.primary.ScreenPointToRay(record.position);
        int layer = LayerMask.NameToLayer(GameTexts.FingerLayer);
        RaycastHit hit;
        if (!Physics.Raycast(ray, out hit, float.PositiveInfinity, 1 << layer))
            return;
        Vector3 point = hit.point;
        float moveX = point.x - lastX, moveZ = point.z - lastZ;
        if (firstMove)
        {
            // The finger's move as the ball sees it: the ball may have been knocked meanwhile.
            Vector3 at = ballTransform.position;
            float wayX = moveX - (at.x - lastBallX), wayZ = moveZ - (at.z - lastBallZ);
            lastBallX = at.x;
            lastBallZ = at.z;
            if (wayX == 0.0f && wayZ == 0.0f)
                return;
            if (Overlapping())
                StandBeside(-wayX, -wayZ);
            firstMove = false;
        }
        else
        {
            float offset = Mathf.Sqrt(offsetX * offsetX + offsetZ * offsetZ);
            if (offset > 0.0f)
            {
                float towards = (moveX * offsetX + moveZ * offsetZ) / offset;
                float keep = Mathf.Max(0.0f, offset - Mathf.Max(0.0f, towards)) / offset;
                offsetX *= keep;
                offsetZ *= keep;
            }
        }
        lastX = point.x;
        lastZ = point.z;
        handleTransform.position = new Vector3(point.x + offsetX, point.y, point.z + offsetZ);
    }

    public void Remove()
    {
        Destroy(handle);
        Destroy(gameObject);
    }
}
