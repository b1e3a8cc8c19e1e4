using System.Globalization;
using HalvoEngine;

// Animation curves stored as script fields: one with keys and wrap modes, one left null.
public class CurveFields : MonoBehaviour
{
    public AnimationCurve curve;
    public AnimationCurve unset;
    public int after = 3;

    public void Fill()
    {
        curve = new AnimationCurve(new Keyframe(0f, 1f, 0f, 2f), new Keyframe(1.5f, -2f, 0.5f, 0.25f));
        curve.preWrapMode = 4;
        curve.postWrapMode = 2;
        unset = null;
        after = 9;
    }

    static string Keys(AnimationCurve of)
    {
        string text = "[";
        foreach (Keyframe key in AnimationCurve.INTERNAL_CALL_GetKeys(of))
            text += (text.Length > 1 ? " " : "") + key.time.ToString("R", CultureInfo.InvariantCulture) + ":" +
                key.value.ToString("R", CultureInfo.InvariantCulture) + ":" + key.inTangent.ToString("R", CultureInfo.InvariantCulture) +
                ":" + key.outTangent.ToString("R", CultureInfo.InvariantCulture);
        return text + "]";
    }

    public string Describe()
    {
        return "curve " + (curve == null ? "null" : Keys(curve) + " wrap " + curve.preWrapMode + "/" + curve.postWrapMode) + "; unset " +
            (unset == null ? "null" : Keys(unset)) + "; after " + after;
    }
}
