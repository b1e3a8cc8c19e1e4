using HalvoEngine;

// The scripts of shader script passes: the engine gives their first two fields the material and
// the renderer being drawn and calls their methods by name.
public class PassScript : ScriptableObject
{
    public Material material;
    public Component renderer;
    public int untouched = 7;

    bool OnIsSupported() { Trace.Add("OnIsSupported " + Describe()); return true; }
    bool OnApply() { Trace.Add("OnApply " + Describe()); return true; }
    void OnCleanup() { Trace.Add("OnCleanup " + Describe()); }
    void OnBecameVisible() { Trace.Add("OnBecameVisible " + Describe()); }

    string Describe()
    {
        return (material != null ? material.name : "none") + " " + (renderer != null ? renderer.name : "none") + " " + untouched;
    }
}

// Its fields come after those of the class it derives from.
public class DerivedPassScript : PassScript
{
    public Material later;
}

public class RefusingPassScript : ScriptableObject
{
    bool OnIsSupported() { return false; }
}

public class PlainPassScript : ScriptableObject
{
}

// Fields that cannot hold a material or a renderer keep their values.
public class MistypedPassScript : ScriptableObject
{
    public int material = 3;
    public string renderer = "kept";

    bool OnApply() { Trace.Add("Mistyped " + material + " " + renderer); return false; }
}
