using System.Collections;
using System.Threading;
using HalvoEngine;

// Fetches a web data file over http from the address the test names in HALVO_TEST_WEB_URL,
// waits for it and says the name of its bundle's main asset and the request's progress. On the
// fixed clock the player's frames run as fast as they can, so the first frame is held until the
// server has answered: however busy the machine, the run's frames cannot run out first.
public class WebBundleProbe : MonoBehaviour
{
    IEnumerator Start()
    {
        WWW request = new WWW(System.Environment.GetEnvironmentVariable("HALVO_TEST_WEB_URL"));
        while (!request.isDone)
            Thread.Sleep(1);
        yield return request;
        AssetBundle bundle = request.assetBundle;
        string found = bundle != null && bundle.mainAsset != null ? bundle.mainAsset.name : "no bundle (" + request.error + ")";
        Debug.Log("WebBundleProbe: " + found + ", progress " + request.progress);
    }
}
