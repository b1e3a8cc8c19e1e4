namespace HalvoEngine
{
// The script classes the built-in resources name; their behaviour arrives with their subsystems.
public partial class Terrain : MonoBehaviour {}
public partial class GUISkin : ScriptableObject {}
public partial class ViewArea : MonoBehaviour {}
public partial class BoundingVolumeArea : MonoBehaviour {}

public sealed partial class DetailPrototype {}
public sealed partial class TreePrototype {}
public sealed partial class SplatPrototype {}
}
