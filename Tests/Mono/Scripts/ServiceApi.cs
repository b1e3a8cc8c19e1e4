using System;
using HalvoEngine;

// Scripts using the members of the scripting interface that have bodies of their own.
public static class ServiceApi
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

    public static string TextureSize(Texture texture)
    {
        return texture.width + "x" + texture.height;
    }

    public static string SetTextureWidthOutcome(Texture texture) { return Outcome(() => texture.width = 8); }
    public static string SetTextureHeightOutcome(Texture texture) { return Outcome(() => texture.height = 8); }
    public static string TextureWidthOutcome(Texture texture) { return Outcome(() => { int unused = texture.width; }); }

    // The network view identifier's name, which is built without a network layer.
    public static string NetworkViewIdOutcome()
    {
        return Outcome(() => new NetworkViewID().ToString());
    }

    // Whether the font has each of the characters, as "TF..."; a null font's outcome otherwise.
    public static string HasCharacters(Font font, string characters)
    {
        if (font == null)
            return Outcome(() => Font.INTERNAL_CALL_HasCharacter(null, 'a'));
        string answer = "";
        foreach (char c in characters)
            answer += font.HasCharacter(c) ? "T" : "F";
        return answer;
    }

    // Both ray casts of the game: along x from the origin, and against one collider.
    public static string Raycasts(Collider collider, float ox, float oy, float oz)
    {
        Vector3 origin = new Vector3(); origin.x = ox; origin.y = oy; origin.z = oz;
        Vector3 direction = new Vector3(); direction.x = 1;
        RaycastHit worldHit;
        bool world = Physics.Raycast(origin, direction, out worldHit, float.PositiveInfinity, -1);
        Ray ray = new Ray();
        object boxed = ray;
        const System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
        typeof(Ray).GetField("m_Origin", flags).SetValue(boxed, origin);
        typeof(Ray).GetField("m_Direction", flags).SetValue(boxed, direction);
        ray = (Ray)boxed;
        RaycastHit ownHit;
        bool own = collider.Raycast(ray, out ownHit, float.PositiveInfinity);
        RaycastHit rayHit;
        bool byRay = Physics.Raycast(ray, out rayHit, float.PositiveInfinity, -1);
        return world + "|" + own + "|" + byRay;
    }
}
