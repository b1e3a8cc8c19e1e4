using HalvoEngine;

// Opens the showcase's web data file, which the build puts beside the data folder, as an asset
// bundle, and puts a copy of its main asset beside the crate.
public class BundleLoader : MonoBehaviour
{
    // Where the copy stands.
    public Vector3 position = new Vector3(-1.5f, 0.5f, 6.0f);

    void Start()
    {
        WWW request = new WWW("file://" + Application.dataPath + "/../Web/Showcase.halvoweb");
        // A file is read before the bundle is answered, so the copy is there from the first frame.
        AssetBundle bundle = request.assetBundle;
        if (bundle == null || bundle.mainAsset == null)
        {
            Debug.LogError("BundleLoader: no bundle in " + request.url + ": " + request.error);
            return;
        }
        // The bundle keeps its crate inactive, so that only the copy shows.
        GameObject crate = (GameObject)Instantiate(bundle.mainAsset, position, Quaternion.identity);
        crate.active = true;
        Debug.Log("BundleLoader: loaded " + bundle.mainAsset.name);
    }
}
