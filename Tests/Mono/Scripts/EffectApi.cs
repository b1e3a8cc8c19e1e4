using System;
using HalvoEngine;

// Scripts reaching GUI texts, GUI textures, GUI elements and layers, fonts, text meshes, lens
// flares, projectors and skyboxes through their calls. Each returns what it saw as text.
public static class EffectApi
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
            return e.GetType().FullName;
        }
    }

    static string Name(HalvoEngine.Object o)
    {
        return o == null ? "null" : o.name;
    }

    public static string GUITextFields(GUIText text, Font font)
    {
        text.text = "Score";
        text.font = font;
        text.alignment = 70000;
        text.anchor = 4;
        text.lineSpacing = 1.5f;
        text.tabSize = 6f;
        Vector2 offset = new Vector2(3f, -4f);
        GUIText.INTERNAL_CALL_Internal_SetPixelOffset(text, ref offset);
        Vector2 read;
        GUIText.INTERNAL_CALL_Internal_GetPixelOffset(text, out read);
        return text.text + "|" + Name(text.font) + "|" + text.alignment + "|" + text.anchor + "|" + text.lineSpacing + "|" + text.tabSize +
            "|" + read;
    }

    public static Material GUITextMaterial(GUIText text)
    {
        return text.material;
    }

    public static void SetGUITextMaterial(GUIText text, Material material)
    {
        text.material = material;
    }

    public static string GUITextureFields(GUITexture picture, Texture texture)
    {
        picture.color = new Color(0.25f, 0.5f, 0.75f, 1f);
        picture.texture = texture;
        string first = picture.color + "|" + Name(picture.texture);
        picture.texture = null;
        return first + "|" + Name(picture.texture);
    }

    public static void SetPixelInset(GUITexture picture, float x, float y, float width, float height)
    {
        picture.pixelInset = new Rect(x, y, width, height);
    }

    public static string PixelInset(GUITexture picture)
    {
        return picture.pixelInset.ToString();
    }

    public static string ElementRect(GUIElement element, Camera camera)
    {
        Rect rect;
        GUIElement.INTERNAL_CALL_GetScreenRect(element, camera, out rect);
        return rect.ToString();
    }

    public static bool ElementHit(GUIElement element, float x, float y, Camera camera)
    {
        Vector3 position = new Vector3(x, y, 0f);
        return GUIElement.INTERNAL_CALL_HitTest(element, ref position, camera);
    }

    public static string LayerHit(GUILayer layer, float x, float y)
    {
        Vector3 position = new Vector3(x, y, 0f);
        return Name(GUILayer.INTERNAL_CALL_HitTest(layer, ref position));
    }

    public static string FontFields(Font font, Material material)
    {
        font.material = material;
        font.hackedOffset = new Vector2(1.5f, -2f);
        return Name(font.material) + "|" + font.hackedOffset;
    }

    public static string TextMeshFields(TextMesh mesh, Font font)
    {
        mesh.font = font;
        mesh.text = "Hi";
        return mesh.text + "|" + Name(mesh.font);
    }

    public static string LensFlareFields(LensFlare lensFlare, Flare flare)
    {
        lensFlare.flare = flare;
        lensFlare.brightness = 2.5f;
        lensFlare.color = new Color(1f, 0.5f, 0f, 1f);
        string first = Name(lensFlare.flare) + "|" + lensFlare.brightness + "|" + lensFlare.color;
        lensFlare.flare = null;
        return first + "|" + Name(lensFlare.flare);
    }

    public static string ProjectorFields(Projector projector, Material material)
    {
        projector.nearClipPlane = 0.5f;
        projector.farClipPlane = 40f;
        projector.fieldOfView = 30f;
        projector.aspectRatio = 2f;
        projector.orthographic = true;
        projector.orthographicSize = 3f;
        projector.ignoreLayers = 0x30;
        projector.material = material;
        string first = projector.nearClipPlane + "|" + projector.farClipPlane + "|" + projector.fieldOfView + "|" + projector.aspectRatio +
            "|" + projector.orthographic + "|" + projector.orthographicSize + "|" + projector.ignoreLayers + "|" + Name(projector.material);
        projector.material = null;
        return first + "|" + Name(projector.material);
    }

    public static string SkyboxFields(Skybox skybox, Material material)
    {
        skybox.material = material;
        string first = Name(skybox.material);
        skybox.material = null;
        return first + "|" + Name(skybox.material);
    }

    // The calls of each class on a component that is gone.
    public static string OnGone(GUIText text, GUITexture picture, TextMesh mesh, LensFlare flare, Projector projector, Skybox skybox)
    {
        return Outcome(() => { string t = text.text; }) + "|" + Outcome(() => { Material m = text.material; }) + "|" +
            Outcome(() => { picture.pixelInset = new Rect(0, 0, 1, 1); }) + "|" + Outcome(() => { mesh.text = "x"; }) + "|" +
            Outcome(() => { flare.brightness = 1f; }) + "|" + Outcome(() => { float f = projector.farClipPlane; }) + "|" +
            Outcome(() => { skybox.material = null; });
    }
}
