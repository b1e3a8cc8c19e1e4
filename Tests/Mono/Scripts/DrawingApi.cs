using System;
using HalvoEngine;

// Scripts calling the GL and Graphics classes' internal calls as a game would.
public static class DrawingApi
{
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

    public static string Begin(int mode)
    {
        return Outcome(() => { GL.INTERNAL_CALL_Begin(mode); GL.INTERNAL_CALL_TexCoord2(0.5f, 0.25f); GL.INTERNAL_CALL_Vertex3(0, 0, 0); GL.INTERNAL_CALL_End(); });
    }

    public static void Clear(bool depth, bool color, float red)
    {
        Color c = new Color();
        c.r = red;
        c.a = 1;
        GL.INTERNAL_CALL_Clear(depth, color, ref c);
    }

    public static void LoadPixelMatrix()
    {
        GL.INTERNAL_CALL_LoadPixelMatrix();
    }

    public static void LoadPixelMatrixArgs(float left, float right, float bottom, float top)
    {
        GL.INTERNAL_CALL_LoadPixelMatrixArgs(left, right, bottom, top);
    }

    // The modelview after pushing, loading the identity and multiplying by a scale, and after popping.
    public static Matrix4x4 ScaledModelview(float scale)
    {
        Matrix4x4 m = Matrix4x4.identity;
        m.m00 = scale;
        GL.INTERNAL_CALL_PushMatrix();
        GL.INTERNAL_CALL_LoadIdentity();
        GL.INTERNAL_CALL_MultMatrix(ref m);
        return GL.modelview;
    }

    public static void PopMatrix()
    {
        GL.INTERNAL_CALL_PopMatrix();
    }

    public static string DrawMeshNow(Mesh mesh, bool withMatrix)
    {
        Matrix4x4 m = Matrix4x4.identity;
        Vector3 p = Vector3.zero;
        Quaternion q = Quaternion.identity;
        if (withMatrix)
            return Outcome(() => Graphics.INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref m, 0));
        return Outcome(() => Graphics.INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref p, ref q, 0));
    }

    public static string QueueMesh(Mesh mesh, Material material, Camera camera, float x, int layer)
    {
        Vector3 position = new Vector3(x, 0, 0);
        Quaternion rotation = Quaternion.identity;
        return Outcome(() => Graphics.INTERNAL_CALL_Internal_DrawMeshTR(mesh, ref position, ref rotation, material, layer, camera, 0, null, false, true));
    }

    public static string QueueMeshMatrix(Mesh mesh, Material material, Camera camera, Matrix4x4 matrix)
    {
        return Outcome(() => Graphics.INTERNAL_CALL_Internal_DrawMeshMatrix(mesh, ref matrix, material, 3, camera, 0, null, true, false));
    }

    public static string QueueMeshWithBlock(MaterialPropertyBlock block)
    {
        Matrix4x4 matrix = Matrix4x4.identity;
        return Outcome(() => Graphics.INTERNAL_CALL_Internal_DrawMeshMatrix(null, ref matrix, null, 0, null, 0, block, true, true));
    }

    public static int SetupVertexLights(Light[] lights)
    {
        Graphics.INTERNAL_CALL_SetupVertexLights(lights);
        return lights == null ? -1 : lights.Length;
    }

    public static void DrawTexture(Rect screen, Texture texture, Rect source, Color color, Material material)
    {
        Graphics.DrawTexture(screen, texture, source, 0, 0, 0, 0, color, material);
    }
}
