using System;
using System.Collections;
using HalvoEngine;

// The showcase's pixel painter in the lower-left corner: it paints a 64 x 64 texture pixel by
// pixel, encodes it as PNG, loads those bytes into a second texture, packs both with a picture of
// the built-in skin into an atlas, and at frame 30 reads the middle of the screen back into a
// thumbnail. Atlas and thumbnail are drawn side by side; it logs the PNG's size and the atlas's.
public class PixelPainter : MonoBehaviour
{
    const int kSize = 64;
    const int kThumbnailFrame = 30;
    const int kThumbnailSize = 128;

    Texture2D atlas;
    Texture2D thumbnail;
    int frames;

    void Start()
    {
        Texture2D painted = new Texture2D(kSize, kSize, 5, false);
        Color[] colors = new Color[kSize * kSize];
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                // Rings of red and yellow about the centre, on a blue ground that fades upward.
                float dx = x - kSize / 2 + 0.5f, dy = y - kSize / 2 + 0.5f;
                int ring = (int)(Mathf.Sqrt(dx * dx + dy * dy) / 6f);
                colors[y * kSize + x] = ring < 5 ? (ring % 2 == 0 ? new Color(0.9f, 0.2f, 0.1f) : new Color(1f, 0.85f, 0.2f))
                                                 : new Color(0.1f, 0.2f, 0.3f + 0.6f * y / kSize);
            }
        }
        painted.SetPixels(colors);
        painted.Apply();

        byte[] png = painted.EncodeToPNG();
        Debug.Log("PixelPainter: PNG of " + png.Length + " bytes");
        Texture2D loaded = new Texture2D(2, 2);
        if (!loaded.LoadImage(png))
            Debug.Log("PixelPainter: the PNG did not load");

        Texture2D builtin = (Texture2D)Resources.GetBuiltinResource(typeof(Texture2D), "GameSkin/button.png", (HideFlags)0);
        atlas = new Texture2D(2, 2);
        Rect[] places = atlas.PackTextures(new Texture2D[] {painted, loaded, builtin}, 2, 256);
        Debug.Log("PixelPainter: atlas " + atlas.width + "x" + atlas.height + " holding " + places.Length + " pictures");

        thumbnail = new Texture2D(kThumbnailSize, kThumbnailSize, 3, false);
    }

    void Update()
    {
        if (++frames == kThumbnailFrame)
            StartCoroutine_Auto(ReadBack());
    }

    // The frame is complete at its end: what it drew is read back before the next one starts.
    IEnumerator ReadBack()
    {
        yield return new WaitForEndOfFrame();
        Rect middle = new Rect((Screen.width - kThumbnailSize) / 2, (Screen.height - kThumbnailSize) / 2, kThumbnailSize, kThumbnailSize);
        thumbnail.ReadPixels(middle, 0, 0);
        thumbnail.Apply(false);
        Debug.Log("PixelPainter: thumbnail of frame " + frames);
    }

    void OnGUI()
    {
        if (atlas == null)
            return;
        float bottom = Screen.height - 4;
        GUI.DrawTexture(new Rect(4, bottom - 128, 64, 128), atlas);
        GUI.DrawTexture(new Rect(72, bottom - 64, 64, 64), thumbnail);
    }
}
