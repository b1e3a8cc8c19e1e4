using System;
using HalvoEngine;

// Scripts reading and changing lights, the scene's render settings, the quality settings and the
// scene's lightmaps through their internal calls.
public static class LightApi
{
    // 0 type, 1 intensity, 2 range, 3 spot angle, 4 shadows, 5 shadow strength, 6 constant bias,
    // 7 object-size bias, 8 render mode, 9 culling mask, 10 attenuate, 11 colour (its red).
    public static void Set(Light light, int what, float value)
    {
        switch (what)
        {
        case 0: light.type = (int)value; break;
        case 1: light.intensity = value; break;
        case 2: light.range = value; break;
        case 3: light.spotAngle = value; break;
        case 4: light.shadows = (int)value; break;
        case 5: light.shadowStrength = value; break;
        case 6: light.shadowConstantBias = value; break;
        case 7: light.shadowObjectSizeBias = value; break;
        case 8: light.renderMode = (int)value; break;
        case 9: light.cullingMask = (int)value; break;
        case 10: light.attenuate = value != 0; break;
        case 11: Color c = light.color; c.r = value; light.color = c; break;
        }
    }

    public static float Get(Light light, int what)
    {
        switch (what)
        {
        case 0: return light.type;
        case 1: return light.intensity;
        case 2: return light.range;
        case 3: return light.spotAngle;
        case 4: return light.shadows;
        case 5: return light.shadowStrength;
        case 6: return light.shadowConstantBias;
        case 7: return light.shadowObjectSizeBias;
        case 8: return light.renderMode;
        case 9: return light.cullingMask;
        case 10: return light.attenuate ? 1 : 0;
        default: return light.color.r;
        }
    }

    public static string SetOutcome(Light light, int what, float value)
    {
        return CallOutcome.Of(() => Set(light, what, value));
    }

    public static string GetOutcome(Light light, int what)
    {
        return CallOutcome.Of(() => Get(light, what));
    }

    public static void SetCookie(Light light, Texture cookie) { light.cookie = cookie; }
    public static Texture Cookie(Light light) { return light.cookie; }
    public static void SetFlare(Light light, Flare flare) { light.flare = flare; }
    public static Flare LightFlare(Light light) { return light.flare; }

    public static Light[] Lights(int type, int layer) { return Light.INTERNAL_CALL_GetLights(type, layer); }

    // Through the light's property, read back through the quality settings', and the other way.
    public static string PixelLights(int throughLight, int throughQuality)
    {
        Light.pixelLightCount = throughLight;
        string first = QualitySettings.pixelLightCount.ToString();
        QualitySettings.pixelLightCount = throughQuality;
        return first + "|" + Light.pixelLightCount;
    }

    public static int SetLevel(int level)
    {
        QualitySettings.currentLevel = level;
        return QualitySettings.currentLevel;
    }

    public static int StepLevel(bool up)
    {
        if (up)
            QualitySettings.INTERNAL_CALL_IncreaseLevel();
        else
            QualitySettings.INTERNAL_CALL_DecreaseLevel();
        return QualitySettings.currentLevel;
    }

    public static string SetQuality(int cascades, float distance, bool soft)
    {
        QualitySettings.shadowCascades = cascades;
        QualitySettings.shadowDistance = distance;
        QualitySettings.softVegetation = soft;
        return QualitySettings.shadowCascades + "|" + QualitySettings.shadowDistance + "|" + QualitySettings.softVegetation;
    }

    public static string Scene()
    {
        return RenderSettings.fog + "|" + RenderSettings.fogColor.g + "|" + RenderSettings.fogDensity + "|" +
            RenderSettings.ambientLight.b + "|" + RenderSettings.haloStrength + "|" + RenderSettings.flareStrength + "|" +
            (RenderSettings.skybox == null ? "no skybox" : RenderSettings.skybox.name);
    }

    public static void SetScene(bool fog, float fogGreen, float density, float ambientBlue, float halo, float flare, Material skybox)
    {
        RenderSettings.fog = fog;
        Color f = RenderSettings.fogColor;
        f.g = fogGreen;
        RenderSettings.fogColor = f;
        RenderSettings.fogDensity = density;
        Color a = RenderSettings.ambientLight;
        a.b = ambientBlue;
        RenderSettings.ambientLight = a;
        RenderSettings.haloStrength = halo;
        RenderSettings.flareStrength = flare;
        RenderSettings.skybox = skybox;
    }

    public static LightmapPack[] Lightmaps() { return LightmapSettings.lightmaps; }

    // The textures as records; a null texture makes a record without one, and nullRecord puts a
    // null in the array's place after them.
    public static string SetLightmaps(Texture2D[] textures, bool nullRecord)
    {
        LightmapPack[] packs = new LightmapPack[textures.Length + (nullRecord ? 1 : 0)];
        for (int i = 0; i < textures.Length; ++i)
        {
            packs[i] = new LightmapPack();
            packs[i].lightmap = textures[i];
        }
        return CallOutcome.Of(() => LightmapSettings.lightmaps = packs);
    }

    public static string SetNoLightmaps()
    {
        return CallOutcome.Of(() => LightmapSettings.lightmaps = null);
    }

    // Two reads give records of their own; changing one changes neither the other nor the scene.
    public static string ReadsAreCopies()
    {
        LightmapPack[] first = LightmapSettings.lightmaps;
        LightmapPack[] second = LightmapSettings.lightmaps;
        bool same = object.ReferenceEquals(first[0], second[0]);
        first[0].lightmap = null;
        return same + "|" + (second[0].lightmap != null) + "|" + (LightmapSettings.lightmaps[0].lightmap != null);
    }
}
