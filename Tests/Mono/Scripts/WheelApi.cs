using System;
using System.Reflection;
using HalvoEngine;

// Scripts driving raycast and wheel colliders through their internal calls, reading a wheel's
// ground, and calling any collider call on a collider that is gone. Each returns what it saw as
// text, or the exception a call threw.
public static class WheelApi
{
    static Vector3 V(float x, float y, float z)
    {
        Vector3 v = new Vector3();
        v.x = x; v.y = y; v.z = z;
        return v;
    }

    static string Text(Vector3 v) { return v.x + "," + v.y + "," + v.z; }

    static string Text(WheelFrictionCurve c)
    {
        return c.extremumSlip + "," + c.extremumValue + "," + c.asymptoteSlip + "," + c.asymptoteValue + "," + c.stiffnessFactor;
    }

    static WheelFrictionCurve Curve(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue, float stiffness)
    {
        WheelFrictionCurve curve = new WheelFrictionCurve();
        curve.extremumSlip = extremumSlip;
        curve.extremumValue = extremumValue;
        curve.asymptoteSlip = asymptoteSlip;
        curve.asymptoteValue = asymptoteValue;
        curve.stiffnessFactor = stiffness;
        return curve;
    }

    public static void SetRay(RaycastCollider ray)
    {
        ray.center = V(0, 0.5f, 0);
        ray.length = 1.5f;
    }

    public static string ReadRay(RaycastCollider ray) { return Text(ray.center) + "|" + ray.length; }

    public static void SetWheel(WheelCollider wheel)
    {
        wheel.center = V(0, -0.25f, 0.5f);
        wheel.radius = 0.35f;
        wheel.suspensionDistance = 0.2f;
        JointSpring spring = new JointSpring();
        spring.spring = 300;
        spring.damper = 30;
        spring.targetPosition = 0.5f;
        wheel.suspensionSpring = spring;
        wheel.mass = 2;
        wheel.forwardFriction = Curve(0.5f, 40, 1.5f, 20, 1);
        wheel.sidewaysFriction = Curve(0.25f, 60, 0.75f, 30, 2);
        wheel.motorTorque = 10;
        wheel.brakeTorque = 2.5f;
        wheel.steerAngle = 30;
    }

    public static string ReadWheel(WheelCollider wheel)
    {
        JointSpring spring = wheel.suspensionSpring;
        return Text(wheel.center) + "|" + wheel.radius + "|" + wheel.suspensionDistance + "|" + spring.spring + "," + spring.damper + "," +
            spring.targetPosition + "|" + wheel.mass + "|" + Text(wheel.forwardFriction) + "|" + Text(wheel.sidewaysFriction) + "|" +
            wheel.motorTorque + "|" + wheel.brakeTorque + "|" + wheel.steerAngle + "|" + wheel.isGrounded + "|" + wheel.rpm;
    }

    static WheelHit lastHit;

    public static WheelHit LastHit() { return lastHit; }

    // Reads the ground into lastHit, which keeps what an earlier read left there.
    public static bool GroundHitInto(WheelCollider wheel) { return WheelCollider.INTERNAL_CALL_GetGroundHit(wheel, out lastHit); }

    public static string ReadLastHit()
    {
        return Text(lastHit.point) + "|" + Text(lastHit.normal) + "|" + Text(lastHit.forwardDir) + "|" + Text(lastHit.sidewaysDir) + "|" +
            lastHit.force + "|" + lastHit.forwardSlip + "|" + lastHit.sidewaysSlip + "|" + (lastHit.collider == null ? "null" : lastHit.collider.name);
    }

    // A record inside an object the collector has had time to move to its old generation.
    public class HitHolder
    {
        public WheelHit hit;
    }

    static HitHolder holder;

    public static void MakeHolder() { holder = new HitHolder(); }

    public static bool GroundHitIntoHolder(WheelCollider wheel) { return WheelCollider.INTERNAL_CALL_GetGroundHit(wheel, out holder.hit); }

    public static Collider HolderCollider() { return holder.hit.collider; }

    static object DefaultOf(Type type)
    {
        if (type.IsByRef)
            type = type.GetElementType();
        return type.IsValueType ? Activator.CreateInstance(type) : null;
    }

    // The catalogue's call of the class by its member name, on a target that is gone: its first
    // argument for a static call, the instance for a property. The exception's class, or "".
    public static string CallOnGone(HalvoEngine.Object gone, string className, string member)
    {
        Type type = typeof(HalvoEngine.Object).Assembly.GetType("HalvoEngine." + className);
        BindingFlags declared = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly;
        try
        {
            if (member.StartsWith("get_") || member.StartsWith("set_"))
            {
                PropertyInfo property = type.GetProperty(member.Substring(4), declared | BindingFlags.Instance);
                if (member.StartsWith("get_"))
                    property.GetValue(gone, null);
                else
                    property.SetValue(gone, DefaultOf(property.PropertyType), null);
            }
            else
            {
                MethodInfo method = type.GetMethod(member, declared | BindingFlags.Static);
                ParameterInfo[] parameters = method.GetParameters();
                object[] arguments = new object[parameters.Length];
                arguments[0] = gone;
                for (int i = 1; i < parameters.Length; ++i)
                    arguments[i] = DefaultOf(parameters[i].ParameterType);
                method.Invoke(null, arguments);
            }
            return "";
        }
        catch (TargetInvocationException e)
        {
            return e.InnerException.GetType().FullName;
        }
        catch (Exception e)
        {
            return "not called: " + e.GetType().FullName;
        }
    }
}
