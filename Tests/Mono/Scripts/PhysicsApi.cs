using System;
using HalvoEngine;

// Scripts driving the physics classes through their internal calls, as the game's scripts do.
// Each returns what it saw as text, or the exception a call threw.
public static class PhysicsApi
{
    static Vector3 V(float x, float y, float z)
    {
        Vector3 v = new Vector3();
        v.x = x; v.y = y; v.z = z;
        return v;
    }

    static string Text(Vector3 v) { return v.x + "," + v.y + "," + v.z; }

    // What the call threw: "" when nothing, else the exception's class and message.
    public static string Outcome(Action call)
    {
        try
        {
            call();
            return "";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ": " + e.Message;
        }
    }

    // Every setter of the body, with values the engine keeps as given.
    public static void SetBody(Rigidbody body)
    {
        body.velocity = V(1, 2, 3);
        body.angularVelocity = V(0, 0.5f, 0);
        body.drag = 0.25f;
        body.angularDrag = 0.75f;
        body.mass = 2;
        body.useGravity = false;
        body.freezeRotation = true;
        body.detectCollisions = false;
        body.useConeFriction = true;
        body.interpolation = (RigidbodyInterpolation)2;
        body.solverIterationCount = 9;
        body.sleepVelocity = 0.3f;
        body.sleepAngularVelocity = 0.4f;
        body.maxAngularVelocity = 11;
    }

    // A place along x through the body (0) or its transform (1), or a length along x for the box
    // (2); then what the script reads of the body's place, its transform's and the box's size.
    public static string SetFar(Rigidbody body, BoxCollider box, int what, float far)
    {
        if (what == 0)
            body.position = V(far, 0, 0);
        else if (what == 1)
            body.transform.position = V(far, 0, 0);
        else
            box.size = V(far, 1, 1);
        return Text(body.position) + "|" + Text(body.transform.position) + "|" + Text(box.size);
    }

    public static string ReadBody(Rigidbody body)
    {
        return Text(body.velocity) + "|" + body.drag + "|" + body.angularDrag + "|" +
            body.mass + "|" + body.useGravity + "|" + body.isKinematic + "|" + body.freezeRotation + "|" +
            body.detectCollisions + "|" + body.useConeFriction + "|" + (int)body.interpolation + "|" +
            body.solverIterationCount + "|" + body.sleepVelocity + "|" + body.sleepAngularVelocity + "|" + body.maxAngularVelocity;
    }

    public static void Push(Rigidbody body, int what)
    {
        Vector3 force = V(0, 0, 100);
        Vector3 at = V(1, 0, 0);
        switch (what)
        {
        case 0: Rigidbody.INTERNAL_CALL_AddForce(body, ref force, 0); break;
        case 1: Rigidbody.INTERNAL_CALL_AddRelativeForce(body, ref force, 0); break;
        case 2: Rigidbody.INTERNAL_CALL_AddTorque(body, ref force, 0); break;
        case 3: Rigidbody.INTERNAL_CALL_AddRelativeTorque(body, ref force, 0); break;
        case 4: Rigidbody.INTERNAL_CALL_AddForceAtPosition(body, ref force, ref at, 0); break;
        case 5: Rigidbody.INTERNAL_CALL_AddExplosionForce(body, 500, ref at, 5, 0, 0); break;
        case 6: Rigidbody.INTERNAL_CALL_MovePosition(body, ref at); break;
        case 7: body.position = at; break;
        case 8: Rigidbody.INTERNAL_CALL_WakeUp(body); break;
        case 9: Rigidbody.INTERNAL_CALL_Sleep(body); break;
        }
    }

    public static string PushOutcome(Rigidbody body, int what) { return Outcome(() => Push(body, what)); }

    // One call of each component class on what may be a destroyed component.
    public static string ComponentOutcome(Component component, int what)
    {
        return Outcome(() =>
        {
            switch (what)
            {
            case 0: ((Rigidbody)component).velocity = V(1, 1, 1); break;
            case 1: ((ConstantForce)component).force = V(1, 1, 1); break;
            case 2: ((ConstantForce)component).relativeTorque = V(1, 1, 1); break;
            case 3: ((Joint)component).breakForce = 5; break;
            case 4: ((Joint)component).connectedBody = null; break;
            case 5: ((Collider)component).isTrigger = true; break;
            case 6: ((BoxCollider)component).size = V(2, 2, 2); break;
            case 7: ((Collider)component).material.bouncyness = 1; break;
            }
        });
    }

    public static void SetConstantForce(ConstantForce force, float x, float y, float z)
    {
        force.force = V(x, y, z);
        force.relativeForce = V(y, z, x);
        force.torque = V(z, x, y);
        force.relativeTorque = V(-x, -y, -z);
    }

    public static string ReadConstantForce(ConstantForce force)
    {
        return Text(force.force) + "|" + Text(force.relativeForce) + "|" + Text(force.torque) + "|" + Text(force.relativeTorque);
    }

    // A cast from the origin along the direction: "hit <distance>", "miss" or the exception.
    public static string Raycast(float ox, float oy, float oz, float dx, float dy, float dz, float distance, int mask)
    {
        Vector3 origin = V(ox, oy, oz);
        Vector3 direction = V(dx, dy, dz);
        RaycastHit hit;
        return Physics.INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hit, distance, mask) ? "hit" : "miss";
    }

    public static RaycastHit lastHit;
    public static RaycastHit LastHit() { return lastHit; }

    // Casts into lastHit, which keeps what an earlier cast left there.
    public static bool RaycastInto(float ox, float oy, float oz, float dx, float dy, float dz, float distance)
    {
        Vector3 origin = V(ox, oy, oz);
        Vector3 direction = V(dx, dy, dz);
        return Physics.INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out lastHit, distance, -1);
    }

    public static bool ColliderRaycastInto(Collider collider, float ox, float oy, float oz, float dx, float dy, float dz, float distance)
    {
        Ray ray = new Ray();
        RayFields(ref ray, V(ox, oy, oz), V(dx, dy, dz));
        return Collider.INTERNAL_CALL_Internal_Raycast(collider, ref ray, out lastHit, distance);
    }

    // Ray has no members of its own yet; its two stored vectors are set by name.
    static void RayFields(ref Ray ray, Vector3 origin, Vector3 direction)
    {
        object boxed = ray;
        const System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
        typeof(Ray).GetField("m_Origin", flags).SetValue(boxed, origin);
        typeof(Ray).GetField("m_Direction", flags).SetValue(boxed, direction);
        ray = (Ray)boxed;
    }

    public static bool RaycastTest(float ox, float oy, float oz, float dx, float dy, float dz, float distance)
    {
        Vector3 origin = V(ox, oy, oz);
        Vector3 direction = V(dx, dy, dz);
        return Physics.INTERNAL_CALL_Internal_RaycastTest(ref origin, ref direction, distance, -1);
    }

    public static RaycastHit[] RaycastAll(float ox, float oy, float oz, float dx, float dy, float dz, float distance)
    {
        Vector3 origin = V(ox, oy, oz);
        Vector3 direction = V(dx, dy, dz);
        return Physics.INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, -1);
    }

    public static Collider[] OverlapSphere(float x, float y, float z, float radius, int mask)
    {
        Vector3 centre = V(x, y, z);
        return Physics.INTERNAL_CALL_OverlapSphere(ref centre, radius, mask);
    }

    public static bool CheckSphere(float x, float y, float z, float radius)
    {
        Vector3 centre = V(x, y, z);
        return Physics.INTERNAL_CALL_CheckSphere(ref centre, radius, -1);
    }

    public static bool CheckCapsule(float x, float radius)
    {
        Vector3 start = V(x, -3, 0);
        Vector3 end = V(x, 3, 0);
        return Physics.INTERNAL_CALL_CheckCapsule(ref start, ref end, radius, -1);
    }

    public static string IgnoreOutcome(Collider a, Collider b, bool ignore)
    {
        return Outcome(() => Physics.IgnoreCollision(a, b, ignore));
    }

    public static string Settings()
    {
        Physics.gravity = V(0, -20, 0);
        Physics.bounceThreshold = 3;
        Physics.sleepVelocity = 0.2f;
        Physics.sleepAngularVelocity = 0.3f;
        Physics.maxAngularVelocity = 9;
        Physics.minPenetrationForPenalty = 0.04f;
        Physics.solverIterationCount = 12;
        Physics.penetrationPenaltyForce = 5;
        return Text(Physics.gravity) + "|" + Physics.bounceThreshold + "|" + Physics.sleepVelocity + "|" +
            Physics.sleepAngularVelocity + "|" + Physics.maxAngularVelocity + "|" + Physics.minPenetrationForPenalty + "|" +
            Physics.solverIterationCount + "|" + Physics.penetrationPenaltyForce;
    }

    public static string TexCoord(Collider collider, float u, float v, int face, int channel)
    {
        Vector2 result;
        Vector2 barycentric = new Vector2();
        barycentric.x = u; barycentric.y = v;
        Vector3 point = V(0, 0, 0);
        RaycastHit.INTERNAL_CALL_CalculateRaycastTexCoord(out result, collider, ref barycentric, ref point, face, channel);
        return result.x + "," + result.y;
    }

    // The collider's own material read twice: the same instance, which is now the shared one.
    public static PhysicMaterial MaterialTwice(Collider collider)
    {
        PhysicMaterial first = collider.material;
        PhysicMaterial second = collider.material;
        first.bouncyness = 0.75f;
        return ReferenceEquals(first, second) && ReferenceEquals(collider.sharedMaterial, first) ? first : null;
    }

    public static void SetSharedMaterial(Collider collider, PhysicMaterial material) { collider.sharedMaterial = material; }

    public static PhysicMaterial NewMaterial(string name)
    {
        PhysicMaterial material = new PhysicMaterial();
        PhysicMaterial.INTERNAL_CALL_Internal_CreateDynamicsMaterial(material, name);
        material.dynamicFriction = 0.1f;
        material.staticFriction = 0.2f;
        material.bouncyness = 0.3f;
        material.frictionCombine = 3;
        material.bounceCombine = 2;
        return material;
    }

    public static string ReadMaterial(PhysicMaterial material)
    {
        return material.dynamicFriction + "|" + material.staticFriction + "|" + material.bouncyness + "|" +
            material.frictionCombine + "|" + material.bounceCombine;
    }

    public static void Connect(Joint joint, Rigidbody body) { joint.connectedBody = body; }
    public static Rigidbody Connected(Joint joint) { return joint.connectedBody; }

    public static string Joint(Joint joint)
    {
        joint.breakForce = 40;
        joint.breakTorque = 50;
        joint.anchor = V(0, 1, 0);
        joint.axis = V(0, 0, 1);
        return joint.breakForce + "|" + joint.breakTorque + "|" +
            Text(joint.anchor) + "|" + Text(joint.axis);
    }

    public static string ColliderShapes(BoxCollider box, SphereCollider sphere, CapsuleCollider capsule)
    {
        box.center = V(0, 1, 0);
        box.size = V(2, 3, 4);
        sphere.radius = 0.75f;
        capsule.height = 3;
        capsule.radius = 0.5f;
        capsule.direction = 2;
        return Text(box.center) + "|" + Text(box.size) + "|" + sphere.radius + "|" + capsule.height + "|" + capsule.radius + "|" +
            capsule.direction;
    }
}
