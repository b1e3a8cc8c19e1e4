using System.Collections;
using HalvoEngine;

// Fetches a web data file over http from the address the test names in HALVO_TEST_WEB_URL,
// waits for it and says the name of its bundle's main asset and the request's progress.
public class WebBundleProbe : MonoBehaviour
{
    IEnumerator Start()
    {
        WWW request = new WWW(System.Environment.GetEnvironmentVariable("HALVO_TEST_WEB_URL"));
        yield return request;
        AssetBundle bundle = request.assetBundle;
        string found = bundle != null && bundle.mainAsset != null ? bundle.mainAsset.name : "no bundle (" + request.error + ")";
        Debug.Log("WebBundleProbe: " + found + ", progress " + request.progress);
    }
}
