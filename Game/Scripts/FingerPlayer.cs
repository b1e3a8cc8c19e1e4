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
        if (Physics.Raycast(ray, out hit, float.PositiveInfinity, 1 << layer))
            handleTransform.position = hit.point;
    }

    public void Remove()
    {
        Destroy(handle);
        Destroy(gameObject);
    }
}
