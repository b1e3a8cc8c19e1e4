using HalvoEngine;

// An OnGUI that draws nothing: what remains of a GUI pass is its begin and end.
public static class EmptyGUI
{
    public static void OnGUI() {}
}
