using HalvoEngine;

// The GUI and gizmo internal calls as scripts reach them, value types passed from script code.
public static class GUIBindingCalls
{
    public static void UpdateColors(Color color, Color backgroundColor, Color contentColor)
    {
        GUI.INTERNAL_CALL_Internal_UpdateColors(ref color, ref backgroundColor, ref contentColor);
    }

    // Sets a colour and a matrix and calls every drawing member; the gizmos then report what they
    // report in a player whatever was set.
    public static Color GizmoColourAfterEveryCall(Texture texture, Material material)
    {
        Vector3 a = new Vector3(1f, 2f, 3f);
        Vector3 b = new Vector3(-4f, 5f, 0.5f);
        Rect screen = new Rect(10f, 20f, 30f, 40f);
        Gizmos.INTERNAL_CALL_DrawLine(ref a, ref b);
        Gizmos.INTERNAL_CALL_DrawWireSphere(ref a, 2f);
        Gizmos.INTERNAL_CALL_DrawSphere(ref a, -1f);
        Gizmos.INTERNAL_CALL_DrawWireCube(ref a, ref b);
        Gizmos.INTERNAL_CALL_DrawCube(ref b, ref a);
        Gizmos.INTERNAL_CALL_DrawIcon(ref a, "Light Gizmo.tiff");
        Gizmos.INTERNAL_CALL_DrawIcon(ref a, null);
        Gizmos.INTERNAL_CALL_DrawGUITexture(ref screen, texture, 1, 2, 3, 4, material);
        Gizmos.INTERNAL_CALL_DrawFrustum(ref b, 60f, 100f, 0.3f, 1.5f);
        Gizmos.color = new Color(0.25f, 0.5f, 0.75f, 0f);
        Matrix4x4 scaled = Matrix4x4.identity;
        scaled.m00 = 3f;
        scaled.m23 = -7f;
        Gizmos.matrix = scaled;
        return Gizmos.color;
    }

    public static Matrix4x4 GizmoMatrix()
    {
        return Gizmos.matrix;
    }

    public static Vector2 Clip(Vector2 p) { Vector2 r; GUIClip.INTERNAL_CALL_Clip(ref p, out r); return r; }
    public static Vector2 Unclip(Vector2 p) { Vector2 r; GUIClip.INTERNAL_CALL_Unclip(ref p, out r); return r; }
    public static Rect ClipRect(Rect r) { Rect clipped; GUIClip.INTERNAL_CALL_ClipRect(ref r, out clipped); return clipped; }
    public static Rect UnclipRect(Rect r) { Rect unclipped; GUIClip.INTERNAL_CALL_UnclipRect(ref r, out unclipped); return unclipped; }
    public static Matrix4x4 ClipMatrix() { Matrix4x4 r; GUIClip.INTERNAL_CALL_GetMatrix(out r); return r; }
    public static Rect VisibleRect() { return GUIClip.visibleRect; }
    public static void SetGUIClipRect(Rect r) { GUIClip.INTERNAL_CALL_SetGUIClipRect(ref r); }
    public static void SetAbsoluteGUIScroll(Vector2 p) { GUIClip.INTERNAL_CALL_SetAbsoluteGUIScroll(ref p); }
    public static void SetAbsoluteMousePosition(Vector2 p) { GUIClip.INTERNAL_CALL_SetAbsoluteMousePosition(ref p); }
    public static Vector2 AbsoluteMousePosition() { Vector2 r; GUIClip.INTERNAL_CALL_GetAbsoluteMousePosition(out r); return r; }
}
