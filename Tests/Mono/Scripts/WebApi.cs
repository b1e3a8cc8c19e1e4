using System;
using Object = HalvoEngine.Object;
using System.Collections;
using HalvoEngine;

// Scripts driving web requests, bundles, resources, text assets and the networking classes
// through their internal calls.
public static class WebApi
{
    public static WWW Get(string url) { return new WWW(url); }

    // The headers as scripts pass them to the engine: name, value, ... (an odd last text too).
    public static WWW Post(string url, byte[] body, string[] headers)
    {
        WWW raw = (WWW)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(WWW));
        WWW.INTERNAL_CALL_InitWWW(raw, url, body, headers);
        return raw;
    }

    public static WWW PostWithTable(string url, byte[] body, string name, string value)
    {
        Hashtable headers = new Hashtable();
        headers[name] = value;
        return new WWW(url, body, headers);
    }

    public static bool IsDone(WWW request) { return request.isDone; }
    public static string Data(WWW request) { return request.data; }
    public static int ByteCount(WWW request) { return request.bytes.Length; }
    public static int Size(WWW request) { return request.size; }
    public static string Error(WWW request) { return request.error; }
    public static string Facts(WWW request) { return request.url + "|" + request.progress + "|" + request.uploadProgress; }
    public static void Release(WWW request) { request.Dispose(); }
    public static AssetBundle Bundle(WWW request) { return request.assetBundle; }
    public static AudioClip Clip(WWW request) { return request.audioClip; }
    public static AudioClip Ogg(WWW request) { return request.oggVorbis; }
    public static Texture2D Texture(WWW request) { return request.texture; }
    public static void LoadHalvoWeb(WWW request) { request.LoadHalvoWeb(); }
    public static string Fetch(string url) { return WWW.GetURL(url); }

    // Every call of a disposed request, by number: what it raised.
    public static string OutcomeWhenReleased(WWW request, int call)
    {
        return CallOutcome.Of(() =>
        {
            switch (call)
            {
            case 0: { string s = request.data; break; }
            case 1: { byte[] b = request.bytes; break; }
            case 2: { int n = request.size; break; }
            case 3: { Texture2D t = request.texture; break; }
            case 4: { AudioClip c = request.audioClip; break; }
            case 5: { Object m = request.movie; break; }
            case 6: request.LoadImageIntoTexture(null); break;
            case 7: { bool d = request.isDone; break; }
            case 8: { float p = request.progress; break; }
            case 9: { float p = request.uploadProgress; break; }
            case 10: request.LoadHalvoWeb(); break;
            case 11: { AudioClip c = request.oggVorbis; break; }
            case 12: { string u = request.url; break; }
            case 13: { AssetBundle a = request.assetBundle; break; }
            }
        });
    }

    public static Object MainAsset(AssetBundle bundle) { return bundle.mainAsset; }
    public static Object BundleLoad(AssetBundle bundle, string name, Type type) { return bundle.Load(name, type); }
    public static Object[] BundleLoadAll(AssetBundle bundle, Type type) { return bundle.LoadAll(type); }
    public static void Unload(AssetBundle bundle, bool all) { bundle.Unload(all); }

    public static Object Load(string path, Type type) { return Resources.Load(path, type); }
    public static Object[] LoadAll(string path, Type type) { return Resources.LoadAll(path, type); }
    public static string LoadOutcome(int which)
    {
        return CallOutcome.Of(() =>
        {
            if (which == 0)
                Resources.Load("x", null);
            else
                Resources.LoadAll("x", null);
        });
    }
    public static string EditorOnly(Object value)
    {
        AssetUtility.INTERNAL_CALL_CreateAsset(value, "Assets/x.asset");
        AssetUtility.INTERNAL_CALL_AddAssetToSameFile(value, value);
        AssetUtility.INTERNAL_CALL_SaveAsset(value);
        return (Resources.INTERNAL_CALL_LoadAssetAtPath("Assets/x.asset", typeof(Object)) == null) + "";
    }

    public static string Text(TextAsset asset) { return asset.text; }
    public static byte[] Bytes(TextAsset asset) { return asset.bytes; }
    public static string TextOutcome(TextAsset asset) { return CallOutcome.Of(() => { string t = asset.text; }); }

    public static string NetworkAnswers()
    {
        NetworkPlayer player = new NetworkPlayer();
        return Network.proxyIP + "|" + MasterServer.ipAddress + "|" + Network.natFacilitatorIP + "|" +
            Network.connectionTesterIP + "|" + Network.isServer + "|" + Network.peerType + "|" +
            Network.connections.Length + "|" + MasterServer.INTERNAL_CALL_PollHostList().Length + "|" +
            Network.INTERNAL_CALL_GetLastPing(ref player) + "|" + NetworkPlayer.INTERNAL_CALL_Internal_GetLocalIP() + "|" +
            "[" + Network.incomingPassword + "]";
    }

    public static bool FreshHostLists()
    {
        MasterServer.INTERNAL_CALL_RequestHostList("game");
        HostData[] first = MasterServer.INTERNAL_CALL_PollHostList();
        HostData[] second = MasterServer.INTERNAL_CALL_PollHostList();
        return first != null && second != null && !object.ReferenceEquals(first, second);
    }

    public static string InstantiateOutcome(Object prefab)
    {
        object result = "unset";
        string outcome = CallOutcome.Of(() =>
        {
            Vector3 position = new Vector3();
            Quaternion rotation = new Quaternion();
            result = Network.INTERNAL_CALL_Instantiate(prefab, ref position, ref rotation, 0);
        });
        return outcome + "|" + (result == null ? "null" : result.ToString());
    }

    public static string BitStreamOutcome()
    {
        BitStream stream = (BitStream)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(BitStream));
        int value = 5;
        return CallOutcome.Of(() => BitStream.INTERNAL_CALL_Serializeb(stream, ref value));
    }

    public static string PingFacts(string address)
    {
        Ping ping = new Ping(address);
        string facts = ping.isDone + "|" + ping.time + "|" + ping.ip;
        Ping.INTERNAL_CALL_DestroyPing(ping);
        Ping.INTERNAL_CALL_DestroyPing(ping);
        return facts + "|" + ping.isDone + "|" + ping.time + "|[" + ping.ip + "]";
    }

    public static void OpenURL(string url) { Application.OpenURL(url); }
}
