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

    // A finger that lands on the ball has its piece born inside the ball, where a push would drive
    // the ball against the finger's way, or not at all, and a piece held still would climb onto
    // it. Such a piece passes through the ball until the finger moves; it is then put behind the
    // ball, against the way the finger went, with its handle, and from there follows the finger as
    // far behind it as that, a distance that closes by half of each move the finger makes: the
    // ball goes the way the finger goes, at the finger's speed.
    Collider ball;
    Transform ballTransform;
    float reach;
    bool inBall;
    float offsetX, offsetZ;
    float lastX, lastZ;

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

        GameObject ballObject = GameObject.FindGameObjectWithTag(GameTexts.BallTag);
        SphereCollider ballShell = ballObject != null ? ballObject.transform.collider as SphereCollider : null;
        SphereCollider shell = own as SphereCollider;
        if (ballShell == null || shell == null)
            return;
        ball = ballShell;
        ballTransform = ballObject.transform;
        reach = ballShell.radius * ballTransform.localScale.x + shell.radius * cachedTransform.localScale.x;
        if (Overlapping())
        {
            inBall = true;
            Physics.IgnoreCollision(own, ball, true);
        }
    }

    // Whether the piece's sphere and the ball's overlap, seen from above: the piece's sphere stands
    // at the ball's height.
    bool Overlapping()
    {
        Vector3 at = ballTransform.position;
        Vector3 centre = cachedTransform.position;
        return new Vector3(at.x - centre.x, 0.0f, at.z - centre.z).length < reach;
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
        if (inBall)
        {
            Vector3 from = handleTransform.position;
            Vector3 way = new Vector3(point.x - from.x, 0.0f, point.z - from.z);
            float length = way.length;
            if (length <= 0.0f)
                return;
            // Behind the ball as it lies now, a little more than touching it.
            Vector3 at = ballTransform.position;
            float back = reach * 1.02f / length;
            Vector3 behind = new Vector3(at.x - way.x * back, point.y, at.z - way.z * back);
            cachedTransform.position = behind;
            handleTransform.position = behind;
            inBall = false;
            Physics.IgnoreCollision(collider, ball, false);
            offsetX = behind.x - point.x;
            offsetZ = behind.z - point.z;
            lastX = point.x;
            lastZ = point.z;
            return;
        }
        if (offsetX != 0.0f || offsetZ != 0.0f)
        {
            Vector3 move = new Vector3(point.x - lastX, 0.0f, point.z - lastZ);
            Vector3 offset = new Vector3(offsetX, 0.0f, offsetZ);
            float left = offset.length;
            float keep = Mathf.Max(0.0f, left - 0.5f * move.length) / left;
            offsetX *= keep;
            offsetZ *= keep;
            lastX = point.x;
            lastZ = point.z;
        }
        handleTransform.position = new Vector3(point.x + offsetX, point.y, point.z + offsetZ);
    }

    public void Remove()
    {
        Destroy(handle);
        Destroy(gameObject);
    }
}
