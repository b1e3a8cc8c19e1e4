using System.Reflection;
using HalvoEngine;

// Scripts that hear the physics messages and trace what they were given, as
// "@receiver.Message(...)", without blanks, with objects written as "@" and their instance ID (the tests name them).
public static class PhysicsMessageTrace
{
    const BindingFlags kStored = BindingFlags.NonPublic | BindingFlags.Instance;

    static object Stored(object record, string field)
    {
        return record.GetType().GetField(field, kStored).GetValue(record);
    }

    public static string Id(Object target)
    {
        return ReferenceEquals(target, null) ? "null" : "@" + target.GetInstanceID();
    }

    static char Sign(float value)
    {
        return value > 0.05f ? '+' : value < -0.05f ? '-' : '0';
    }

    // The signs of a vector's x and y: "+-" points right and down.
    static string Direction(Vector3 value)
    {
        return Sign(value.x).ToString() + Sign(value.y);
    }

    // The receiver's view of a collision: the other body and collider, which way the other moves
    // relative to the receiver ("v"), and the first contact's own and other collider and normal ("n").
    public static string Describe(Collision collision)
    {
        if (ReferenceEquals(collision, null))
            return "null";
        Vector3 velocity = (Vector3)Stored(collision, "m_RelativeVelocity");
        ContactPoint[] contacts = (ContactPoint[])Stored(collision, "m_Contacts");
        string text = Id((Rigidbody)Stored(collision, "m_Rigidbody")) + "," + Id((Collider)Stored(collision, "m_Collider")) +
            ",v" + Direction(velocity);
        if (contacts == null || contacts.Length == 0)
            return text + ",none";
        object first = contacts[0];
        return text + "," + Id((Collider)Stored(first, "m_ThisCollider")) + "-" + Id((Collider)Stored(first, "m_OtherCollider")) +
            ",n" + Direction((Vector3)Stored(first, "m_Normal"));
    }

    public static void Add(MonoBehaviour receiver, string message, string argument)
    {
        Trace.Add(Id(receiver) + "." + message + "(" + argument + ")");
    }
}

public class TracesTriggers : MonoBehaviour
{
    void OnTriggerEnter(Collider other) { PhysicsMessageTrace.Add(this, "OnTriggerEnter", PhysicsMessageTrace.Id(other)); }
    void OnTriggerExit(Collider other) { PhysicsMessageTrace.Add(this, "OnTriggerExit", PhysicsMessageTrace.Id(other)); }
    void OnTriggerStay(Collider other) { PhysicsMessageTrace.Add(this, "OnTriggerStay", PhysicsMessageTrace.Id(other)); }
}

public class TracesCollisions : MonoBehaviour
{
    void OnCollisionEnter(Collision collision) { PhysicsMessageTrace.Add(this, "OnCollisionEnter", PhysicsMessageTrace.Describe(collision)); }
    void OnCollisionExit(Collision collision) { PhysicsMessageTrace.Add(this, "OnCollisionExit", PhysicsMessageTrace.Describe(collision)); }
    void OnCollisionStay(Collision collision) { PhysicsMessageTrace.Add(this, "OnCollisionStay", PhysicsMessageTrace.Describe(collision)); }
}

// Asks only for the start and end of a touch, so its body reports no stays.
public class TracesCollisionStartAndEnd : MonoBehaviour
{
    void OnCollisionEnter(Collision collision) { PhysicsMessageTrace.Add(this, "OnCollisionEnter", PhysicsMessageTrace.Describe(collision)); }
    void OnCollisionExit() { PhysicsMessageTrace.Add(this, "OnCollisionExit", ""); }
}

// Hears its joint break while the joint is still on the game object, and says whether the force
// passed the joint's limit.
public class TracesJointBreak : MonoBehaviour
{
    public Joint joint;

    void OnJointBreak(float force)
    {
        string seen = ReferenceEquals(joint, null) ? "none" : force > joint.breakForce ? "above," + joint.breakForce : "below," + joint.breakForce;
        PhysicsMessageTrace.Add(this, "OnJointBreak", seen);
    }
}

// Hears each shape its character controller's move touches, while the move runs, and pushes what
// it is told to.
public class TracesControllerHits : MonoBehaviour
{
    public Collider pushed;

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        PhysicsMessageTrace.Add(this, "OnControllerColliderHit",
            PhysicsMessageTrace.Id(hit.controller) + "," + PhysicsMessageTrace.Id(hit.collider) + ",at" + hit.controller.transform.position.x);
        if (!ReferenceEquals(pushed, null) && hit.collider == pushed)
            hit.push = true;
    }
}
