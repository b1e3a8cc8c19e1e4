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

    // A finger that lands where its piece would stand in the ball gets a table game's answer: a
    // mallet cannot be put down inside the puck, so the piece stands where it touches the ball on
    // the side the finger comes from. That is the side of the ball the finger landed on when it is
    // beside the drawn ball; for a finger on the drawn ball, the side it comes from as the ball
    // sees it: the front of a rolling ball, which then meets the piece as a wall, or, on a ball at
    // rest, the side its first move comes from, which then pushes the ball the finger's way. Until
    // that move the piece waits under its finger, passing through the ball. The piece then keeps
    // to where it was put from its finger, as a mallet held off its middle does, so that it moves
    // as the finger moves and a push sends the ball on as a hit from that finger would; the
    // distance closes only as the finger comes towards the piece, which never moves it faster than
    // the finger.
    // A ball faster than this (units a second) is rolling: a finger put on it meets it in front.
    const float kRollingSpeed = 1.0f;
    Collider ball;
    Transform ballTransform;
    Rigidbody ballBody;
    float reach;
    bool waiting;
    float offsetX, offsetZ;
    float lastX, lastZ, lastBallX, lastBallZ;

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
        ball = ballShell;
        ballTransform = ballObject.transform;
        ballBody = ballObject.rigidbody;
        Vector3 at = ballTransform.position;
        float ballRadius = ballShell.radius * ballTransform.localScale.x;
        reach = ballRadius + Radius(own) * cachedTransform.localScale.x;
        lastBallX = at.x;
        lastBallZ = at.z;
        if (!Overlapping())
            return;
        if (!OnTheDrawnBall(landed, at, ballRadius))
        {
            StandBeside(landed.x - at.x, landed.z - at.z);
            return;
        }
        Vector3 rolling = ballBody.velocity;
        if (Mathf.Sqrt(rolling.x * rolling.x + rolling.z * rolling.z) > kRollingSpeed)
        {
            StandBeside(rolling.x, rolling.z);
            return;
        }
        waiting = true;
        Physics.IgnoreCollision(own, ball, true);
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
        iPhoneTouch record = new iPhoneTouch();
        foreach (iPhoneTouch touch in iPhoneInput.touches)
        {
            if (touch.fingerId == fingerId)
                record = touch;
        }
        if (record.phase != iPhoneTouchPhase.Moved)
            return;
        Ray ray = Camera.primary.ScreenPointToRay(record.position);
        int layer = LayerMask.NameToLayer(GameTexts.FingerLayer);
        RaycastHit hit;
        if (!Physics.Raycast(ray, out hit, float.PositiveInfinity, 1 << layer))
            return;
        Vector3 point = hit.point;
        float moveX = point.x - lastX, moveZ = point.z - lastZ;
        if (waiting)
        {
            // The finger's move as the ball sees it: the ball may have been knocked meanwhile.
            Vector3 at = ballTransform.position;
            float wayX = moveX - (at.x - lastBallX), wayZ = moveZ - (at.z - lastBallZ);
            lastBallX = at.x;
            lastBallZ = at.z;
            if (wayX == 0.0f && wayZ == 0.0f)
                return;
            Physics.IgnoreCollision(collider, ball, false);
            if (Overlapping())
                StandBeside(-wayX, -wayZ);
            waiting = false;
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
