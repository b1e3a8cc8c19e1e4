using HalvoEngine;

// The engine's internal calls that take or give value types, called from script code: the runtime
// hands value types to native code as a compiled script call does, which a call made from outside
// the runtime does not reproduce.
public static class BindingCalls
{
    public static Vector3 Position(Transform t) { return t.position; }
    public static void SetPosition(Transform t, Vector3 v) { t.position = v; }
    public static Vector3 LocalPosition(Transform t) { return t.localPosition; }
    public static void SetLocalPosition(Transform t, Vector3 v) { t.localPosition = v; }
    public static Quaternion Rotation(Transform t) { return t.rotation; }
    public static void SetRotation(Transform t, Quaternion q) { t.rotation = q; }
    public static Quaternion LocalRotation(Transform t) { return t.localRotation; }
    public static void SetLocalRotation(Transform t, Quaternion q) { t.localRotation = q; }
    public static Vector3 LocalScale(Transform t) { return t.localScale; }
    public static void SetLocalScale(Transform t, Vector3 v) { t.localScale = v; }
    public static Vector3 LossyScale(Transform t) { return t.lossyScale; }
    public static Matrix4x4 LocalToWorld(Transform t) { return t.localToWorldMatrix; }
    public static Matrix4x4 WorldToLocal(Transform t) { return t.worldToLocalMatrix; }
    public static Vector3 TransformPoint(Transform t, Vector3 v) { Vector3 r; Transform.INTERNAL_CALL_TransformPoint(t, ref v, out r); return r; }
    public static Vector3 InverseTransformPoint(Transform t, Vector3 v) { Vector3 r; Transform.INTERNAL_CALL_InverseTransformPoint(t, ref v, out r); return r; }
    public static Vector3 TransformDirection(Transform t, Vector3 v) { Vector3 r; Transform.INTERNAL_CALL_TransformDirection(t, ref v, out r); return r; }
    public static Vector3 InverseTransformDirection(Transform t, Vector3 v) { Vector3 r; Transform.INTERNAL_CALL_InverseTransformDirection(t, ref v, out r); return r; }
    public static void RotateAround(Transform t, Vector3 axis, float angle) { Transform.INTERNAL_CALL_RotateAround(t, ref axis, angle); }
    public static void RotateAroundLocal(Transform t, Vector3 axis, float angle) { Transform.INTERNAL_CALL_RotateAroundLocal(t, ref axis, angle); }
    public static void LookAt(Transform t, Vector3 target, Vector3 up) { Transform.INTERNAL_CALL_LookAt(t, ref target, ref up); }

    public static Vector3 Vector3Slerp(Vector3 a, Vector3 b, float t) { Vector3 r; Vector3.INTERNAL_CALL_Slerp(ref a, ref b, t, out r); return r; }
    public static Vector3 RotateTowards(Vector3 a, Vector3 b, float radians, float magnitude) { Vector3 r; Vector3.INTERNAL_CALL_RotateTowards(ref a, ref b, radians, magnitude, out r); return r; }
    public static void OrthoNormalize2(ref Vector3 normal, ref Vector3 tangent) { Vector3.INTERNAL_CALL_Internal_OrthoNormalize2(ref normal, ref tangent); }
    public static void OrthoNormalize3(ref Vector3 normal, ref Vector3 tangent, ref Vector3 binormal) { Vector3.INTERNAL_CALL_Internal_OrthoNormalize3(ref normal, ref tangent, ref binormal); }
    public static Quaternion AngleAxis(float angle, Vector3 axis) { Quaternion r; Quaternion.INTERNAL_CALL_AngleAxis(angle, ref axis, out r); return r; }
    public static Quaternion AxisAngle(Vector3 axis, float angle) { Quaternion r; Quaternion.INTERNAL_CALL_AxisAngle(ref axis, angle, out r); return r; }
    public static Quaternion FromToRotation(Vector3 from, Vector3 to) { Quaternion r; Quaternion.INTERNAL_CALL_FromToRotation(ref from, ref to, out r); return r; }
    public static Quaternion LookRotation(Vector3 forward, Vector3 up) { Quaternion r; Quaternion.INTERNAL_CALL_LookRotation(ref forward, ref up, out r); return r; }
    public static Quaternion Slerp(Quaternion a, Quaternion b, float t) { Quaternion r; Quaternion.INTERNAL_CALL_Slerp(ref a, ref b, t, out r); return r; }
    public static Quaternion Lerp(Quaternion a, Quaternion b, float t) { Quaternion r; Quaternion.INTERNAL_CALL_Lerp(ref a, ref b, t, out r); return r; }
    public static Quaternion Inverse(Quaternion q) { Quaternion r; Quaternion.INTERNAL_CALL_Inverse(ref q, out r); return r; }
    public static Vector3 ToEulerRad(Quaternion q) { Vector3 r; Quaternion.INTERNAL_CALL_Internal_ToEulerRad(ref q, out r); return r; }
    public static Quaternion FromEulerRad(Vector3 euler) { Quaternion r; Quaternion.INTERNAL_CALL_Internal_FromEulerRad(ref euler, out r); return r; }
    public static void ToAxisAngleRad(Quaternion q, out Vector3 axis, out float angle) { Quaternion.INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out angle); }
    public static bool Invert(Matrix4x4 m, out Matrix4x4 result) { return Matrix4x4.INTERNAL_CALL_Invert(ref m, out result); }
    public static Matrix4x4 Transpose(Matrix4x4 m) { Matrix4x4 r; Matrix4x4.INTERNAL_CALL_Transpose(ref m, out r); return r; }
    public static bool IsIdentity(Matrix4x4 m) { return m.isIdentity; }
    public static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar) { Matrix4x4 r; Matrix4x4.INTERNAL_CALL_Ortho(left, right, bottom, top, zNear, zFar, out r); return r; }
    public static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar) { Matrix4x4 r; Matrix4x4.INTERNAL_CALL_Perspective(fov, aspect, zNear, zFar, out r); return r; }
    public static bool BoundsContains(Bounds b, Vector3 p) { return Bounds.INTERNAL_CALL_Internal_Contains(ref b, ref p); }
    public static float BoundsSqrDistance(Bounds b, Vector3 p) { return Bounds.INTERNAL_CALL_Internal_SqrDistance(ref b, ref p); }
    public static bool BoundsIntersectRay(Ray r, Bounds b, out float distance) { return Bounds.INTERNAL_CALL_Internal_IntersectRay(ref r, ref b, out distance); }

    public static Vector3 MousePosition() { return Input.mousePosition; }

    public static Quaternion RandomRotation() { return Random.rotation; }
    public static Vector3 OnUnitSphere() { return Random.onUnitSphere; }
    public static Vector3 InsideUnitSphere() { return Random.insideUnitSphere; }
    public static Vector2 InsideUnitCircle()
    {
        Vector2 result;
        Random.INTERNAL_CALL_GetRandomUnitCircle(out result);
        return result;
    }
}
