using System;
using HalvoEngine;

// Scripts driving character controllers and mesh colliders through their internal calls, and
// reading the record a controller's hit hands its scripts. Each returns what it saw as text, or
// the exception a call threw.
public static class ControllerApi
{
    static Vector3 V(float x, float y, float z)
    {
        Vector3 v = new Vector3();
        v.x = x; v.y = y; v.z = z;
        return v;
    }

    static string Text(Vector3 v) { return v.x + "," + v.y + "," + v.z; }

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

    public static void SetController(CharacterController controller)
    {
        controller.radius = 0.4f;
        controller.height = 1.5f;
        controller.center = V(0, 0.25f, 0);
        controller.slopeLimit = 50;
        controller.stepOffset = 0.2f;
        controller.detectCollisions = false;
    }

    public static string ReadController(CharacterController controller)
    {
        return controller.radius + "|" + controller.height + "|" + Text(controller.center) + "|" + controller.slopeLimit + "|" +
            controller.stepOffset + "|" + controller.detectCollisions;
    }

    // The flags a move answered, then what the controller says of it afterwards.
    public static string Move(CharacterController controller, float x, float y, float z)
    {
        Vector3 motion = V(x, y, z);
        CollisionFlags flags = CharacterController.INTERNAL_CALL_Move(controller, ref motion);
        return (int)flags + "|" + controller.isGrounded + "|" + (int)controller.collisionFlags + "|" + Text(controller.velocity);
    }

    public static string SimpleMove(CharacterController controller, float x, float y, float z)
    {
        bool grounded = controller.SimpleMove(V(x, y, z));
        return grounded + "|" + controller.isGrounded;
    }

    public static void SetMeshCollider(MeshCollider collider, Mesh mesh, bool convex, bool smooth)
    {
        collider.sharedMesh = mesh;
        collider.convex = convex;
        collider.smoothSphereCollisions = smooth;
    }

    public static string ReadMeshCollider(MeshCollider collider)
    {
        Mesh mesh = collider.sharedMesh;
        return (mesh == null ? "null" : mesh.name) + "|" + collider.convex + "|" + collider.smoothSphereCollisions;
    }

    // One call of the component's class, picked by number.
    public static string ComponentOutcome(Component component, int what)
    {
        return Outcome(() =>
        {
            CharacterController c = component as CharacterController;
            MeshCollider m = component as MeshCollider;
            switch (what)
            {
            case 0: { Vector3 motion = V(1, 0, 0); CharacterController.INTERNAL_CALL_Move(c, ref motion); } break;
            case 1: c.SimpleMove(V(1, 0, 0)); break;
            case 2: { bool b = c.isGrounded; } break;
            case 3: { Vector3 v = c.velocity; } break;
            case 4: { CollisionFlags f = c.collisionFlags; } break;
            case 5: { float f = c.radius; } break;
            case 6: c.radius = 1; break;
            case 7: { float f = c.height; } break;
            case 8: c.height = 1; break;
            case 9: { Vector3 v = c.center; } break;
            case 10: c.center = V(0, 0, 0); break;
            case 11: { float f = c.slopeLimit; } break;
            case 12: c.slopeLimit = 10; break;
            case 13: { float f = c.stepOffset; } break;
            case 14: c.stepOffset = 0.1f; break;
            case 15: { bool b = c.detectCollisions; } break;
            case 16: c.detectCollisions = true; break;
            case 17: { Mesh mesh = m.sharedMesh; } break;
            case 18: m.sharedMesh = null; break;
            case 19: { bool b = m.convex; } break;
            case 20: m.convex = true; break;
            case 21: { bool b = m.smoothSphereCollisions; } break;
            case 22: m.smoothSphereCollisions = true; break;
            }
        });
    }

    // Everything a hit record holds; the push is set as asked.
    public static string ReadHit(ControllerColliderHit hit, bool push)
    {
        string text = hit.controller.gameObject.name + "|" + hit.collider.gameObject.name + "|" + hit.gameObject.name + "|" +
            hit.transform.name + "|" + Text(hit.point) + "|" + Text(hit.normal) + "|" + Text(hit.moveDirection) + "|" + hit.moveLength + "|" + hit.push;
        hit.push = push;
        return text;
    }

    // The texture coordinate a ray straight down at (x, z) hits.
    public static string TexCoordBelow(float x, float z)
    {
        RaycastHit hit;
        if (!Physics.Raycast(V(x, 10, z), V(0, -1, 0), out hit, 20, -1))
            return "miss";
        Vector2 uv = hit.textureCoord;
        return uv.x + "," + uv.y;
    }
}
