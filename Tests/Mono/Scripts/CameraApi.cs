using System;
using HalvoEngine;

// Scripts driving cameras, the screen and the frustum tests through their internal calls.
public static class CameraApi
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

    // 0 field of view, 1 near, 2 far, 3 orthographic size, 4 orthographic, 5 culling mask,
    // 6 clear flags, 7 background colour.
    public static void Set(Camera camera, int what, float value)
    {
        switch (what)
        {
        case 0: camera.fieldOfView = value; break;
        case 1: camera.nearClipPlane = value; break;
        case 2: camera.farClipPlane = value; break;
        case 3: camera.orthographicSize = value; break;
        case 4: camera.orthographic = value != 0; break;
        case 5: camera.cullingMask = (int)value; break;
        case 6: camera.clearFlags = (int)value; break;
        case 7: Color c = new Color(); c.r = value; c.a = 1; camera.backgroundColor = c; break;
        }
    }

    public static string Read(Camera camera)
    {
        return camera.fieldOfView + "|" + camera.nearClipPlane + "|" + camera.farClipPlane + "|" + camera.orthographicSize + "|" +
            camera.orthographic + "|" + camera.cullingMask + "|" + camera.clearFlags + "|" + camera.backgroundColor.r + "|" +
            camera.depth + "|" + camera.pixelWidth + "|" + camera.pixelHeight;
    }

    public static void SetProjection(Camera camera, float scale)
    {
        Matrix4x4 m = camera.projectionMatrix;
        m.m00 = scale;
        camera.projectionMatrix = m;
    }

    public static void ResetProjection(Camera camera) { Camera.INTERNAL_CALL_ResetProjectionMatrix(camera); }

    public static void SetWorldToCamera(Camera camera, float offset)
    {
        Matrix4x4 m = camera.worldToCameraMatrix;
        m.m03 = offset;
        camera.worldToCameraMatrix = m;
    }

    public static void ResetWorldToCamera(Camera camera) { Camera.INTERNAL_CALL_ResetWorldToCameraMatrix(camera); }

    public static Ray ScreenRay(Camera camera, float x, float y, float z)
    {
        Vector3 p = new Vector3();
        p.x = x; p.y = y; p.z = z;
        return camera.ScreenPointToRay(p);
    }

    public static Vector3 WorldToScreen(Camera camera, float x, float y, float z)
    {
        Vector3 p = new Vector3();
        p.x = x; p.y = y; p.z = z;
        Vector3 screen;
        Camera.INTERNAL_CALL_WorldToScreenPoint(camera, ref p, out screen);
        return screen;
    }

    public static string CullDistancesOutcome(Camera camera, int count)
    {
        return Outcome(() =>
        {
            float[] distances = count < 0 ? null : new float[count];
            for (int i = 0; i < count; ++i)
                distances[i] = i + 1;
            camera.layerCullDistances = distances;
        });
    }

    public static float[] CullDistances(Camera camera) { return camera.layerCullDistances; }

    public static float ScreenWidthOf(Camera camera) { return Camera.INTERNAL_CALL_GetScreenWidth(camera); }
    public static float ScreenHeightOf(Camera camera) { return Camera.INTERNAL_CALL_GetScreenHeight(camera); }

    public static string Screen()
    {
        HalvoEngine.Screen.fullScreen = false;
        return HalvoEngine.Screen.width + "x" + HalvoEngine.Screen.height + "|" + HalvoEngine.Screen.fullScreen + "|" +
            HalvoEngine.Screen.resolutions.Length;
    }

    public static Resolution CurrentResolution() { return HalvoEngine.Screen.currentResolution; }

    public static void SetupCurrent(Camera camera) { Camera.INTERNAL_CALL_SetupCurrent(camera); }
    public static Camera Current() { return Camera.current; }
    public static Camera[] All() { return Camera.allCameras; }

    public static bool RenderToCubemap(Camera camera) { return Camera.INTERNAL_CALL_Internal_RenderToCubemapTexture(camera, null, 63); }

    public static string CopyFromOutcome(Camera camera, Camera other)
    {
        return Outcome(() => Camera.INTERNAL_CALL_CopyFrom(camera, other));
    }

    public static string ExtractPlanesOutcome(Camera camera, int count)
    {
        return Outcome(() =>
        {
            Matrix4x4 m = camera.projectionMatrix;
            GeometryUtility.INTERNAL_CALL_Internal_ExtractPlanes(new Plane[count], ref m);
        });
    }

    // Whether a box of half size 0.5 at the point passes the camera's six planes, or none.
    public static bool InFrustum(Camera camera, float x, float y, float z, int planeCount)
    {
        Matrix4x4 m = camera.projectionMatrix;
        Plane[] planes = new Plane[6];
        GeometryUtility.INTERNAL_CALL_Internal_ExtractPlanes(planes, ref m);
        Plane[] used = new Plane[planeCount];
        Array.Copy(planes, used, planeCount);
        Bounds bounds = new Bounds();
        object boxed = bounds;
        const System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
        Vector3 centre = new Vector3(); centre.x = x; centre.y = y; centre.z = z;
        Vector3 extents = new Vector3(); extents.x = 0.5f; extents.y = 0.5f; extents.z = 0.5f;
        typeof(Bounds).GetField("m_Center", flags).SetValue(boxed, centre);
        typeof(Bounds).GetField("m_Extents", flags).SetValue(boxed, extents);
        bounds = (Bounds)boxed;
        return GeometryUtility.INTERNAL_CALL_TestPlanesAABB(used, ref bounds);
    }

    public static string DestroyedOutcome(Camera camera) { return Outcome(() => camera.fieldOfView = 10); }

    public static Camera Primary() { return Camera.primary; }
    // Using the primary camera without testing it first.
    public static string PrimaryFieldOfViewOutcome() { return Outcome(() => { float unused = Camera.primary.fieldOfView; }); }
}
